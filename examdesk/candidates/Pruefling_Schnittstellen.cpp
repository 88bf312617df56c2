#include "examdesk/candidates/Pruefling_Schnittstellen.h"

namespace edk::candidates
{

FremdFenster& fremdFenster()
{
    static FremdFenster f;
    return f;
}

} // namespace edk::candidates
