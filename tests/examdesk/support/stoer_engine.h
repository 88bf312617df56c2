// A wrapper around the table engine for the import tests: its tables can refuse appends,
// locks and flushes, or the write of one field, so that a test proves what a failure leaves
// behind.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Engine.h"
#include "platform/ui/scripted_ui.h"
#include "support/forwarding_db.h"

#include <memory>

namespace importstest
{

// An engine whose tables can refuse appends, locks, flushes, marks as deleted or the write of one
// field.
struct Stoerung {
    int appends = 0, locks = 0;
    QString feld;           // writes of this field fail
    int flushes = 0;        // the next n flushes fail (an index lock that times out)
    int dateiSperren = 0;   // file locks asked for (counted, refused only by `locks`)
    int unlocks = 0;        // the next n unlocks report a failure (a write that waited for them)
    bool fuerImmer = false; // locks refused by `locks` are refused for good (lockRefusedForGood)
    int appendsDurch = 0;   // appends that go through before `appends` refuse
    int loeschungen = 0;    // the next n marks as deleted fail
};

// Answers like the scripted UI and notes how many file locks had been asked for when the box
// with the caption `bei` first appeared (-1 while it has not).
struct SperrenBeiBox : ui::ScriptedUi {
    SperrenBeiBox(const Stoerung& s, const QString& caption) : stoerung(s), bei(caption) {}
    ui::Reply box(QWidget* o, ui::Kind k, const QString& c, const QString& t, ui::Buttons b,
                  ui::Reply d) override
    {
        if (c == bei && gezaehlt < 0)
            gezaehlt = stoerung.dateiSperren;
        return ScriptedUi::box(o, k, c, t, b, d);
    }
    const Stoerung& stoerung;
    QString bei;
    int gezaehlt = -1;
};

// True when another workstation can lock the whole table `dbf`: no lock of a run is left.
inline bool tabelleFrei(edk::RunContext& context, const QString& dbf)
{
    auto andere = context.engine().open(dbf, tables::Share::Shared);
    return andere && andere->isOpen() && andere->lockFile();
}

class StoerDb final : public testsupport::ForwardingDb
{
  public:
    StoerDb(std::unique_ptr<tables::Db> d, Stoerung& s) : ForwardingDb(std::move(d)), s_(s) {}
    bool putStr(const QString& f, const QString& v) override
    {
        return ok(f) && inner().putStr(f, v);
    }
    bool putLog(const QString& f, bool v) override { return ok(f) && inner().putLog(f, v); }
    bool putNum(const QString& f, double v) override { return ok(f) && inner().putNum(f, v); }
    bool putDate(const QString& f, const QDate& v) override
    {
        return ok(f) && inner().putDate(f, v);
    }
    bool lockFile() override
    {
        ++s_.dateiSperren;
        return frei() && inner().lockFile();
    }
    bool lockRecord() override { return frei() && inner().lockRecord(); }
    // A lock this wrapper refused is refused for good only when `fuerImmer` says so; the table
    // behind it was not asked and says nothing about it.
    bool lockRefusedForGood() const override
    {
        return selbstVerweigert_ ? s_.fuerImmer : ForwardingDb::lockRefusedForGood();
    }
    bool appendBlank() override
    {
        if (s_.appendsDurch > 0) {
            --s_.appendsDurch;
            return inner().appendBlank();
        }
        if (s_.appends > 0) {
            --s_.appends;
            return false;
        }
        return inner().appendBlank();
    }
    bool discardAppended() override { return inner().discardAppended(); }
    bool deleteRecord() override
    {
        if (s_.loeschungen > 0) {
            --s_.loeschungen;
            return false;
        }
        return inner().deleteRecord();
    }
    bool doFlush() override
    {
        if (s_.flushes > 0) {
            --s_.flushes;
            return false;
        }
        return inner().flush();
    }

  protected:
    // The locks go as always; the unlock then says that what waited for it was not written.
    bool doUnlockAll() override
    {
        const bool ok = inner().unlockAll();
        if (s_.unlocks > 0) {
            --s_.unlocks;
            return false;
        }
        return ok;
    }

  private:
    bool ok(const QString& f) const { return f.compare(s_.feld, Qt::CaseInsensitive) != 0; }
    bool frei()
    {
        selbstVerweigert_ = s_.locks > 0;
        if (s_.locks > 0) {
            --s_.locks;
            return false;
        }
        return true;
    }
    Stoerung& s_;
    bool selbstVerweigert_ = false; // the last lock was refused here, not by the table
};

class StoerEngine final : public testsupport::ForwardingEngine
{
  public:
    using ForwardingEngine::ForwardingEngine;
    Stoerung s;
    std::unique_ptr<tables::Db> open(const QString& p, tables::Share sh, bool ro) override
    {
        auto d = inner().open(p, sh, ro);
        return d ? std::make_unique<StoerDb>(std::move(d), s) : nullptr;
    }
};

} // namespace importstest
