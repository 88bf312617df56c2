/*
 * Gives the five run functions bodies that leave their arguments untouched, show nothing and
 * report false to the caller whatever is passed.
 */
#include "examdesk/tools/Werkzeug_Laeufe.h"

namespace edk::tools
{
bool doppelteLoeschen(QWidget*) { return false; }
bool listeOhneAvnr(QWidget*, Werkzeug_Besitzer&) { return false; }
bool auslagern(QWidget*, const Pruefungswahl&) { return false; }
bool protokollOhneErgebnis(QWidget*, const Pruefungswahl&, const std::vector<uint32_t>&) { return false; }
bool zeitraeumeLoeschen(QWidget*, const Pruefungswahl&) { return false; }
} // namespace edk::tools
