// An engine whose tables cannot read: one index file (the first attached whose name matches a
// pattern, such as "INAVNR.CDX" or a run's own "INPERSNR_..." file), or one record of a table
// (whose file name matches). It fails as the engine fails, and leaves the table where the engine
// leaves it:
// - Fault::Seek: every seek and step through that order fails with a read error that names the
//   file (a damaged page, a failed read over the network); the table stays where it stood, as
//   it does when the engine cannot take the order's lock or read its entries.
// - Fault::Step: the seeks find, but every step from one record to the next through that order
//   fails: the table stays on the record it stood on (a walk that ignores the step's answer
//   turns on it for ever).
// - Fault::Read: the read of the record `satz` (0: of any record) of the table fails, wherever
//   a move lands on it (go, seek, step): the table stands at its end, as after the engine's
//   failed read.
// Each fails once (the first such call only; the ones after it read) or for good. Every other
// call, the appends and writes that keep the files current included, goes on through the real
// engine. A test proves with it that a lookup or walk that could not look is never taken for
// "not there" and never loops.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Engine.h"
#include "support/forwarding_db.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace testsupport
{

struct Fault {
    enum Kind { Seek, Step, Read } kind = Seek;
    enum Span { Once, ForGood } span = ForGood;
    uint32_t satz = 0; // Read: the record whose read fails; 0: every record
};

class SeekFaultDb final : public ForwardingDb
{
  public:
    // `table`: the table's own file matched the pattern (a Read fault applies to it).
    SeekFaultDb(std::unique_ptr<tables::Db> d, const QRegularExpression& name, const Fault& fault,
                std::shared_ptr<bool> fired, std::shared_ptr<int> failures, bool table)
        : ForwardingDb(std::move(d)), name_(name), fault_(fault), fired_(std::move(fired)),
          failures_(std::move(failures)), table_(table)
    {
    }
    static constexpr int kBound = 20000;
    int attachIndex(const QString& p) override
    {
        const int order = inner().attachIndex(p);
        if (fault_.kind != Fault::Read && order > 0 && broken_ == 0 &&
            name_.match(QFileInfo(p).fileName()).hasMatch()) {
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
        const bool ok = inner().goTo(r);
        return landed(ok);
    }
    bool seek(const QString& k) override
    {
        error_.clear();
        if (fault_.kind == Fault::Seek && inOrder() && fires())
            return fail(); // stays where it stood
        return landed(inner().seek(k));
    }
    bool skip() override
    {
        error_.clear();
        if (fault_.kind != Fault::Read && inOrder() && fires())
            return fail(); // stays where it stood
        return landed(inner().skip());
    }
    bool lockRecord() override
    {
        error_.clear();
        return inner().lockRecord();
    }
    QString lastError() const override
    {
        return error_.isEmpty() ? ForwardingDb::lastError() : error_;
    }

  private:
    bool inOrder() const { return broken_ > 0 && order_ == broken_; }
    bool fires()
    {
        if (fault_.span == Fault::ForGood) {
            // The bound of a test that meets a run which turns on a failed step or read: no
            // run that stops on a failure asks that often.
            if (++*failures_ > kBound) {
                std::fprintf(stderr, "A run keeps reading on after %d failed reads: it loops.\n",
                             kBound);
                std::abort();
            }
            return true;
        }
        if (*fired_)
            return false;
        *fired_ = true;
        return true;
    }
    // After a move: a move that lands on the damaged record reads nothing, and the table stands
    // at its end.
    bool landed(bool ok)
    {
        if (fault_.kind != Fault::Read || !table_ || inner().eof() ||
            (fault_.satz != 0 && inner().recno() != fault_.satz) || !fires())
            return ok;
        const uint32_t satz = inner().recno();
        (void)inner().goTo(inner().recordCount() + 1);
        error_ = QStringLiteral("Der Datensatz ") + QString::number(satz) +
                 QStringLiteral(" der Tabelle ") + inner().path() +
                 QStringLiteral(" kann nicht gelesen werden (Test).");
        return false;
    }
    bool fail()
    {
        error_ = QStringLiteral("Die Indexdatei ") + file_ +
                 QStringLiteral(" kann nicht gelesen werden (Test).");
        return false;
    }
    QRegularExpression name_;
    Fault fault_;
    std::shared_ptr<bool> fired_;
    std::shared_ptr<int> failures_;
    bool table_ = false;
    QString file_;
    int broken_ = 0, order_ = 0;
    QString error_;
};

// Stands in for the engine of `context` while it lives; the tables it opens cannot read the index
// file whose name matches `name` (the whole name, upper case as the program writes it), or for a
// Read fault the record of the tables whose file name matches it.
class SeekFaultEngine final : public ForwardingEngine
{
  public:
    SeekFaultEngine(edk::RunContext& context, const QString& name, const Fault& fault = {})
        : ForwardingEngine(context.engine()), context_(context),
          name_(QRegularExpression::anchoredPattern(name)), fault_(fault)
    {
        context_.setEngine(this);
    }
    ~SeekFaultEngine() override { context_.setEngine(nullptr); }
    SeekFaultEngine(const SeekFaultEngine&) = delete;
    SeekFaultEngine& operator=(const SeekFaultEngine&) = delete;
    std::unique_ptr<tables::Db> open(const QString& p, tables::Share sh, bool ro) override
    {
        auto d = inner().open(p, sh, ro);
        if (!d)
            return nullptr;
        QString file = QFileInfo(p).fileName().toUpper();
        if (!file.endsWith(QLatin1String(".DBF")))
            file += QStringLiteral(".DBF");
        return std::make_unique<SeekFaultDb>(std::move(d), name_, fault_, fired_, failures_,
                                             name_.match(file).hasMatch());
    }
    // Whether the fault failed a call (a run that never took the step or read the record
    // meets no failure).
    bool failed() const { return *fired_ || *failures_ > 0; }

  private:
    edk::RunContext& context_;
    QRegularExpression name_;
    Fault fault_;
    std::shared_ptr<bool> fired_ = std::make_shared<bool>(false);
    std::shared_ptr<int> failures_ = std::make_shared<int>(0);
};

// The faults every walk and lookup that decides a write is tried with: a step through its order
// and a read of the record it needs, each failing once and for good. `satz`: the record whose
// read fails.
struct ReadFaultCase {
    const char* what;
    Fault fault;
};
inline std::vector<ReadFaultCase> readFaults(uint32_t satz)
{
    return {{"a step fails once", {Fault::Step, Fault::Once}},
            {"a step fails for good", {Fault::Step, Fault::ForGood}},
            {"a read fails once", {Fault::Read, Fault::Once, satz}},
            {"a read fails for good", {Fault::Read, Fault::ForGood, satz}}};
}
// Puts the engine of `context` under the fault `c`: a step fault through the index file named by
// `index`, a read fault on the table named by `table` (whole names, as patterns).
inline void underFault(std::optional<SeekFaultEngine>& engine, edk::RunContext& context,
                       const ReadFaultCase& c, const QString& index,
                       const QString& table = QStringLiteral("PRUEFUNG\\.DBF"))
{
    engine.emplace(context, c.fault.kind == Fault::Read ? table : index, c.fault);
}

} // namespace testsupport
