// Reading back what the capture windows store per examination group in the candidate record:
// the packed group record (100 characters per group, fields G1..G5 and G1_G..G4_G) and the
// results, grades and weights stored with it. These functions read and never write.
//
// Packed group record, 1-based positions:
//   1-63  21 point entries of three characters (entry i at 3i-2..3i), right-aligned or blank;
//         entries 1-15 the five sub-area rows (examiners 1, 2, 3), 16-21 the two extra rows
//   64    "T" when the first extra row was held; 65 likewise for the second (Teil 1 only)
//   67-70 group weight (one decimal); 72-79 result points; 81-88 maximum (four decimals each)
//   90    grade; 92-99 Teil 2 only: the area weight as the capture page shows it
// A WiSo record that begins with "F" marks a candidate exempt from WiSo.
#pragma once

#include "common/grading/Tabellenzugang.h"

#include <QString>
#include <array>
#include <vector>

namespace edk
{

// GRUPPENPUNKTE: the unpacked points of one group.
struct Gruppenpunkte {
    std::array<QString, 21> punkte; // entry texts, trailing blanks removed (leading ones stay)
    bool gefuehrt1 = false;         // first extra row held ("T" at 64)
    bool gefuehrt2 = false;         // second extra row held ("T" at 65)

    // Entry i (1..21) read as a number (an empty text is 0).
    double wert(int i) const;
};

// The name of the field that holds group `g` (1..5) of a candidate: G<g>, in Teil 2 G<g>_G.
const QString& gruppenFeld(int g, bool teil2);

// Entry i (1..21) of a packed group record as it stands (three characters, fewer or none where
// the record ends).
QStringView gruppenEintrag(QStringView record, int i);

// Unpacks one packed group record; with `leer` true, 21 empty texts and two false flags.
Gruppenpunkte LIESDATEN(const QString& record, bool leer = false);

// The points of one group as numbers: entry i (1..21) as Gruppenpunkte::wert reads it, read
// straight from the record without a text per entry (for a run that only computes with them).
struct Gruppenpunktwerte {
    std::array<double, 21> werte{};
    bool gefuehrt1 = false;
    bool gefuehrt2 = false;

    double wert(int i) const { return werte[static_cast<size_t>(i - 1)]; }
};
Gruppenpunktwerte LIESWERTE(const QString& record);

// GESPEICHERTEWICHTUNGEN: stored results of one candidate record, 6 rows x 5 columns, 1-based.
// Rows 1-5 group n: 1 points, 2 maximum, 3 grade (0 when blank), 4 group weight, 5 area weight
// (Teil 2). Row 6: sums of columns 1 and 2 over the summed rows (1-5 in Teil 1, 2-5 in Teil 2),
// column 3 the sum of the weights (column 4 in Teil 1, column 5 in Teil 2), column 4 the stored
// Teil-1 credit PP (divided by 0.9 in Teil 2 for a candidate exempt from WiSo), column 5 PP_G.
struct GespeicherteWichtungen {
    std::array<std::array<double, 5>, 6> m{};
    double operator()(int row, int col) const { return m[row - 1][col - 1]; }
    double& operator()(int row, int col) { return m[row - 1][col - 1]; }
};

// Reads the stored results from the candidate record (the caller positions the table on it).
GespeicherteWichtungen HOLEGESPEICHERTEWICHTUNGEN(const Satz& candidate, bool teil2 = false);

// The same after moving the open candidate table to `recno` (the table stays on it). Every
// argument is required, so that a call with a record and a part flag never lands here.
GespeicherteWichtungen HOLEGESPEICHERTEWICHTUNGEN(Tabelle& candidates, int recno, bool teil2);

// Compares the current area weights (in area order, up to six) with the weights stored in the
// Teil-2 record; one line per difference: the current and the stored weight, each right-aligned
// in decimals + 4 characters with `decimals` places, joined by " <> ", ended by CR LF. The empty
// text means that all agree.
QString WICHTUNGSVERGLEICH(const std::vector<double>& weights, const Satz& candidate,
                           int decimals = 5);

// The same after moving the open candidate table to `recno` (the table stays on it); every
// argument is required.
QString WICHTUNGSVERGLEICH(const std::vector<double>& weights, Tabelle& candidates, int recno,
                           int decimals);

// True when the WiSo record of the candidate marks the exemption from WiSo.
bool wisoBefreit(const Satz& candidate);
// True when group `gruppe` (1 to 5) of the part, whose group record is `satz`, is exempt: the
// WiSo record of Teil 2 (group 4) marked "F". An exempt group has no point entries to fill, so
// its empty entries are no missing result, and its points count nowhere.
bool gruppeBefreit(bool teil2, int gruppe, const QString& satz);

// The stored Teil-1 credit PP as it counts towards the whole examination: divided by 0.9 for a
// candidate exempt from WiSo (to five decimals), as stored otherwise.
double anrechnungTeil1(const Satz& candidate);

// True when the part's results were computed as zero: every group record of the part (the WiSo
// record of an exempt candidate passed over) holds point entries, and all of them are 0. Such a
// candidate's weighted sums, credit and 100 % result are stored blank, which is no sign of a
// missing computation. Whether every required entry is there is the capture test's question.
bool nullErgebnis(const Satz& candidate, bool teil2);

} // namespace edk
