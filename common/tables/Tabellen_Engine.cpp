#include "common/tables/Tabellen_Engine.h"

#include "common/foundation/RunContext.h"
#include "common/tables/RunTables.h"

#include <QFile>

namespace tables
{

// A new xBase engine of `context`, reading its table driver and open options at every open and
// creation (Tabellen_Engine_XBase.cpp).
std::unique_ptr<Engine> makeEngine(const edk::RunContext& context);

namespace
{
// The name of the field at `pos`; an empty name (no such field) for a position outside.
QString nameAt(const Db& db, int pos)
{
    const Structure s = db.structure();
    return pos >= 0 && pos < int(s.size()) ? s[size_t(pos)].name : QString();
}
} // namespace

int Db::fieldPos(const QString& field) const
{
    const Structure s = structure();
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}
QString Db::strAt(int pos)
{
    return str(nameAt(*this, pos));
}
void Db::appendStrAt(int pos, QString& out)
{
    out += strAt(pos);
}
bool Db::logAt(int pos)
{
    return log(nameAt(*this, pos));
}
double Db::numAt(int pos)
{
    return num(nameAt(*this, pos));
}
QDate Db::dateAt(int pos)
{
    return date(nameAt(*this, pos));
}
bool Db::createIndexes(std::vector<IndexJob>& jobs, const std::function<void(size_t)>& starting,
                       const std::function<void(uint32_t)>& progress)
{
    bool all = true;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (starting)
            starting(i);
        jobs[i].built = jobs[i].order.isEmpty()
                            ? createIndex(jobs[i].path, jobs[i].keyExpr, progress)
                            : createIndexAs(jobs[i].path, jobs[i].order, jobs[i].keyExpr, progress);
        jobs[i].error = jobs[i].built ? QString() : lastError();
        jobs[i].deniedFile.clear();
        all = all && jobs[i].built;
    }
    return all;
}

bool Engine::removeIndexFile(const QString& path)
{
    return QFile::remove(path);
}

} // namespace tables

namespace edk
{

// Defined beside the engine: the run context itself knows no table layer.
tables::Engine& RunContext::engine() const
{
    if (engine_)
        return *engine_;
    if (!ownEngine_)
        ownEngine_ = Owned<tables::Engine>(tables::makeEngine(*this).release(),
                                           [](tables::Engine* e) { delete e; });
    return *ownEngine_;
}

tables::RunTables& RunContext::runTables() const
{
    if (!runTables_)
        runTables_ =
            Owned<tables::RunTables>(new tables::RunTables, [](tables::RunTables* t) { delete t; });
    return *runTables_;
}

} // namespace edk
