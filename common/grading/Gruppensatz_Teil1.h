// The packed group record of Teil 1 (fields G1..G5, 100 characters), written and read.
//
//   1-63  21 point entries of three characters, a whole number right-aligned, three blanks
//         when the entry field is empty
//   64/65 "T"/"F": first / second talk phase held
//   66 blank, 67-70 group weight 4/1, 71 blank            (the page's part: 71 characters)
//   72-79 group points 8/4, 80 blank, 81-88 maximum 8/4, 89 blank, 90 grade, 91-100 blank
//
// Number texts are rounded commercially, written with the decimal comma, right-aligned and never
// cut. A weight of 100 or more does not fit 4/1; it is written as a whole number right-aligned in
// four characters (" 100"), which every reader takes back as 100, so that all later positions
// keep their place. LIESDATEN (Gruppensatz.h) reads the entries and flags back.
#pragma once

#include <QString>
#include <array>

namespace edk
{

// A weight as the packed records store it: 4/1, or a whole number in four places from 100 on.
QString gewichtText(double weight);

// Positions 1-71 of a Teil-1 group record from the 21 entry texts, the two talk-phase flags and
// the group weight (an empty weight text is 0).
QString gruppensatzKopfTeil1(const std::array<QString, 21>& entries, bool held1, bool held2,
                             const QString& weight);

// The whole 100-character record: the page's 71 characters, then points and maximum as 8/4 and
// the grade character (blank when `grade` is empty). Points and maximum are texts as the summary
// panel shows them (an empty text is 0).
QString gruppensatzTeil1(const QString& head71, const QString& points, const QString& maximum,
                         const QString& grade);

// What a Teil-1 record holds after its entries and flags: weight (67, 4), points (72, 8),
// maximum (81, 8) as numbers and the grade character at 90 (trimmed).
struct GruppensatzWerte {
    double gewicht = 0;
    double punkte = 0;
    double maximum = 0;
    QString note;
};
GruppensatzWerte gruppensatzWerte(const QString& record);

// Pads or cuts a field value to `width` characters (blanks at the end), as a text field stores it.
QString feldbreite(const QString& text, int width);

} // namespace edk
