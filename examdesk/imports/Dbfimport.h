// The DBF import without widgets: choosing a DBF copy of the candidate or examiner table,
// listing, sorting and marking its records, the import run into PRUEFUNG or PRUEFER, and the
// take-over of the candidates' task tables from the period folders beside the copy.
//
// Choosing. The memo file must lie beside a table whose kind byte says it has one: ".DBT" for
// dBase kinds (0x83, 0x8B, 0xCB), ".FPT" for FoxPro (0xF5). A header that cannot be read and a
// file that another program holds are told in a German box; nothing is listed then.
//
// The run. The chosen source records are read completely before the first write, so a damaged
// source changes nothing. Row by row, every record is appended and filled under the file lock of
// the shared target with every index file of the target attached; values are converted to the
// target field's type and width, and a value that cannot be converted is named in the row's
// entry. Duplicates: candidates by trimmed AVNR with equal WH, periods and numbers; examiners by
// exactly equal name. The whole file is taken only into a new table under a temporary name,
// which replaces the target (asked for at run time, target used exclusively) only after its
// record count checks; any failure leaves the target as it was.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}
namespace edk::groups
{
class Services;
}

namespace edk::imports
{

// A listed record: candidates NAME, AVNR, JAHR, PNR, JAHR_G, PNR_G, WH repeat digit, WH Teil
// digit, trade area; examiners PRNAME, GRUPPE, SET. `recno` is its record number in the file.
struct DbfZeile {
    QStringList e;
    uint32_t recno = 0;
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
    std::vector<DbfZeile> zeilen; // _ALIST in list order
    std::vector<bool> markiert;
    QString txt101, txt102, txt103;
    QString chk1Text = QStringLiteral("bestehende Prüflings-Datenbank löschen");
    bool chk1Aktiv = false, chk1 = false, chk3Aktiv = false, chk3 = false;
    bool listeAktiv = false, keinEintrag = false, spalten = false;
    bool rb1An = false, rb2An = false, rbAktiv = false, rb2Aktiv = false, okAktiv = false;
    bool listeNeu = false;

  private:
    RunContext& context_;
};

// The column heads of the two lists (without the hidden record number).
const QStringList& dbfSpaltenKandidaten();
const QStringList& dbfSpaltenPruefer();

struct DbfLaufEingabe {
    QString datei;
    bool kandidaten = true;
    bool alle = false;   // RB1
    bool leeren = false; // CHK1
    std::vector<DbfZeile> gewaehlt;
};

struct DbfLaufErgebnis {
    bool beendet = false; // the run reached its end (re-index and closing box)
    int gefunden = 0, importiert = 0, teil1 = 0, teil2 = 0;
    QString protokoll;
};

// What the run does after it replaced the candidate table. The program asks the main window, found
// from the owner chain, whether all task tables go too (TABELLENLOESCH); tests hand in their own.
using TabellenLoeschen = std::function<void(QWidget* owner)>;
void hauptfensterTabellenLoeschen(QWidget* owner);

// The import run; `gruppen` names the candidates' task tables for their take-over.
DbfLaufErgebnis
DBFIMPORT_LAUF(RunContext& context, QWidget* owner, const DbfLaufEingabe& eingabe,
               groups::Services& gruppen,
               const TabellenLoeschen& tabellenLoeschen = hauptfensterTabellenLoeschen);

// The task tables of the chosen candidates from the period folders beside `datei`. `protokoll`
// is the run's protocol file. `abbruch` is set when the first protocol write failed.
struct TabellenErgebnis {
    int teil1 = 0, teil2 = 0;
    bool abbruch = false;
};
TabellenErgebnis TABELLENUEBERNAHME(RunContext& context, QWidget* owner, const QString& datei,
                                    const std::vector<DbfZeile>& gewaehlt, const QString& protokoll,
                                    groups::Services& gruppen);

} // namespace edk::imports
