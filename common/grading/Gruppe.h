// The group definition of an examination period and the check of a period's weighting table.
//
// Each period folder holds a weighting table (period "/" short period "_WICHTUNG.DBF") with two
// records per trade area, one for Teil 1 and one for Teil 2 (fields TEIL, KZ, VO). A record says
// how the part is divided into groups (the tab pages of the capture windows) and sub-areas, with
// their designations and weights, and how much the talk phases and the Fachgespräch weigh.
//
// HOLEGRUPPE reads either the whole definition of a part (GRUPPENDEFINITION, 34 rows of three
// texts) or the parameters of one group (GRUPPENPARAMETER, 9 rows of three texts):
//   rows 1-5  sub-area k: {U, B, G} trimmed; a sub-area with a blank weight is {"", "", "0"}
//   row 6     {SG1, SGT1, sum of the five weights as number text}
//   row 7     {SG2, SGT2, count of sub-areas with a non-blank weight (the requirement count)}
//   row 8     {"", GT (group title), GW (group weight) as number text}
//   row 9     {FG2 as number text, or "" when the table has no FG2; the group argument as given}
// An EMPTY result means that no definition is available; the user has been told why and the
// `abbruch` argument is set. Callers must test for it (empty()).
#pragma once

#include "common/foundation/RunContext.h"
#include "common/grading/Einstellungen.h"
#include "common/grading/Tabellenzugang.h"

#include <QString>
#include <array>
#include <vector>

class QWidget;

namespace edk
{

using Textzeile = std::array<QString, 3>;
using Textzeilen = std::vector<Textzeile>;

// Cell (row, col), 1-based, read as a number; 0 when the table is shorter.
double zellwert(const Textzeilen& t, int row, int col);
// Cell text, 1-based; empty when the table is shorter.
QString zelltext(const Textzeilen& t, int row, int col);

// The weighted sub-area rows (1..5) of a GRUPPENPARAMETER: the rows with a non-blank weight
// field. A blank weight between weighted rows (50, blank, 25, 25) leaves a gap; every weighted
// row counts, not "rows 1 to n". Never more rows than the requirement count in row 7.
std::vector<int> gewichteteZeilen(const Textzeilen& parameter);

// The period is four digits and "SO" or "WI" (any case); anything else never names a path.
bool gueltigerZeitraum(const QString& period);

// Name of the weighting table below the data path, without ".DBF": "2024SO/24SO_WICHTUNG".
QString wichtungsTabelle(const QString& period);

// The default Fachgespräch weight of a weighting table of an older structure without FG2.
inline constexpr const char* kFachgespraechVorgabe = "20";

// Arguments of HOLEGRUPPE. A null trade area means the setting Beruf; a null or empty
// regulation means "VO2021". The trade area is compared exactly (not trimmed).
struct GruppenAbfrage {
    QString gruppe;     // "1".."5", for one group
    bool alle = false;  // true: the whole definition
    QString zeitraum;   // period, e.g. "2024SO"
    bool teil2 = false; // TEIL "2" instead of "1"
    QString beruf;      // trade-area code; null: settings.beruf
    QString vo;         // regulation; null or empty: "VO2021"
};

// Reads a group definition. Failures (table missing, no record for part, trade area and
// regulation) show an information box "HoleGruppe", set `abbruch` and return an empty table. A
// table without records gives 34 rows of empty texts and leaves the flag alone.
Textzeilen HOLEGRUPPE(edk::RunContext& context, Tabellenzugang& db, const GradingSettings& settings,
                      bool& abbruch, const GruppenAbfrage& abfrage);

// Checks that the period's weighting table is there and, from 2020 on with the age check on,
// current for the part and trade area. True: the caller may go on; false: it should stop (the
// user has been told why). A null trade area means the setting Beruf.
bool PRUEFGRUPPE(edk::RunContext& context, QWidget* owner, Tabellenzugang& db,
                 const GradingSettings& settings, const QString& period, bool teil2,
                 const QString& beruf = QString());

// Reference date of a period: 1 January of its year for a summer period, 1 June otherwise.
QDate stichtag(const QString& period);

} // namespace edk
