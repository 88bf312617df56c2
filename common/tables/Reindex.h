// Re-index of the candidate and examiner tables and the start-up check of their index files.
//
// Each order lives in an index file of its own in the data path, named after the order, with the
// extension of the default driver (".CDX" or ".NTX"). A run opens a table exclusively before it
// deletes or builds any of its index files; a table that cannot be opened exclusively keeps its
// files untouched.
#pragma once

#include "common/foundation/RunContext.h"
#include <QString>
#include <vector>

class QWidget;

namespace tables
{

struct IndexOrder {
    QString order; // = file name without extension
    QString table;
    QString keyExpr; // handed to the engine as written
    bool startupTest;
};
const std::vector<IndexOrder>& indexOrders();

// lAsk: ask first and confirm the end; table: "PRUEFUNG", "PRUEFER" or empty for both; index:
// one order name or empty for all; chains: run the record-chain repair after the candidate
// table. False when the user declined or an index file could not be built.
bool REINDEX(edk::RunContext& context, QWidget* owner, bool lAsk = true, const QString& table = {},
             const QString& index = {}, bool chains = true);
// Builds every index file tested at start-up that is missing, and every index file left by a
// writer that ended in the middle of a change. False when a build failed.
bool INDEX_PRUEF(edk::RunContext& context, QWidget* owner);

} // namespace tables
