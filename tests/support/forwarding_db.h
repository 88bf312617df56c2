// A table that hands every call to a table of the real engine: the base of the test tables that
// make one kind of call fail (a field's write, a flush, a lock, an index build) and pass the rest
// on unchanged. It forwards what every table must provide, the code page and the index build;
// the calls with a default in tables::Db keep that default, so a failure made in one of the
// forwarded calls also reaches the defaults built on it.
#pragma once

#include "common/tables/Tabellen_Engine.h"

#include <memory>
#include <utility>

namespace testsupport
{

class ForwardingDb : public tables::Db
{
  public:
    explicit ForwardingDb(std::unique_ptr<tables::Db> d) : d_(std::move(d)) {}
    bool isOpen() const override { return d_->isOpen(); }
    bool doClose() override { return d_->close(); }
    QString path() const override { return d_->path(); }
    bool renamedTo(const QString& path) override { return d_->renamedTo(path); }
    QString lastError() const override { return d_->lastError(); }
    tables::Structure structure() const override { return d_->structure(); }
    sys::CodePage codePage() const override { return d_->codePage(); }
    bool hasField(const QString& n) const override { return d_->hasField(n); }
    uint32_t recordCount() override { return d_->recordCount(); }
    bool goTo(uint32_t r) override { return d_->goTo(r); }
    uint32_t recno() const override { return d_->recno(); }
    bool deleted() override { return d_->deleted(); }
    QString str(const QString& f) override { return d_->str(f); }
    bool putStr(const QString& f, const QString& v) override { return d_->putStr(f, v); }
    bool log(const QString& f) override { return d_->log(f); }
    bool putLog(const QString& f, bool v) override { return d_->putLog(f, v); }
    double num(const QString& f) override { return d_->num(f); }
    bool putNum(const QString& f, double v) override { return d_->putNum(f, v); }
    QDate date(const QString& f) override { return d_->date(f); }
    bool putDate(const QString& f, const QDate& v) override { return d_->putDate(f, v); }
    bool lockFile() override { return d_->lockFile(); }
    bool lockRecord() override { return d_->lockRecord(); }
    bool lockRefusedForGood() const override { return d_->lockRefusedForGood(); }
    QString lockRefusedCause() const override { return d_->lockRefusedCause(); }
    bool doUnlockAll() override { return d_->unlockAll(); }
    bool appendBlank() override { return d_->appendBlank(); }
    bool deleteRecord() override { return d_->deleteRecord(); }
    bool doFlush() override { return d_->flush(); }
    bool pack() override { return d_->pack(); }
    bool packLinked(const QString& f) override { return d_->packLinked(f); }
    bool createIndex(const QString& p, const QString& k,
                     const std::function<void(uint32_t)>& progress) override
    {
        return d_->createIndex(p, k, progress);
    }
    // A file built under a working name keeps the order of its own name inside.
    bool createIndexAs(const QString& p, const QString& o, const QString& k,
                       const std::function<void(uint32_t)>& progress) override
    {
        return d_->createIndexAs(p, o, k, progress);
    }
    int attachIndex(const QString& p) override { return d_->attachIndex(p); }
    bool setOrder(int o) override { return d_->setOrder(o); }
    bool seek(const QString& k) override { return d_->seek(k); }
    QString indexBehind() const override { return d_->indexBehind(); }
    bool skip() override { return d_->skip(); }
    bool eof() const override { return d_->eof(); }

    // The real engine's table behind this one.
    tables::Db& inner() { return *d_; }

  private:
    std::unique_ptr<tables::Db> d_;
};

// An engine that hands every call to the real engine: the base of the test engines that wrap
// the tables they open (or refuse some opens) and leave creating, appending and sorting as they
// are.
class ForwardingEngine : public tables::Engine
{
  public:
    explicit ForwardingEngine(tables::Engine& e) : e_(e) {}
    std::unique_ptr<tables::Db> open(const QString& p, tables::Share sh, bool ro) override
    {
        return e_.open(p, sh, ro);
    }
    bool create(const QString& p, const tables::Structure& st, bool a) override
    {
        return e_.create(p, st, a);
    }
    bool createNew(const QString& p, const tables::Structure& st, bool a) override
    {
        return e_.createNew(p, st, a);
    }
    using tables::Engine::appendFrom; // the overloads on an open table go through the file name
    using tables::Engine::sortTo;
    long long appendFrom(tables::Db& d, const QString& p, const QStringList& selbst) override
    {
        return e_.appendFrom(d, p, selbst);
    }
    bool sortTo(const QString& a, const QString& b, const QStringList& f) override
    {
        return e_.sortTo(a, b, f);
    }
    QString lastError() const override { return e_.lastError(); }

  protected:
    tables::Engine& inner() { return e_; }

  private:
    tables::Engine& e_;
};

} // namespace testsupport
