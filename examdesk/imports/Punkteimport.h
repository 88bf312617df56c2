// The points import window without widgets: the choice and test of an outsourced copy of the
// candidate table ("_T1"/"_T2" in its name), its rows, the sort keys, and the marking and
// enable rules of the window.
//
// Only a file that passed every test (extension, memo file, name, open, structure) has its rows
// listed; every failed test empties the list and leaves nothing runnable. The run takes the
// path and part of the listed file (datei(), teil()), never the text of the path field.
#pragma once

#include "common/tables/Satzstand.h"
#include "examdesk/imports/Dbf_Zeichensatz.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::imports
{

// "Punkte-Import aus " + "Teil1" (base name holds "_T1") + "Teil2" ("_T2") + " erkannt", or ""
// when the base name holds neither (case-sensitive).
QString teilText(const QString& basisname);
// The memo file beside `datei` that its header asks for, in upper or lower case; "" when the
// table has none or it is missing (`erwartet` receives the expected path).
QString memoDatei(const QString& datei, QString* erwartet = nullptr);
// The trade-area name of a BERUF text from BERUFSLISTE; "unbekannt" outside 1..count.
QString berufName(const RunContext& context, const QString& beruf);

// One listed record: NAME, AVNR, JAHR, PNR, JAHR_G, PNR_G, the repetition, the repeated part,
// the trade-area name; and its record number in the file.
struct PunkteZeile {
    std::array<QString, 9> e;
    uint32_t recno = 0;
    tables::Satzstand stand{}; // the record as it was listed (Gelistete_Saetze.h)
};

// The list columns, in order (the hidden RECNO column follows).
struct PunkteSpalte {
    const char* name;
    const char* titel;
    int breite;      // average characters
    int ausrichtung; // Qt::Alignment
};
const std::vector<PunkteSpalte>& punkteSpalten();

class PunkteImport
{
  public:
    explicit PunkteImport(RunContext& context) : context_(context) {}

    // The file choice after the dialog: `gewaehlt` is the chosen path ("" = cancelled).
    void dateiWahl(QWidget* owner, const QString& gewaehlt);
    // "alle Daten übernehmen" / "nur markierte übernehmen".
    void rb1();
    void rb2();
    // A click in the list left `sel` marked; false when no row is marked (the window asks why
    // the user clicked into an empty field).
    bool klick(const std::vector<bool>& sel);
    // A click on the head of column `spalte` (1-based); true when the rows were sorted.
    bool spaltenKlick(int spalte);
    // The record numbers of the marked rows, in list order.
    std::vector<uint32_t> markierteSaetze() const;
    // Their records as they were listed, in the same order.
    std::vector<tables::Satzstand> markierteStaende() const;

    const QString& datei() const { return datei_; }
    const QString& teil() const { return teil_; }
    const std::vector<PunkteZeile>& zeilen() const { return alist_; }
    // The code page of the listed file's texts, an unmarked file's weighed over all its text
    // fields while it was listed: the run takes this decision.
    const DbfZeichensatz& zeichensatz() const { return zeichensatz_; }

    // Window state, read by the view after every step.
    std::vector<bool> markiert;
    bool spalten = false;     // the list has its columns
    bool keinEintrag = false; // the list shows the single row "kein Eintrag"
    bool listeAktiv = false;
    bool rb1An = false, rb1Aktiv = false, rb2An = false, rb2Aktiv = false;
    bool okAktiv = false;
    bool listeNeu = false; // the list must be refilled
    bool scrollen = false; // scroll after loading or sorting
    QString mle1, txt101, txt102, txt103, txt104, txt105;

  private:
    void fehlgeschlagen();
    bool leseZeilen(QWidget* owner, const QString& file);
    int zaehle() const;

    RunContext& context_;
    std::vector<PunkteZeile> alist_;
    DbfZeichensatz zeichensatz_;
    QString datei_, teil_;
};

} // namespace edk::imports
