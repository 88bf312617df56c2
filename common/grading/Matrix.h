// The result matrix: the complete result of one candidate in one examination part, recomputed
// from the packed points of the candidate record and the period's group definition. Every
// printed or exported result of a candidate (result lists, CSV and ODAV exports, minutes and
// certificates) is taken from it.
//
// Teil 1: 11 rows (two per group: sub-areas, then talk phases with the group's result; row 11
// the part total). Teil 2: 13 rows (areas 1 to 4 with their written and oral rows, then Block 2,
// Kundenauftrag, Teil 2, Teil 1 and the final result). 16 columns:
//   1 Anforderung  2-4 Prüfer1-3  5 Summe  6 Faktor1  7 err.Punkte F1  8 Höchstp.F1
//   9 Faktor2  10 Punkte F2  11 Höchstp.F2  12 %Punkte  13 Note  14 Notentext  15 NW  16 Wicht
// The working precision is 5 decimals (shares of the final result 8); every numeric cell is
// returned as its NULLTRIM text, an empty text as " ".
//
// The pass marks (column 15) and the "nicht bestanden" texts of Teil 2 come from the one
// pass/fail decision (Ergebnis.h), fed with the matrix's own figures.
#pragma once

#include "common/grading/Einstellungen.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Zahl.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace edk
{

using Matrixzeile = std::array<QString, 16>;

struct Ergebnismatrix {
    // Empty when a group definition was missing: no matrix can be built then.
    std::vector<Matrixzeile> zeilen;
    // Teil 2: the decision the pass marks were taken from.
    Entscheidung entscheidung;
    // The weighted sub-area lines of group g (index g, 1..5) that the group's first row sums
    // up: each its designation and its weight in percent ("Schriftlich 60 %").
    std::array<QStringList, 6> teilbereiche;
    // The points examiners 1 to 3 gave on each of those lines, in the same order (0 for an
    // area kept from an earlier attempt, as its first row holds).
    std::array<std::vector<std::array<double, 3>>, 6> teilbereichPunkte;

    bool empty() const { return zeilen.empty(); }
    // Cell text, 1-based.
    const QString& operator()(int row, int col) const
    {
        return zeilen[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
    }
};

// A cell of the matrix as computed: a number with the decimals it carries, or a text.
struct Matrixzelle {
    bool isText = false;
    QString text;
    Number num{0.0, -1};
};

// The matrix as computed, its numbers kept as numbers: a cell is written as text (the same text
// Ergebnismatrix holds) only when a caller reads it, because a list or a CSV line reads a few
// dozen of the about 200 cells.
class Matrixwerte
{
  public:
    Matrixwerte() = default;
    Matrixwerte(std::vector<std::array<Matrixzelle, 16>> zellen, bool displayNull)
        : zellen_(std::move(zellen)), displayNull_(displayNull)
    {
    }
    // `rows` rows of empty texts (the stand-in when no matrix could be built).
    static Matrixwerte leer(int rows);

    bool empty() const { return zellen_.empty(); }
    // Cell text, 1-based, as Ergebnismatrix gives it.
    QString operator()(int row, int col) const;
    // The cell text read as a number (taken from the number without writing the text).
    double wert(int row, int col) const;
    void setzeText(int row, int col, const QString& text);
    // All cells as texts.
    Ergebnismatrix texte() const;

    // Teil 2: the decision the pass marks were taken from, and the values it was taken on
    // (ergebniswerteDesVersuchs), for a caller that words the verdict.
    Entscheidung entscheidung;
    Ergebniswerte ergebniswerte;
    // The sub-area lines of each group and their examiners' points, as Ergebnismatrix gives
    // them.
    std::array<QStringList, 6> teilbereiche;
    std::array<std::vector<std::array<double, 3>>, 6> teilbereichPunkte;

  private:
    const Matrixzelle& zelle(int row, int col) const
    {
        return zellen_[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
    }
    std::vector<std::array<Matrixzelle, 16>> zellen_;
    bool displayNull_ = false;
};

// The group parameters of group g (1..5) of the part, as HOLEGRUPPE gives them; an empty table
// when none is available.
using Gruppenlieferant = std::function<Textzeilen(int gruppe)>;

// One group's parameters with the figures the matrix takes from them, each read once.
struct Gruppenwerte {
    explicit Gruppenwerte(Textzeilen parameter);

    Textzeilen parameter;
    std::vector<int> zeilen;          // the weighted sub-area rows (gewichteteZeilen)
    std::array<double, 6> gewichte{}; // their weights (column 3), by row 1..5
    QString titel;                    // the group title (row 8, column 2)
    double gruppengewicht = 0;        // row 8, column 3
    double phase1 = 0;                // row 6, column 1
    double phase2 = 0;                // row 7, column 1
    double fachgespraech = 0;         // row 9, column 1
    QStringList teilbereiche;         // "designation weight %" of each weighted sub-area row
};

// The group definitions of a run of matrices (a list, an export): each group is taken from the
// supplier at its first use and kept with its figures read, so that a candidate costs neither a
// copy nor a reading of them. A missing (empty) definition is not kept: the next use asks the
// supplier again, as a matrix built alone would.
class Gruppendefinitionen
{
  public:
    explicit Gruppendefinitionen(Gruppenlieferant lieferant) : lieferant_(std::move(lieferant)) {}
    // Group g (1..5); nullptr when the supplier has no definition.
    const Gruppenwerte* gruppe(int g);

  private:
    Gruppenlieferant lieferant_;
    std::array<std::optional<Gruppenwerte>, 6> werte_;
};

// Builds the matrix from the candidate record (fields G1..G5 or G1_G..G4_G, G5_G, WH, PP,
// PP100) with the given group parameters and settings (WichtungT1/T2, DisplayNull).
Ergebnismatrix AUSGABEMATRIX(const Satz& candidate, bool teil2, const Gruppenlieferant& gruppen,
                             const GradingSettings& settings);

// The same matrix with its numbers kept as numbers.
Matrixwerte AUSGABEWERTE(const Satz& candidate, bool teil2, const Gruppenlieferant& gruppen,
                         const GradingSettings& settings);

// The same with the group definitions of a run.
Matrixwerte AUSGABEWERTE(const Satz& candidate, bool teil2, Gruppendefinitionen& gruppen,
                         const GradingSettings& settings);

// The same with the groups read by HOLEGRUPPE from the period's weighting table for the
// installation's trade area and the regulation "VO2021". A missing definition has shown its box
// and set `abbruch`; the result is then empty.
Ergebnismatrix AUSGABEMATRIX(RunContext& context, const Satz& candidate, bool teil2,
                             const QString& period, Tabellenzugang& db,
                             const GradingSettings& settings, bool& abbruch);

} // namespace edk
