// A weighting as typed into the group configuration: the checks it must pass before it is stored,
// and the record fields it is stored in. The input fields are addressed by their number (the
// "SLE<n>" controls of the window), read through `feld`.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace edk::groups
{

using FeldText = std::function<QString(int)>;

// A box the window shows: its title and its text.
struct Eingabefehler {
    QString titel;
    QString text;
};

// The boxes that refuse the input, in the order they are shown; empty when it may be stored.
// A weight that is no number (gewichtsBefund) or a wrong total stops the check at once; every group
// whose sub-areas are not 100 % is named; a Fachgespräch weight of part 2 outside its range is
// refused.
std::vector<Eingabefehler> wichtungPruefen(bool teil2, const FeldText& feld);

// The values of the input by field of the weighting record (group titles and weights, sub-area
// names, assessments and weights, the parts' own weights). A group title keeps its first
// kTitelLaenge characters.
std::vector<std::pair<QString, QString>> wichtungWerte(bool teil2, const FeldText& feld);

// The characters of a group title that the weighting record keeps.
constexpr int kTitelLaenge = 15;

// The entry a weight field takes: for input field `n` holding a weight (a sub-area's, a
// group's, a talk phase's, the Fachgespräch's or the part's), the pattern of what may be typed
// into it (digits; the sub-area and group weights with one decimal separator); nothing for any
// other field. The window's fields take only this; values from elsewhere pass
// gewichtsBefund.
std::optional<QRegularExpression> gewichtsEingabe(int n);

// Why `wert` cannot stand in the weight field `n`: it is no number (digits with at most one
// decimal separator); empty when it is one, when it is empty, or when `n` is no weight field.
QString gewichtsBefund(int n, const QString& wert);

// The field of the weighting record that the input field `n` is stored in ("U11", "GT1",
// "SG1", ...); empty for a number that names none.
QString wichtungFeld(int n);

} // namespace edk::groups
