// A wrapper around the table engine for the import tests: its tables can refuse appends,
// locks and flushes, or the write of one field, so that a test proves what a failure leaves
// behind.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Engine.h"
#include "platform/ui/scripted_ui.h"

#include <memory>

namespace importstest
{

// An engine whose tables can refuse appends, locks, flushes or the write of one field.
struct Stoerung {
    int appends = 0, locks = 0;
    QString feld;         // writes of this field fail
    int flushes = 0;      // the next n flushes fail (an index lock that times out)
    int dateiSperren = 0; // file locks asked for (counted, refused only by `locks`)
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

class StoerDb final : public tables::Db
{
  public:
    StoerDb(std::unique_ptr<tables::Db> d, Stoerung& s) : d_(std::move(d)), s_(s) {}
    bool isOpen() const override { return d_->isOpen(); }
    void close() override { d_->close(); }
    QString path() const override { return d_->path(); }
    QString lastError() const override { return d_->lastError(); }
    tables::Structure structure() const override { return d_->structure(); }
    sys::CodePage codePage() const override { return d_->codePage(); }
    bool hasField(const QString& n) const override { return d_->hasField(n); }
    uint32_t recordCount() override { return d_->recordCount(); }
    bool goTo(uint32_t r) override { return d_->goTo(r); }
    uint32_t recno() const override { return d_->recno(); }
    bool deleted() override { return d_->deleted(); }
    QString str(const QString& f) override { return d_->str(f); }
    bool putStr(const QString& f, const QString& v) override { return ok(f) && d_->putStr(f, v); }
    bool log(const QString& f) override { return d_->log(f); }
    bool putLog(const QString& f, bool v) override { return ok(f) && d_->putLog(f, v); }
    double num(const QString& f) override { return d_->num(f); }
    bool putNum(const QString& f, double v) override { return ok(f) && d_->putNum(f, v); }
    QDate date(const QString& f) override { return d_->date(f); }
    bool putDate(const QString& f, const QDate& v) override { return ok(f) && d_->putDate(f, v); }
    bool lockFile() override
    {
        ++s_.dateiSperren;
        return frei() && d_->lockFile();
    }
    bool lockRecord() override { return frei() && d_->lockRecord(); }
    bool unlockAll() override { return d_->unlockAll(); }
    bool appendBlank() override
    {
        if (s_.appends > 0) {
            --s_.appends;
            return false;
        }
        return d_->appendBlank();
    }
    bool discardAppended() override { return d_->discardAppended(); }
    bool deleteRecord() override { return d_->deleteRecord(); }
    bool flush() override
    {
        if (s_.flushes > 0) {
            --s_.flushes;
            return false;
        }
        return d_->flush();
    }
    bool pack() override { return d_->pack(); }
    bool createIndex(const QString& p, const QString& k,
                     const std::function<void(uint32_t)>& pr) override
    {
        return d_->createIndex(p, k, pr);
    }
    int attachIndex(const QString& p) override { return d_->attachIndex(p); }
    bool setOrder(int o) override { return d_->setOrder(o); }
    bool seek(const QString& k) override { return d_->seek(k); }
    bool skip() override { return d_->skip(); }
    bool eof() const override { return d_->eof(); }

  private:
    bool ok(const QString& f) const { return f.compare(s_.feld, Qt::CaseInsensitive) != 0; }
    bool frei()
    {
        if (s_.locks > 0) {
            --s_.locks;
            return false;
        }
        return true;
    }
    std::unique_ptr<tables::Db> d_;
    Stoerung& s_;
};

class StoerEngine final : public tables::Engine
{
  public:
    explicit StoerEngine(tables::Engine& e) : e_(e) {}
    Stoerung s;
    std::unique_ptr<tables::Db> open(const QString& p, tables::Share sh, bool ro) override
    {
        auto d = e_.open(p, sh, ro);
        return d ? std::make_unique<StoerDb>(std::move(d), s) : nullptr;
    }
    bool create(const QString& p, const tables::Structure& st, bool a) override
    {
        return e_.create(p, st, a);
    }
    using tables::Engine::appendFrom; // the overloads on an open table go through the file name
    using tables::Engine::sortTo;
    long long appendFrom(tables::Db& d, const QString& p) override { return e_.appendFrom(d, p); }
    bool sortTo(const QString& a, const QString& b, const QStringList& f) override
    {
        return e_.sortTo(a, b, f);
    }
    QString lastError() const override { return e_.lastError(); }

  private:
    tables::Engine& e_;
};

} // namespace importstest
