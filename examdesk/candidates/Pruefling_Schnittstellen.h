// How the candidate and examiner windows meet the windows of other feature areas.
//
// The call-backs these windows look up on their owner live in Services.h (other areas
// implement them).
//
// Entry points: the public classes and SETUP signatures that other windows call, named here so
// that their callers can be written against this header alone; the classes themselves live in
// the Window_* headers of this folder.
//
// What these windows use of other areas (the task-table upkeep, the database tools, the
// interface chooser, the personnel-number window) is handed to them in `Neighbours`: the group
// area's services, and for the areas that depend on this one the interfaces declared here; a
// service left null is not called and keeps its button disabled.
#pragma once

#include "common/tables/Prueferset.h"
#include "examdesk/candidates/Services.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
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

namespace edk::candidates
{

// ---- what the windows use of other areas ----------------------------------------------------

// Hands a file (or a folder) to the desktop.
using OpenFile = std::function<void(QWidget* owner, const QString& file)>;
// The program's way: the main window's CALLEXPLORER (nothing without a main window).
void openWithExplorer(QWidget* owner, const QString& file);

// The windows of the database tools a candidate window opens. This area declares them and
// includes nothing of the tools area (which depends on this one); the start-up forwards them.
class ToolWindows
{
  public:
    virtual ~ToolWindows() = default;
    // TOOL_WND, "Prüfling-Datenbank-Werkzeuge", owned by the candidate window, shown modally.
    virtual void openDatabaseTools(QWidget* owner) = 0;
    // EDIT_PERSNR_WND for the record `recordNumber` of PRUEFUNG, shown modally.
    virtual void openPersonnelNumbers(QWidget* owner, uint32_t recordNumber) = 0;
};

// SCHNITT_WND, "Schnittstellen-Zugang", opened from the candidate window; it sets its owner up
// again after an import. Declared here like ToolWindows, forwarded by the start-up.
class InterfaceChooser
{
  public:
    virtual ~InterfaceChooser() = default;
    virtual void openInterfaceChooser(QWidget* owner) = 0;
};

// The other areas' services a candidate window works with. A null service is not called: the
// record operations then leave the task tables alone, and the buttons "div.Datenbank Werkzeuge",
// "Daten-Import Schnittstellen" and "Ändern" (personnel number) stay disabled.
struct Neighbours {
    // Task tables follow a saved, deleted or exported candidate.
    groups::Services* groups = nullptr;
    // SCHNITT_WND, "Schnittstellen-Zugang".
    InterfaceChooser* escape = nullptr;
    // TOOL_WND and EDIT_PERSNR_WND.
    ToolWindows* tools = nullptr;
    // Linked files of the note and the service export's folder.
    OpenFile openFile = openWithExplorer;
};

// ---- entry points (classes in the Window_* headers of this folder) ---------------------------
//
// SUCH_WND (Window_PRUEFLING.h), QDialog, implements PrueflingsListe:
//   SUCH_WND w(context, neighbours, owner);
//   if (w.SETUP({}, 3, period, part2)) context.ui().exec(w);
//   pick mode from GP1/GP2: SETUP({}, 3, period, false/true) -> owner's FENSTER, UPDATEZEIT,
//   UPDATESLE2, SUCHRECNO; from AVNRWechsel: SETUP({}, 3 or 1, period, ...) -> UPDATE1.
// MEMO_WND (Window_MEMO.h), QDialog:  bool SETUP(uint32_t recordNumber);  -> owner's MACHROT
// SET_WND (Window_PSET.h), QDialog:   bool SETUP();                     -> owner's UPDATESET
// SLEFRAGEZEICHEN (Window_PSET.h), QLineEdit: "?" -> window's PSHSET(true)
// WIEDER_WND (Window_WIEDERHOLUNG.h), QDialog:
//   bool SETUP(const QString& recno, const QString& examNumber = {}, const QString& reference = {},
//              int mode = 0, const QString& repetition = {});
//   exec() result 1 after a record was created, 0 otherwise.
// PRZU_WND (Window_PRZU.h), QDialog:  bool SETUP(uint32_t recordNumber);
// PRUEFER_WND (Window_PRUEFER.h), QDialog: bool SETUP();
//
// Every window takes the run context first; SUCH_WND, MEMO_WND and PRZU_WND also what they use
// of other areas (Neighbours, OpenFile, ToolWindows*).
//
// Menu commands (startup/CommandTable.cpp): 28757 PRUEFLINGDB, 28799 PRUEFERDB.
void PRUEFLINGDB(RunContext& context, const Neighbours& neighbours, QWidget* shell);
void PRUEFERDB(RunContext& context, QWidget* shell);

} // namespace edk::candidates
