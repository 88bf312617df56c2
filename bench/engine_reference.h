// The reference the import benchmarks print their figures against: the engine's exclusive bulk
// path over the same number of records, measured in the same run (times on a shared machine
// vary from run to run).
#pragma once

#include "bench/table_close.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace benchref
{

struct Bulk {
    double append = 0; // the records appended at once, the index files attached
    double index = 0;  // the index files built anew
};

// Writes `count` candidate-like records into the new table `path`; a failure ends the benchmark.
inline void candidateRows(edk::RunContext& context, const QString& path, int count, int first)
{
    if (!context.engine().create(path, tables::DBSTRUC_PRUEFUNG(), false))
        std::abort();
    auto db = context.engine().open(path, tables::Share::Exclusive);
    if (!db)
        std::abort();
    for (int i = 0; i < count; ++i)
        if (!db->appendBlank() || !db->putStr("AVNR", QString::number(first + i)) ||
            !db->putStr("NAME", QStringLiteral("Name %1").arg(i)) ||
            !db->putStr("PERSNR", QStringLiteral("C%1_000").arg(first + i)) ||
            !db->putStr("JAHR", "2024SO"))
            std::abort();
    benchclose::closeOrStop(*db);
}

// Copies the candidate table of `dataPath` with its index files to `folder`, appends the records
// of `source` to the copy at once (exclusive open, index files attached) and builds the copy's
// index files anew.
inline Bulk bulk(edk::RunContext& context, const QString& dataPath, const QString& folder,
                 const QString& source)
{
    Bulk r;
    QDir().mkpath(folder);
    const QString ext = tables::indexExtension(context);
    for (const char* f : {"PRUEFUNG.DBF", "PRUEFUNG.FPT", "PRUEFUNG.DBT"})
        QFile::copy(dataPath + f, folder + f);
    std::vector<tables::IndexOrder> orders;
    for (const tables::IndexOrder& o : tables::indexOrders())
        if (o.table == QLatin1String("PRUEFUNG")) {
            orders.push_back(o);
            QFile::copy(dataPath + o.order + ext, folder + o.order + ext);
        }
    auto db = context.engine().open(folder + "PRUEFUNG.DBF", tables::Share::Exclusive);
    if (!db) {
        std::fprintf(stderr, "reference: %s\n", qPrintable(context.engine().lastError()));
        std::abort();
    }
    for (const tables::IndexOrder& o : orders)
        db->attachIndex(folder + o.order + ext);
    QElapsedTimer t;
    t.start();
    if (context.engine().appendFrom(*db, source) < 0 || !db->flush())
        std::abort();
    r.append = double(t.nsecsElapsed()) / 1e9;
    t.restart();
    for (const tables::IndexOrder& o : orders)
        if (!db->createIndex(folder + o.order + ext, o.keyExpr, {}))
            std::abort();
    r.index = double(t.nsecsElapsed()) / 1e9;
    benchclose::closeOrStop(*db);
    return r;
}

} // namespace benchref
