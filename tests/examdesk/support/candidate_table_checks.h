// The candidate table as the power-cut sweeps of the runs that write the data path (a restore,
// the whole-file import, the move-out) look at it after the next start: its index files, a save
// as the candidate window saves, and whether a saved record is found by its key.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Zugriff.h"

#include <QFileInfo>
#include <QStringList>

#include <functional>
#include <string>

namespace kandidatentest
{

// The candidate table's index files that stand in the data path `dp` (those the candidate window
// opens to save).
inline QStringList kandidatenIndexe(const QString& dp)
{
    QStringList out;
    for (const char* name : {"INAVNR", "INNAME", "INNR", "INNRG2", "INTIND", "INPERSNR"})
        if (QFileInfo::exists(dp + name + ".CDX"))
            out << dp + name + ".CDX";
    return out;
}

// A save as the candidate window saves: the candidate table of `dp` with every index file of the
// data path, a new record filled by `fill`. True when the record was saved.
inline bool speichern(edk::RunContext& context, const QString& dp,
                      const std::function<bool(tables::Db&)>& fill)
{
    bool ok = tables::OPENDB(context, "PRUEFUNG");
    tables::Db* db = context.runTables().SERVER_PRUEFUNG.get();
    for (const QString& f : kandidatenIndexe(dp))
        ok = ok && db->attachIndex(f) > 0;
    ok = ok && tables::ADD_REC(context, nullptr, db, fill);
    tables::DATABASECLOSE(context);
    return ok;
}

// What is wrong with the candidate table of `dp` after a start ("" when nothing): an index file
// of `indexe` that disagrees with the table, or, with `gespeichert`, the record saved under the
// AVNR `avnr` not found by its key in the INAVNR index.
inline std::string indexFehler(edk::RunContext& context, const QString& dp,
                               const QStringList& indexe, bool gespeichert, const QString& avnr)
{
    const QStringList falsch = context.engine().indexesDisagreeing(dp + "PRUEFUNG.DBF", indexe);
    if (!falsch.isEmpty())
        return "index files disagree with the table: " + falsch.join(",").toStdString();
    if (!gespeichert)
        return {};
    auto t = context.engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
    const int order = t && t->isOpen() ? t->attachIndex(dp + "INAVNR.CDX") : 0;
    const bool gefunden = order > 0 && t->setOrder(order) && (t->seek(avnr), !t->eof());
    if (t)
        t->closeUnchanged();
    return gefunden ? std::string() : "the saved record is not found by its key";
}

} // namespace kandidatentest
