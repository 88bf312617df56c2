// The weighted results of one tab page of the capture windows (one examination group of Teil 1
// or one examination area of Teil 2) and the summary of a whole part.
//
// RECHNEARRAY turns the unpacked points of a page and its group parameters into the 63 numbers
// SEITENERGEBNIS: sums per row and per examiner, weighted sums, averages, the page's percentage
// and its weighted share. Every "round" below is commercial rounding to two decimals.
// Elements are numbered 1..63 as the pages show them (see the element list in Seite.cpp).
//
// Every weighted sub-area row takes part, also when a blank weight lies between weighted rows.
// The caller's parameter table is not changed (texts are read as numbers where needed).
#pragma once

#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz.h"

#include <QString>
#include <array>

namespace edk
{

struct Seitenergebnis {
    std::array<double, 63> e{};
    double operator()(int i) const { return e[static_cast<size_t>(i - 1)]; }
    double& operator()(int i) { return e[static_cast<size_t>(i - 1)]; }
};

// With `skip` true (an area kept from an earlier attempt) or an empty parameter table: 63 zeros.
Seitenergebnis RECHNEARRAY(const Gruppenpunkte& punkte, const Textzeilen& parameter,
                           bool teil2 = false, bool skip = false);

// ERGEBNISTABELLE: six rows {points, maximum, grade}. Teil 1: rows 1-5 the groups, row 6 the
// total. Teil 2: rows 1-4 the areas, row 5 the block of areas 2 to 4, row 6 the total.
using Ergebnistabelle = std::array<std::array<QString, 3>, 6>;

// Fills the grades of the rows in use (grade of points / maximum on the 300 scale, when the
// maximum is > 0), the sums and the totals, and turns every value it touches into a display
// text. A total whose summed maximum is 0 is 0.
Ergebnistabelle RESULT(Ergebnistabelle table, bool teil2, bool displayNull);

} // namespace edk
