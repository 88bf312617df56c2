// An engine for the tests of runs that write through an exclusive open: every exclusive open
// closes its table and then reports that what waited for the close could not be written.
#pragma once

#include "common/tables/Tabellen_Engine.h"
#include "support/forwarding_db.h"
#include "support/run_context.h"

#include <memory>

namespace candtest
{

class SchliessFehlerDb final : public testsupport::ForwardingDb
{
  public:
    using ForwardingDb::ForwardingDb;
    QString lastError() const override { return QStringLiteral("Schließen (Test)"); }

  protected:
    bool doClose() override
    {
        const bool offen = inner().isOpen();
        return inner().close() && !offen;
    }
};

class SchliessFehlerEngine final : public testsupport::ForwardingEngine
{
  public:
    // Stands in for the test context's engine while it lives.
    SchliessFehlerEngine() : ForwardingEngine(testsupport::context().engine())
    {
        testsupport::context().setEngine(this);
    }
    ~SchliessFehlerEngine() override { testsupport::context().setEngine(nullptr); }
    SchliessFehlerEngine(const SchliessFehlerEngine&) = delete;
    SchliessFehlerEngine& operator=(const SchliessFehlerEngine&) = delete;
    std::unique_ptr<tables::Db> open(const QString& p, tables::Share sh, bool ro) override
    {
        auto d = inner().open(p, sh, ro);
        if (!d || sh != tables::Share::Exclusive)
            return d;
        return std::make_unique<SchliessFehlerDb>(std::move(d));
    }
    using ForwardingEngine::appendFrom;
    // The real engine appends into its own table: the one behind the wrapper.
    long long appendFrom(tables::Db& d, const QString& p, const QStringList& selbst) override
    {
        auto* f = dynamic_cast<testsupport::ForwardingDb*>(&d);
        return inner().appendFrom(f ? f->inner() : d, p, selbst);
    }
};

} // namespace candtest
