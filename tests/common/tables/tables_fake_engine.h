// An in-memory table engine for the tests of lock retries, appends and the table functions that
// do not depend on the file format. Each created table leaves a small file on disk, so that the
// existence tests of the functions see it; the records live in memory, keyed by path.
#pragma once

#include "common/tables/Tabellen_Engine.h"
#include "support/run_context.h"

#include <QFile>
#include <QVariant>
#include <map>
#include <memory>

namespace testtables
{

// Stands in for the table engine where a test needs refused locks or failed appends on demand. The
// engine keeps one shared record store per path, and each open returns a handle with its own
// position on that store, so records and counters outlive a closed handle. A test sets the fail
// counters on the store, runs the function under test and then reads lockTries and unlocks. A
// table must be created through the engine before it can be opened.
struct FakeTable {
    tables::Structure structure;
    std::vector<std::map<QString, QVariant>> records;
    std::vector<bool> deleted;
    int refuseLocks = 0; // the next n lock tries are refused
    int failAppends = 0; // the next n appends fail
    int failFlushes = 0; // the next n flushes fail
    // Counts refused tries too, so a test can tell how often a function tried again.
    int lockTries = 0;
    int unlocks = 0; // unlockAll calls of every open of the table
};

class FakeDb final : public tables::Db
{
  public:
    FakeDb(std::shared_ptr<FakeTable> t, QString path) : t_(std::move(t)), path_(std::move(path)) {}
    bool isOpen() const override { return open_; }
    bool doClose() override
    {
        open_ = false;
        return true;
    }
    QString path() const override { return path_; }
    QString lastError() const override { return {}; }
    tables::Structure structure() const override { return t_->structure; }
    bool hasField(const QString& n) const override
    {
        for (const auto& f : t_->structure)
            if (f.name.compare(n, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    uint32_t recordCount() override { return uint32_t(t_->records.size()); }
    // Numbers run from 1 to the record count. Outside that range the call fails and the position
    // stays where it was.
    bool goTo(uint32_t r) override
    {
        if (r < 1 || r > t_->records.size())
            return false;
        rec_ = r;
        return true;
    }
    uint32_t recno() const override { return rec_; }
    bool deleted() override { return rec_ && t_->deleted[rec_ - 1]; }
    // Fields are stored under upper-case names. One that was never written gives an empty
    // QVariant, which the typed readers turn into "", 0, false or an invalid date.
    QVariant get(const QString& f)
    {
        if (!rec_)
            return {};
        const auto& r = t_->records[rec_ - 1];
        const auto it = r.find(f.toUpper());
        return it == r.end() ? QVariant() : it->second;
    }
    // Needs a current record and a field of the structure, otherwise nothing is stored and the
    // result is false.
    bool put(const QString& f, const QVariant& v)
    {
        if (!rec_ || !hasField(f))
            return false;
        t_->records[rec_ - 1][f.toUpper()] = v;
        return true;
    }
    // Character fields come back filled with blanks to their length, as from a real table: "Halb"
    // in a field of 40 gets 36 blanks. Callers therefore have to trim before they compare.
    QString str(const QString& f) override
    {
        QString s = get(f).toString();
        for (const auto& sf : t_->structure)
            if (sf.name == f.toUpper() && sf.type == 'C')
                s = s.leftJustified(sf.length, QLatin1Char(' '));
        return s;
    }
    bool putStr(const QString& f, const QString& v) override { return put(f, v); }
    bool log(const QString& f) override { return get(f).toBool(); }
    bool putLog(const QString& f, bool v) override { return put(f, v); }
    double num(const QString& f) override { return get(f).toDouble(); }
    bool putNum(const QString& f, double v) override { return put(f, v); }
    QDate date(const QString& f) override { return get(f).toDate(); }
    bool putDate(const QString& f, const QDate& v) override { return put(f, v); }
    // File and record locks draw on the same counter. With refuseLocks at 2 the first two tries
    // fail and the third succeeds, leaving lockTries at 3.
    bool tryLock()
    {
        ++t_->lockTries;
        if (t_->refuseLocks > 0) {
            --t_->refuseLocks;
            return false;
        }
        return true;
    }
    bool lockFile() override { return tryLock(); }
    bool lockRecord() override { return tryLock(); }
    bool doUnlockAll() override
    {
        ++t_->unlocks;
        return true;
    }
    bool appendBlank() override
    {
        // A failed append changes neither the records nor the position.
        if (t_->failAppends > 0) {
            --t_->failAppends;
            return false;
        }
        t_->records.emplace_back();
        // The two vectors must grow together, since both are read with the same record number.
        t_->deleted.push_back(false);
        rec_ = uint32_t(t_->records.size());
        return true;
    }
    bool deleteRecord() override
    {
        if (!rec_)
            return false;
        // The record is only marked and still counts; pack does not remove it here either.
        t_->deleted[rec_ - 1] = true;
        return true;
    }
    bool doFlush() override
    {
        if (t_->failFlushes > 0) {
            --t_->failFlushes;
            return false;
        }
        return true;
    }
    bool pack() override { return true; }
    bool packLinked(const QString&) override { return true; }
    // Index calls report success without building anything, and seek below finds nothing, so code
    // that depends on an order needs the real engine.
    bool createIndex(const QString&, const QString&, const std::function<void(uint32_t)>&) override
    {
        return true;
    }
    int attachIndex(const QString&) override { return 0; }
    bool setOrder(int) override { return true; }
    bool seek(const QString&) override { return false; }
    bool skip() override { return false; }
    bool eof() const override { return true; }

  private:
    std::shared_ptr<FakeTable> t_;
    QString path_;
    uint32_t rec_ = 0;
    bool open_ = true;
};

// Registers itself in the shared context while it lives and leaves no engine set afterwards, so it
// must exist before the first table call of a test.
class FakeEngine final : public tables::Engine
{
  public:
    std::map<QString, std::shared_ptr<FakeTable>> tables;
    bool failCreate = false;

    FakeEngine() { testsupport::context().setEngine(this); }
    ~FakeEngine() override { testsupport::context().setEngine(nullptr); }

    std::shared_ptr<FakeTable> table(const QString& path) { return tables[path]; }
    // Share mode is not looked at; contention is simulated through refuseLocks alone. An unknown
    // path gives a null pointer.
    std::unique_ptr<tables::Db> open(const QString& path, tables::Share, bool) override
    {
        auto it = tables.find(path);
        if (it == tables.end())
            return nullptr;
        return std::make_unique<FakeDb>(it->second, path);
    }
    bool create(const QString& path, const tables::Structure& s, bool) override
    {
        if (failCreate)
            return false;
        auto t = std::make_shared<FakeTable>();
        t->structure = s;
        // Creating a path again puts a fresh store in its place, while handles already open keep
        // the old one through their shared pointer.
        tables[path] = t;
        QFile f(path);
        return f.open(QIODevice::WriteOnly);
    }
    using tables::Engine::appendFrom; // the overloads on an open table go through the file name
    using tables::Engine::sortTo;
    long long appendFrom(tables::Db&, const QString&, const QStringList&) override { return -1; }
    bool sortTo(const QString&, const QString&, const QStringList&) override { return false; }
    QString lastError() const override { return {}; }
};

} // namespace testtables
