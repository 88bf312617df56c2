#include "examdesk/tools/Werkzeug_Laeufe.h"

namespace edk::tools
{
bool auslagern(QWidget*, const Pruefungswahl&)
{
    return false;
}
} // namespace edk::tools
