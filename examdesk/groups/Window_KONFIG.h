// KONFIG_WND: the group configuration window. It edits the group definition (the weighting) of
// one examination period, one part and one trade area: per group its title and weight, per
// sub-area the UG text (sub-area number or task range), designation and weight, the talk-phase
// weights of Teil 1 and the Fachgespräch weight of Teil 2. The definition lives in the period's
// weighting table ("<period>/<short period>_WICHTUNG.DBF"), one record per part and trade area.
// Every choice of trade area, season, year or part loads that definition at once (after the
// question on pending edits), so that the window always shows what "Speichern" writes; a choice
// without a weighting says so, and may take the stored one on show along, when the user says so.
//
// The window also creates a missing period folder and table (DIR_DAT), fills the default groups
// (PSHSTANDARD, from the table PARAM), takes over an old single group file (PSHKOPIE), rebuilds a
// weighting table of an outdated layout (REORG), writes the empty task-table master of a
// sub-area (TABELLESCHREIBENLEER, a double-click on a UG field holding a range) and lists all
// definitions of a period as a CSV file (PSHKONFIGLISTE). The period folder, the default groups,
// the import and the list are plain classes beside it (WeightingTableFolder, DefaultGroups,
// GroupFileImport, GroupListExport); the window hands them the run's message layer, engine and
// data path and shows what they return.
//
// Fields are found by name: "SLE" + number, as laid out in the form "Konfig_wnd":
//   grid  group g (1..5), row k (1..5), column c (1 UG, 2 designation, 3 weight):
//         SLE(15(g-1) + 3(k-1) + c)
//   title / weight of group g: SLE(76+2g) / SLE(77+2g); talk phases SLE76, SLE77;
//   Fachgespräch SLE90; part weight SLE100 (always disabled).
#pragma once

#include "common/foundation/RunContext.h"
#include "common/foundation/UnsavedInput.h"
#include "common/grading/Wichtung.h"
#include "examdesk/groups/ConfigContext.h"

#include <QDialog>
#include <QIcon>
#include <QString>
#include <functional>
#include <memory>

class QLineEdit;

namespace Ui
{
class Konfig_wnd;
}

namespace edk::groups
{

// The weight arithmetic lives in common/grading; its names stay reachable here.
using edk::aufgabenWichtungen;
using edk::gruppeGleich100;
using edk::summeGleich100;
using edk::summeWert;
using edk::teil2Summe;
using edk::UgBereich;
using edk::UGSTRINGKONVERT;

// The windows of other areas the group configuration opens. This area declares them and includes
// none of those areas; the start-up forwards each to the area that offers it.

// The structure viewer for a table file (fields and header of a DBF), shown modally.
class TableStructureViewer
{
  public:
    virtual ~TableStructureViewer() = default;
    virtual void showFileStructure(QWidget* owner, const QString& file) = 0;
};

// The trade-area window for the trade area `code`, owned by the group configuration `owner`.
class TradeAreaWindow
{
  public:
    virtual ~TradeAreaWindow() = default;
    virtual void openTradeAreas(QWidget* owner, const QString& code) = 0;
};

// What the main window hands in when it opens the window: the right check of its menu, the
// login, its own services and the services of the areas the window opens. This folder includes
// nothing of the shell, so that the shell may include it.
struct GroupsShell {
    // Checks the user's right for the command and tells a refusal itself; unset: refused.
    std::function<bool(QWidget* owner, const QString& rights, int command)> requireRight;
    // The login asked for before the command; true lets the command go on. Unset: no login.
    std::function<bool(QWidget* owner)> login;
    // Hands a file to the desktop (CALLEXPLORER); unset: files are not opened.
    std::function<void(QWidget* owner, const QString& file)> open;
    // The DBF structure window for a table file (PSHINFO); null: the window's own short list.
    TableStructureViewer* tools = nullptr;
    // The trade-area window for a code (PSHBERUF); null: the button does nothing.
    TradeAreaWindow* admin = nullptr;
    // Button images: close, save, print.
    QIcon closeIcon, saveIcon, printIcon;
};

class KONFIG_WND : public QDialog
{
    Q_OBJECT
  public:
    KONFIG_WND(edk::RunContext& context, QWidget* owner);
    ~KONFIG_WND() override;

    // Loads the definition of `period` (six characters; empty: the current period) for the
    // chosen part and _CBERUF. False when no definition could be loaded (the user was told).
    bool SETUP(const QString& period = QString());

    // The main window's services (button images, opening files, the other areas' windows).
    void setShell(const GroupsShell& services);

    // Buttons.
    void PSHCANCEL();
    void PSHSAVE();
    // The question before a save that replaces the weighting stored in `file`.
    static QString ueberschreibenFrage(const QString& file);
    void PSHHOLE();
    void PSHCLEAR();
    void PSHDRUCK();
    void PSHSTANDARD();
    void PSHINFO();
    void PSHKONFIGLISTE();
    void PSHBERUF();
    void PSHKOPIE();

