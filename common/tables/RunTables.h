// What one run holds of its tables: the slots of the main tables, the trade-area lists read from
// the trade-area table, and how the run opens tables. The run context owns one
// (RunContext::runTables, made on first use), so two contexts in one process never share an
// open table, a list or an open option, and all of it goes with the context.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Engine.h"

#include "platform/xbase/table.h"

#include <QStringList>
#include <memory>

namespace tables
{

struct RunTables {
    // The main-table slots; each keeps the object of the most recent successful OPENDB.
    std::unique_ptr<Db> SERVER_PRUEFUNG;
    std::unique_ptr<Db> SERVER_PRUEFER;
    std::unique_ptr<Db> SERVER_BERUFE;
    std::unique_ptr<Db> SERVER_PARAM;
    std::unique_ptr<Db> SERVER_WICHTUNG; // the weighting table opened last
    std::unique_ptr<Db> SERVER_PHPRTEIL; // the chamber software's participants (its import)
    std::unique_ptr<Db> SERVER_VORLAGEN; // certdesk's template table

    // Trade-area names by code (position i = code i + 1) and folder names "<code>_<short name>"
    // (HOLEBERUFE fills both).
    QStringList BERUFSLISTE;
    QStringList BERUFSORDNER;

    // Records marked as deleted are hidden from the run's opens (examdesk switches it on once
    // its main window stands).
    bool hideDeleted = false;
};

// The options of an open in `context`: the lock scheme of its table driver (FoxPro's for
// DBFCDX, Clipper's for DBFNTX), its switch for records marked as deleted, the ANSI code
// page for tables without a code-page mark, and for the table file `table` the index files its
// definition opens (definedIndexFiles).
xbase::OpenOptions openOptions(const edk::RunContext& context, const QString& table = {});

} // namespace tables
