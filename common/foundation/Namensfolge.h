// The order of names in the lists people read: printed lists sorted by name, the pick lists
// of the searches and the help's index. Staff expect the German dictionary order: a letter with
// umlaut sorts with its base letter (Ä with A, Ö with O, Ü with U), "ß" as "ss", case and other
// accents do not count. Names that are equal under that rule put the plain letter first ("Muller"
// before "Müller"), then the exact text decides, so the order is total and the same on every run.
//
// Index files keep the byte order of their keys (other xBase programs read them); this order is
// applied in memory, to the list that is printed or shown.
#pragma once

#include <QString>

namespace edk
{

// A key whose plain string order (operator<) is the German name order of `name`; leading and
// trailing blanks do not count.
QString namensfolge(const QString& name);

// True when `a` comes before `b` in the German name order.
bool namensfolgeVor(const QString& a, const QString& b);

} // namespace edk
