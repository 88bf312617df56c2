// The C library's number format of the running program, set once at start.
#pragma once

namespace sys
{

// Puts the C library's number format (LC_NUMERIC) back to the plain "C" one: a point before the
// decimals, no grouping. The application object takes the C library's whole locale from the
// desktop when it is made; on a German desktop printf would then write "12,50" and strtod read
// "12.50" as 12. The table engine writes and reads the number fields of dBase files with them
// (and STR()/VAL() in index keys and expressions), and those files hold numbers with a point,
// whatever desktop wrote them. Texts, sorting and character classes keep the desktop's locale.
// Call right after the application object is made, before any table is opened.
void useCNumberFormat();

} // namespace sys
