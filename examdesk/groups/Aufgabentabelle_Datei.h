// Task tables ("*.TAB"): the folder of a period's tables, the file names of a sub-area's master
// and of a candidate's table, reading, building, computing and writing the rows.
//
// A task table is ANSI (Windows-1252) text, every line ending in CR LF. "T;" lines are free
// header texts, "W" lines one task each: "W" and ten ";"-separated fields Nr, P1, P2, P3, %,
// Summe, P1%, P2%, P3%, Aufgabe. Lines of any other first character are ignored; reading stops at
// the first empty line. In memory a row is the ten fields (Zeile) in that order.
//
// Everything here is plain functions without a window, so that the task-table window, the print
// and the upkeep of a candidate's tables share one rule for each step.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Wichtung.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

class QWidget;

namespace edk::groups
{

// Column indices of a row.
enum Spalte { NR = 0, P1, P2, P3, PROZ, SUMME, P1PROZ, P2PROZ, P3PROZ, AUFG, SPALTEN };
using Zeile = std::array<QString, SPALTEN>;
using Zeilen = std::vector<Zeile>;

// The weight band a table must meet before its results may be handed over or saved under the
// candidate's name.
inline constexpr double kWichtungMin = 99.99;
inline constexpr double kWichtungMax = 100.009;
bool imWichtungsband(double summe);

// --- folders and names ----------------------------------------------------------------------

// The folder of the task tables of a short period ("24SO") for the installation's trade area:
// <data path>20<short>/Tabellen/<code>_<area short name>/ when it holds a "Liesmich.txt" (any
// case), else <...>/Tabellen/<area short name>/ when that holds one, else <...>/Tabellen/.
// Empty for a short period that is not two digits and SO/WI.
QString tabellenOrdner(edk::RunContext& context, const QString& kurzZeitraum);
// tabellenOrdner, stored as the run's settings' TabPath (the settings store is not written).
QString TABPATHCONTROL(edk::RunContext& context, const QString& kurzZeitraum);

// The name of the installation's trade area (setting Beruf), empty for an unknown code.
QString berufsName(const edk::RunContext& context);

// "SOMMER 2024" -> "24SO", "WINTER 2024" -> "24WI".
QString kurzZeitraumAusTitel(const QString& zeitraumTitel);

// The file name (no folder) of a task table of the installation's trade area (the one builder
// tables::taskTableFileName): <short><code><part>_<title>_<sub-area>_ cleaned as every file
// name from data, with umlauts written out, then `endung` (a name key, or "LEER"), ".TAB".
// With Umlaute::Weglassen: the name tables written before carry.
QString tabellenDateiname(edk::RunContext& context, const QString& kurzZeitraum,
                          const QString& teilName, const QString& gruppenTitel,
                          const QString& unterbereich, const QString& endung,
                          tables::Umlaute umlaute = tables::Umlaute::Umschreiben);
// The file a candidate's table `pfad` (current name) is on the disk: `pfad` when it exists, else
// the same name with the former separator (the character 127), else the name without the AVNR
// part that tables older still carry (tables::taskTableNameForms); `pfad` when none exists.
QString vorhandeneTabelle(const QString& pfad);

// --- reading -----------------------------------------------------------------------------------

struct GeleseneTabelle {
    QStringList texte;               // the "T" lines without their first two characters
    std::vector<QStringList> zeilen; // the "W" lines split at ";" (first element "W")
};
// Reads a task table through BIN_OPEN and STRING_LES. nullopt when the file cannot be opened
// (BIN_OPEN has shown why).
std::optional<GeleseneTabelle> TABELLELESEN(edk::RunContext& context, QWidget* owner,
                                            const QString& pfad);
// The same reading of a table's text held in memory (the text a save is about to write).
GeleseneTabelle tabelleAusText(const QString& text);

// What of a candidate a table holds: the task lines with points of any examiner, and the header
// line with name, exam number and examiners that only a save of all data writes.
struct Prueflingsdaten {
    int zeilenMitPunkten = 0;
    QString kopf; // "name;exam number;examiner 1;examiner 2;examiner 3"; empty: none
};
Prueflingsdaten prueflingsdaten(const GeleseneTabelle& t);
// What replacing a table that holds `alt` by one that holds `neu` loses, as German words for a
// question ("die Punkte von 12 Aufgaben sowie Name und Prüfer (Müller, Jörg)"); empty when the
// new table keeps points wherever the old one had them.
QString verlorenBeimErsetzen(const Prueflingsdaten& alt, const Prueflingsdaten& neu);

// --- building and computing ------------------------------------------------------------------

// The task number as shown: "1".."9" for tables of up to nine tasks, else "01".."99".
QString aufgabenNummer(int i, int anzahl);
// The rows of a table read from a file: weights and texts always, points and results only with
// `alle`; short lines give empty texts.
Zeilen zeilenAusDatei(const std::vector<QStringList>& linien, bool alle);
// A new table of `anzahl` tasks: empty points, weights of 100 / n with three decimals whose last
// row takes the remainder so that they add up to exactly 100.
Zeilen neueTabelle(int anzahl);

struct Summen {
    QString t1, t2, t3; // the examiners' weighted totals, three decimals
    QString w;          // the sum of the weights, three decimals
    double wert = 0;    // the sum of the weights as a number
    bool lok = true;    // every row has points of examiner 1
    bool band = false;  // the weights lie in the band
    bool uebergabe() const { return lok && band; }
};
// Computes every row's P1%, P2%, P3% (points x weight / 100) and Summe, and the totals: each
// value from the exact shares, rounded commercially to three decimals only where it is shown.
Summen RECHNE(Zeilen& zeilen);
// True when any row holds points of any examiner: the table is a candidate's, never a master.
bool hatPunkte(const Zeilen& zeilen);
// True for the file name of a sub-area's master ("..._LEER.TAB", any case): the table every
// candidate of the sub-area loads, which never carries points.
bool istLeereTabelle(const QString& pfad);
// The totals handed to a capture page: rounded commercially to whole numbers; empty stays empty.
QStringList uebergabeWerte(const Summen& s);

// --- writing -----------------------------------------------------------------------------------

// The text of a table: the header texts as "T;" lines, the column heading, one "W" line per
// row; points and results only with `alle`. CR LF after every line.
QString tabellenText(const QStringList& kopf, const Zeilen& zeilen, bool alle);
// Writes the text as ANSI beside the file and replaces the file only when the text is complete.
// False after a failure, which leaves an existing file as it was and is told by the writer's
// own box, naming the file and why (the caller adds none).
bool tabelleSchreiben(edk::RunContext& context, QWidget* owner, const QString& pfad,
                      const QString& text);

// --- display ----------------------------------------------------------------------------------

// A path for the "loaded table" field: whole up to 100 characters, else "..." and the last 100.
QString pfadAnzeige(const QString& pfad);
// The folder hint of the file dialogs: ".." and the path from the separator after the last
// "DATEN" on, or empty.
QString ordnerHinweis(const QString& ordner);

} // namespace edk::groups
