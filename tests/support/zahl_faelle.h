// The numbers another program's file may hold for an integer field (N(5,0) or N(6,0)), one table
// for every import that puts a number into a number field: the value stored, or none when the row
// is held back because the field cannot keep all its digits.
#pragma once

#include <optional>

namespace testsupport
{

struct ZahlFall {
    const char* text;
    std::optional<double> ganzzahl; // stored; none: held back and named
    const char* befund;             // the finding's start when held back (the field follows)
};

inline const ZahlFall kZahlFaelle[] = {
    {"12", 12, nullptr},
    {" 7 ", 7, nullptr},
    {"-3", -3, nullptr},
    {"12,0", 12, nullptr}, // a zero after the separator loses nothing
    {"", 0, nullptr},
    {"7,6", std::nullopt, "Wert >7,6< hat mehr Nachkommastellen, als das Feld N("},
    {"7.6", std::nullopt, "Wert >7.6< hat mehr Nachkommastellen, als das Feld N("},
    {"1.234", std::nullopt,
     "Wert >1.234< ist keine ganze Zahl (ein Tausendertrennzeichen wird nicht gelesen)"},
    {"1.234,5", std::nullopt, "Wert >1.234,5< passt nicht in ein Feld vom Typ N"},
    {"1234567", std::nullopt, "Wert >1234567< braucht 7 Stellen, das Feld N("},
};

} // namespace testsupport
