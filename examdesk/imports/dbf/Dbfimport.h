// The DBF import dialog without widgets: choosing a DBF copy of the candidate or examiner table,
// listing, sorting and marking its records. The run that takes the marked records over is in
// Dbfimport_Lauf.h.
//
// Choosing. The memo file must lie beside a table whose kind byte says it has one: ".DBT" for
// dBase kinds (0x83, 0x8B, 0xCB), ".FPT" for FoxPro (0xF5). A header that cannot be read and a
// file that another program holds are told in a German box; nothing is listed then.
#pragma once

#include "common/tables/Satzstand.h"
#include "examdesk/imports/Dbf_Zeichensatz.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::imports
{

// A listed record: candidates NAME, AVNR, JAHR, PNR, JAHR_G, PNR_G, WH repeat digit, WH Teil
// digit, trade area; examiners PRNAME, GRUPPE, SET. `recno` is its record number in the file.
struct DbfZeile {
    QStringList e;
    uint32_t recno = 0;
    tables::Satzstand stand{}; // the record as it was listed (Gelistete_Saetze.h)
};

class DbfImport
{
  public:
    explicit DbfImport(RunContext& context) : context_(context) {}

    // PSHDATEI after the dialog: checks and lists `pfad` (empty: the path display is emptied).
    void dateiWahl(QWidget* owner, const QString& pfad);
    // A click on the head of column `spalte` (0-based): sorts when it is a sort column.
    void spaltenKlick(int spalte);
    void rb1();
    void rb2();
    // The marks after a mouse click; false when none is marked (the window then asks why).
    bool klick(const std::vector<bool>& marks);
    // The marked rows in list order.
    std::vector<DbfZeile> gewaehlt() const;

    // State the window shows.
    QString datei;                // MLE1
    bool kandidaten = true;       // _LMODUS
    std::vector<DbfZeile> zeilen; // ALIST_ in list order
    std::vector<bool> markiert;
    QString txt101, txt102, txt103;
    QString chk1Text = QStringLiteral("bestehende Prüflings-Datenbank löschen");
    bool chk1Aktiv = false, chk1 = false, chk3Aktiv = false, chk3 = false;
    bool listeAktiv = false, keinEintrag = false, spalten = false;
    bool rb1An = false, rb2An = false, rbAktiv = false, rb2Aktiv = false, okAktiv = false;
    bool listeNeu = false;
    // The code page of the listed file's texts, an unmarked file's weighed over all its text
    // fields while it was listed: the run takes this decision.
    DbfZeichensatz zeichensatz;

  private:
    RunContext& context_;
};

// The column heads of the two lists (without the hidden record number).
const QStringList& dbfSpaltenKandidaten();
const QStringList& dbfSpaltenPruefer();

} // namespace edk::imports
