// The CSV result export: the results of one period and part of the current trade area as a
// semicolon-separated file "Ergebnis_<period>_Teil<n>_<yyyymmdd>_<hhmmss>_Torvex.CSV" in the temp
// folder, Windows-1252, CR LF. Compact layout: a header line and one line per candidate (44
// fields in Teil 1, 41 in Teil 2). Complex layout: per candidate a heading, the column names and
// the whole result matrix, optionally framed with row and column numbers.
//
// Candidates are visited in record-number order, the table scanned under its file lock when no
// other workstation holds a record of it (given up before every box). Every field follows the rule
// of both programs' tables (common/foundation/CSV_Feld.h): trimmed, a text that begins like a
// formula with an apostrophe, quoted when it would break the line; numbers of the compact table
// with at most two decimals, the cells of the complex layout's matrix as they stand. A candidate
// whose stored texts hold a control character (common/tables/Importwerte.h, ausgabeBefund) is not
// written but named. A failed write leaves no file behind, and a period without a candidate with
// results gets none: the file is made with its first candidate.
#pragma once

#include "common/foundation/CancelToken.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Einstellungen.h"
#include "common/grading/Matrix.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace edk
{
class Satz;
class Tabellenzugang;
} // namespace edk

namespace edk::printing
{

struct CsvAuftrag {
    QString zeitraum;
    bool teil2 = false;
    bool komplex = false; // ODCCHK5
    bool rahmen = false;  // ODCCHK2 (complex layout only)
};

QString csvDateiname(const QString& period, bool teil2, const QDateTime& now);
// One field of a line (csvFeld).
QString csvText(const QString& value);
QString csvKopf(bool teil2, const GradingSettings& gs);
QString csvZeile(const Satz& rec, const Ergebnismatrix& m, bool teil2);
QString csvZeile(const Satz& rec, const Matrixwerte& m, bool teil2);
QString csvBlock(const Satz& rec, const Ergebnismatrix& m, const QString& period, bool rahmen);

struct CsvErgebnis {
    QString datei; // full path; empty when no file was kept
    int anzahl = 0;
    // Candidates not written because a stored text holds a control character (record, name,
    // field and value with its codes).
    QStringList ausgelassen;
    bool ok = false;
    bool abgebrochen = false;
};

// The candidates left out for a stored control character (CsvErgebnis::ausgelassen) for a box,
// under `kopf`: the first few and a count of the others, the whole list in a protocol
// (kastenListe).
QString ausgelassenKasten(edk::RunContext& context, QWidget* owner, const QString& kopf,
                          const QStringList& ausgelassen);

// The export run without the window's boxes of the end: writes the file and reports. A file that
// cannot be written is named with the reason, once, by the write's own box; a run that found no
// candidate with results says so in one box (a cancelled one leaves that to the window) and writes
// no file. `zwischen` is called once per record after the pending events. The run stops before
// its next record once `abbruch` is raised (a group definition that cannot be read raises it);
// without a token the run has one of its own.
CsvErgebnis ERGEBNISEXPORT(edk::RunContext& context, QWidget* owner, Tabellenzugang& db,
                           const CsvAuftrag& auftrag, const std::function<void(int)>& zwischen = {},
                           CancelToken* abbruch = nullptr);

} // namespace edk::printing
