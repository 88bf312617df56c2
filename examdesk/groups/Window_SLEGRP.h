// SLEGRP_WND: the batch capture of single tasks ("Stapelerfassung von Teilaufgaben"). For one
// candidate and one sub-area row of a capture page, the user types the points of every task;
// the window computes each examiner's weighted percentage of the sub-area and hands the three
// values back to the page's row. It opens, builds, saves and prints task tables (*.TAB).
//
// Two modes, fixed by SETUP: page mode (owner and page are a capture page; the candidate's table
// or the sub-area's master is loaded at once) and menu mode (no page: the window opens, edits
// and prints tables the user picks; nothing is saved under a candidate's name or handed back).
//
// The file rules, the computation and the print live in Aufgabentabelle_Datei and
// Aufgabentabelle_Druck; this class wires the controls of the form SLEGRP_WND to them. The
// walk: leaving the last open entry field with a changed value stores the row, computes the
// table and moves on to the next task; Enter moves on like Tab.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/foundation/UnsavedInput.h"
#include "examdesk/groups/Aufgabentabelle_Datei.h"
#include "examdesk/shell/Merkwerte.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace Ui
{
class SLEGRP_WND;
}

namespace edk::groups
{

class AufgabentabelleErfassung;
class AufgabentabelleSeite;

// Shows a folder in the file manager; empty: the main window's CALLEXPLORER, nothing without a
// main window.
using FolderOpener = std::function<void(QWidget* owner, const QString& folder)>;

class SLEGRP_WND : public QDialog
{
    Q_OBJECT
  public:
    // `openFolder` shows the table folder (PSHEXPLORER); `merkwerte` keeps the check box CHK6
    // and the points text left last for the next window.
    SLEGRP_WND(edk::RunContext& context, shell::Merkwerte& merkwerte, QWidget* owner,
               FolderOpener openFolder = {});
    ~SLEGRP_WND() override;

    // Prepares the window for `page` (a capture page, or nullptr from the menu) and the calling
    // field's name ("SLE1", "SLE4", "SLE7", "SLE10", "SLE13"; "Test" from the menu). True.
    bool SETUP(QWidget* page, const QString& fieldName);
    // Hands the totals (rounded to whole numbers) to the owning page; closes unless `stay`.
    // True when a page took them.
    bool PSHOK(bool stay = false);
    void PSHCANCEL();

    // Table files.
    QString TABELLENNAME(const QString& kind);
    bool TESTNAME();
    std::optional<GeleseneTabelle> TABELLELESEN();
    void TABELLECREATE(const std::vector<QStringList>* lines);
    // True when the candidate's table with all its data was written.
    bool TABELLESCHREIBEN();

    // File commands. PSHSAVE is true when the points were saved (the candidate's table).
    bool PSHSAVE();
    void PSHLADE();
    void PSHLADELEER();
    // True: the caller stops and the window stays open.
    bool WARNSAVE();
    void PSHEXPLORER();
    void DROP(QWidget* target, const QStringList& files);
    void PSHAUTO();
    void PSHTEXT();

    // Printing: the table on show (no files) or each of `files`. Unsaved rows are asked about
    // first; "Ja" saves and goes on printing once nothing is left unsaved.
    void PSHDRUCK(const QStringList* files = nullptr);
    void PSHDRUCKSERIE();

    // Entry mode.
    void PSHERFMODUS();
    void SETERFMODUS();

    // Task entry.
    void SETSLE(bool open = true);
    void GOFOCUS();
    void DATEN2SLE();
    void SLE2DATEN();
    void RECHNE();
    void NAECHSTERITEM();
    void PSHRECHNE();
    void PSHRESET();
    void FILLLISTVIEW();

    // State, for the capture windows and tests.
    const Zeilen& zeilen() const { return alist_; }
    const QStringList& texte() const { return atexte_; }
    int nItem() const { return nItem_; }
    bool changed() const { return eingabe_.pending(); }
    QString datei() const { return cDatei_; }
    QString csle() const { return cSle_; }
    QLineEdit* sle(int n) const;
    QCheckBox* chk(int n) const;
    QTableWidget* liste() const;
    QLineEdit* txt(int n) const;
    QPushButton* button(const char* name) const;
    QToolButton* okButton() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

  private:
    void CREATELISTVIEW();
    void EDITFOCUSCHANGE(QLineEdit* field);
    void BUTTONCLICK(QCheckBox* box);
    void LISTVIEWMOUSEBUTTONDOWN(int row);
    void feldOffen(QLineEdit* e, bool open);
    void waehleZeile(int n);
    void ordnerMerken(const QString& file);
    // The file a save proposes: the candidate's table when the rows hold points, else the
    // sub-area's master.
    QString speicherZiel();
    // Whether a save into `datei` writes all data (points, name and examiners): the box ticked
    // and the file no master.
    bool alleDaten(const QString& datei) const;
    // The text a save writes into `datei`.
    QString tabellenInhalt(const QString& datei) const;
    // Before a save replaces `ziel` (or the same table under its former name, which the save
    // removes): when the file holds points and the text would hold none, the question that says
    // what is lost ("Nein" first). True when the save may go on.
    bool ersetzenErlaubt(const QString& ziel);
    // True when the window holds values the user typed that a new or emptied table would drop:
    // points in the rows, values in the entry fields not in their row yet, or weights and task
    // texts not saved.
    bool getippteWerte() const;
    // Reads `datei` for a load: the rows, or nothing (said why) when it cannot be read or holds
    // no task; a load that gets nothing changes nothing in the window.
    std::optional<GeleseneTabelle> ladbar(const QString& datei);
    // False, after a box that says so and `folge` (what was not done), when `datei` is a folder.
    bool keinOrdner(const QString& datei, const QString& folge);
    // The lines the save's notice adds when the table went elsewhere than the window's name for
    // it; empty when it went there.
    QString anderswoHinweis();
    // After a load that got nothing: `offen` says whether the rows were unsaved before the
    // unsaved-changes question; dropped by its "Nein" for the load, they are unsaved again.
    void nichtGeladen(bool offen);
    void schliessen();
    AufgabentabelleErfassung* erfassung() const;
    int zeilenNummer() const;
    QString bezeichnung() const;
    QString zeitraumTitel() const;

    edk::RunContext& context_;
    shell::Merkwerte& merkwerte_;
    FolderOpener openFolder_;
    std::unique_ptr<Ui::SLEGRP_WND> ui_;
    QPointer<QWidget> owner_;
    AufgabentabelleSeite* seite_ = nullptr;
    QString cSleName_;
    QString cDatei_;
    Zeilen alist_;
    QStringList atexte_;
    Summen summen_;
    int nItem_ = 0;
    UnsavedInput eingabe_;   // the table differs from the file it was read from
    bool verworfen_ = false; // the last unsaved-changes question was answered "Nein"
    bool lOk_ = false;
    QString cSle_;
    QString cString_;
    bool spaltenAngelegt_ = false;
};

// The main menu's command "&Tabelle(Ergebnis) zur Prüfung": the window in menu mode, showing
// its table folder through `openFolder`.
void DRUCKTABELLE(edk::RunContext& context, shell::Merkwerte& merkwerte, QWidget* shell,
                  const QString& rights, const FolderOpener& openFolder = {});

} // namespace edk::groups
