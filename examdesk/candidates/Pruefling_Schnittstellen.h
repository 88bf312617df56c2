// How the candidate and examiner windows meet the windows of other feature areas.
//
// Call-backs: a window of this folder looks for each interface below on its owner with
// dynamic_cast and calls it only when the owner implements it (no interface = no call). Each
// interface carries one member, so that an owner offers exactly what it has.
//
// Entry points: the public classes and SETUP signatures that other windows call, named here so
// that their callers can be written against this header alone; the classes themselves live in
// the Window_* headers of this folder.
//
// What these windows use of other areas (the task-table upkeep, the database tools, the
// interface chooser, the personnel-number window) is handed to them as those areas' services in
// `Neighbours`; a service left null is not called and keeps its button disabled.
#pragma once

#include "common/tables/Prueferset.h"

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
namespace edk::escape
{
class Services;
}
namespace edk::tools
{
class Services;
}

namespace edk::candidates
{

// ---- call-backs looked up on the owner ----------------------------------------------------

// The kind of the window that opened the candidate list in pick mode: "GP1" (Teil-1 capture),
// "GP2" (Teil-2 capture) or "AVNRWechsel" (contract-number change).
class HatFenster
{
  public:
    virtual ~HatFenster() = default;
    virtual QString FENSTER() const = 0;
};

// Pick from a capture window: the period of the picked row ("2024SO").
class HatUpdateZeit
{
  public:
    virtual ~HatUpdateZeit() = default;
    virtual void UPDATEZEIT(const QString& period) = 0;
};

// Pick from a capture window: the exam number of the picked row, as listed.
class HatUpdateSle2
{
  public:
    virtual ~HatUpdateSle2() = default;
    virtual void UPDATESLE2(const QString& examNumber) = 0;
};

// Pick from a capture window: the record number of the picked row, as text.
class HatSuchRecno
{
  public:
    virtual ~HatSuchRecno() = default;
    virtual void SUCHRECNO(const QString& recordNumber) = 0;
};

// Pick from the contract-number change window: {name, contract number, record number}.
class HatUpdate1
{
  public:
    virtual ~HatUpdate1() = default;
    virtual void UPDATE1(const QStringList& nameAvnrRecno) = 0;
};

// The note window after each save: the combined length of note and link (0 hides the marker).
class HatMachrot
{
  public:
    virtual ~HatMachrot() = default;
    virtual void MACHROT(int length) = 0;
};

// The examiner-set list in pick mode: the members of the picked set key.
class HatUpdateSet
{
  public:
    virtual ~HatUpdateSet() = default;
    virtual void UPDATESET(const tables::SetPruefer& members) = 0;
};

// A "?" typed into a set-key field (SLEFRAGEZEICHEN) calls PSHSET(true) on the field's window.
class HatPshSet
{
  public:
    virtual ~HatPshSet() = default;
    virtual void PSHSET(bool list) = 0;
};

// ---- the candidate list as its neighbours call it ------------------------------------------

// One list row: eleven texts in column order ALPHA, JAHR, PRNR, NAME, PGRP, WH, TEIL, OK, AVNR,
// BERUF, RECNO (the record number as digits; "0" for the placeholder row "kein Eintrag").
using ListenZeile = QStringList;

// What the database tools and the interface chooser call on the candidate window they were
// opened from (SUCH_WND implements it; find it with dynamic_cast on the owner).
class PrueflingsListe
{
  public:
    virtual ~PrueflingsListe() = default;
    // normal: true = normal mode, empty/false = pick mode; periodMode 1 all periods, 2 one year,
    // 3 one period; period "2024SO" (empty = the current period); part2; repeaters only. False
    // only when the candidate table cannot be opened.
    virtual bool SETUP(std::optional<bool> normal = std::nullopt, int periodMode = 1,
                       const QString& period = QString(), bool part2 = false,
                       bool repeaters = false) = 0;
    // Shows rows of the caller's own (an empty list leaves the view unchanged).
    virtual void FILLLISTVIEW(const std::vector<ListenZeile>& rows) = 0;
    // Shows the record number (empty text allowed) and the count.
    virtual void ZEIGLENARRAY(const QString& recordNumber, long count) = 0;
    // True when the list shows Teil 2.
    virtual bool GPTEIL() const = 0;
};

// ---- what the windows use of other areas ----------------------------------------------------

// Hands a file (or a folder) to the desktop.
using OpenFile = std::function<void(QWidget* owner, const QString& file)>;
// The program's way: the main window's CALLEXPLORER (nothing without a main window).
void openWithExplorer(QWidget* owner, const QString& file);

// The other areas' services a candidate window works with. A null service is not called: the
// record operations then leave the task tables alone, and the buttons "div.Datenbank Werkzeuge",
// "Daten-Import Schnittstellen" and "Ändern" (personnel number) stay disabled.
struct Neighbours {
    // Task tables follow a saved, deleted or exported candidate.
    groups::Services* groups = nullptr;
    // SCHNITT_WND, "Schnittstellen-Zugang".
    escape::Services* escape = nullptr;
    // TOOL_WND and EDIT_PERSNR_WND.
    tools::Services* tools = nullptr;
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
// of other areas (Neighbours, OpenFile, tools::Services*).
//
// Menu commands (startup/CommandTable.cpp): 28757 PRUEFLINGDB, 28799 PRUEFERDB.
void PRUEFLINGDB(RunContext& context, const Neighbours& neighbours, QWidget* shell);
void PRUEFERDB(RunContext& context, QWidget* shell);

} // namespace edk::candidates