    // Makes sure the period's weighting table exists (asking first); true when it exists.
    bool DIR_DAT(const QString& fileName, const QString& period);
    // Rebuilds the weighting table `fileName` in the current layout, keeping its records.
    void REORG(const QString& fileName);
    // Writes the empty task-table master for the UG field `field`.
    void TABELLESCHREIBENLEER(QLineEdit* field);

    // The trade area the window edits (property BERUF).
    void setBERUF(const QString& code) { cBeruf_ = code; }
    QString BERUF() const { return cBeruf_; }

    // Field SLE<n>; nullptr when there is none.
    QLineEdit* sle(int n) const;
    // The period, part digit and weighting-table file of the controls.
    QString periodOfControls() const;
    QString partDigit() const;
    QString weightingFile(const QString& period) const;
    // The labels of the file and period a save writes (the period of the controls): its path,
    // date and time, period, part and trade area.
    void zielZeigen();

    bool changed() const { return eingabe_.pending(); }
    bool loading() const { return lLoad_; }
    bool newTable() const { return lNeuRec_; }

  protected:
    void reject() override; // Esc and the close box run PSHCANCEL
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // What the fields hold: the definition of one period, part and trade area.
    struct Auswahl {
        QString period;
        bool part2 = false;
        QString beruf;
        bool operator==(const Auswahl&) const = default;
    };
    Auswahl auswahlDerSteuerelemente() const;
    // "1" or "2" for the part.
    static QString teilZiffer(bool part2);
    // The choice in words: "2024SO Teil 1 für <trade area>".
    QString inWorten(const Auswahl& a) const;

    void EDITCHANGE();
    void BUTTONCLICK();
    // The one step behind every control that chooses what "Speichern" writes (trade area,
    // season, year, part): pending edits are asked about first ("Nein" puts the controls back to
    // what the fields hold), then the chosen definition is loaded.
    void auswahlGeaendert();
    // The controls set to `a` without counting as a choice.
    void steuerelementeZeigen(const Auswahl& a);
    // Empties every field and loads the definition the controls choose. A period without a
    // weighting table shows empty fields; `anlegen` offers to create the table instead ("Hole
    // Wichtungen"). A load that finds no weighting goes on in ohneWichtung.
    void laden(bool anlegen);
    // The one step after every load that found no weighting for the choice (no table, no record
    // content), whatever control chose it: when the fields showed a stored weighting of the same
    // part for another period or trade area, the question whether to keep it as a proposal
    // ("Nein", the default, leaves the fields empty); otherwise a notice that the fields are
    // empty. Afterwards "Speichern" is off unless a proposal was kept, "Gruppen-Standard" on.
    void ohneWichtung(const Auswahl& vorher, const Auswahl& vorlage, const FieldTexts& vorschlag);
    // The state of a chosen period that has no weighting table yet: empty fields, the labels of
    // the file a save creates.
    void ohneDatei();
    // Whether the table `file` opens (shared, read-only); no box.
    bool lesbar(const QString& file) const;
    // Whether the fields hold a weighting (tables::holdsWeighting).
    bool zeigtWichtung() const;
    // The part weight of the chosen part (setting WichtungT1/WichtungT2, else the run's value).
    void teilGewichtZeigen();
    // The default groups into the fields: the whole default weighting of the part ("Gruppen-
    // Standard"), or only the titles and weights and what an empty window lacks (the take-over
    // of a single group file, which puts the file's values over them).
    void putDefaults(bool whole);
    // Before an action that drops pending edits: the question whether to drop them (`afterwards`
    // says what follows, empty: closing). True when the action may go on.
    bool eingabeVerwerfen(const QString& afterwards = QString());
    void switchForPart(bool part2);
    void setFieldOn(QLineEdit* e, bool on);
    void clearAllFields();
    void setText(int n, const QString& text);
    QString text(int n) const;

    void openFile(const QString& file);
    // What the plain classes behind the window work with: the run's message layer, engine and
    // data path, with the window as the owner of their boxes.
    ConfigContext configContext();

    edk::RunContext& context_;
    std::unique_ptr<Ui::Konfig_wnd> ui_;
    GroupsShell shell_;
    QString cBeruf_;
    Auswahl geladen_; // the period, part and trade area whose definition the fields hold
    // The choice whose stored weighting the fields show (loaded, or taken along as a proposal);
    // an empty period when they show none.
    Auswahl vorlage_;
    bool lLoad_ = false;
    UnsavedInput eingabe_; // fields changed since the last load or save
    bool lNeuRec_ = false;
    // The period whose table the age check has looked at in this window (warned at most once).
    QString checkedPeriod_;
};

// The main menu's command: the right check with the rights of the run, the login, then the
// window (SETUP with `period`, shown modally only when SETUP returns true). Without a right
// check in `services` the command is refused.
void KONFIG(edk::RunContext& context, QWidget* shell, const QString& rights, const QString& period,
            const GroupsShell& services);

} // namespace edk::groups
