#include "examdesk/candidates/Pruefling_Schnittstellen.h"
#include "examdesk/candidates/Pruefling_Tabellen.h"

namespace edk::candidates
{

FremdFenster& fremdFenster()
{
    static FremdFenster f;
    return f;
}

TabellenPflege& tabellenPflege()
{
    static TabellenPflege p;
    return p;
}

} // namespace edk::candidates
