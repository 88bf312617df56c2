// An engine whose tables cannot read one index file (the first attached whose name matches a
// pattern, such as "INAVNR.CDX" or a run's own "INPERSNR_..." file): every seek and step in its
// order fails with a read error that names it (as a damaged page or a failed read over the network
// does), while every other call, the appends and writes that keep the file current included, goes
// on through the real engine. A test proves with it that a lookup that could not look is never
// taken for "not there".
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Engine.h"
#include "support/forwarding_db.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <memory>

namespace testsupport
{

class SeekFaultDb final : public ForwardingDb
{
  public:
    SeekFaultDb(std::unique_ptr<tables::Db> d, const QRegularExpression& name)
        : ForwardingDb(std::move(d)), name_(name)
    {
    }
    int attachIndex(const QString& p) override
    {
        const int order = inner().attachIndex(p);
        if (order > 0 && broken_ == 0 && name_.match(QFileInfo(p).fileName()).hasMatch()) {
            broken_ = order;
            file_ = p;
        }
        return order;
    }
    bool setOrder(int o) override
    {
        error_.clear();
        order_ = o;
        return inner().setOrder(o);
    }
    bool goTo(uint32_t r) override
    {
        error_.clear();
        return inner().goTo(r);
    }
    bool seek(const QString& k) override
    {
        error_.clear();
        if (broken())
            return fail();
        return inner().seek(k);
    }
    bool skip() override
    {
        error_.clear();
        if (broken())
            return fail();
        return inner().skip();
    }
    // A failed read leaves the table at its end, as the engine does.
    bool eof() const override { return !error_.isEmpty() || ForwardingDb::eof(); }
    QString lastError() const override
    {
        return error_.isEmpty() ? ForwardingDb::lastError() : error_;
    }

  private:
    bool broken() const { return broken_ > 0 && order_ == broken_; }
    bool fail()
    {
        error_ = QStringLiteral("Die Indexdatei ") + file_ +
                 QStringLiteral(" kann nicht gelesen werden (Test).");
        return false;
    }
    QRegularExpression name_;
    QString file_;
    int broken_ = 0, order_ = 0;
    QString error_;
};

// Stands in for the engine of `context` while it lives; the tables it opens cannot read the index
// file whose name matches `name` (the whole name, upper case as the program writes it).
class SeekFaultEngine final : public ForwardingEngine
{
  public:
    SeekFaultEngine(edk::RunContext& context, const QString& name)
        : ForwardingEngine(context.engine()), context_(context),
          name_(QRegularExpression::anchoredPattern(name))
    {
        context_.setEngine(this);
    }
    ~SeekFaultEngine() override { context_.setEngine(nullptr); }
    SeekFaultEngine(const SeekFaultEngine&) = delete;
    SeekFaultEngine& operator=(const SeekFaultEngine&) = delete;
    std::unique_ptr<tables::Db> open(const QString& p, tables::Share sh, bool ro) override
    {
        auto d = inner().open(p, sh, ro);
        return d ? std::make_unique<SeekFaultDb>(std::move(d), name_) : nullptr;
    }

  private:
    edk::RunContext& context_;
    QRegularExpression name_;
};

} // namespace testsupport
