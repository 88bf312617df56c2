// Re-index of the candidate and examiner tables and the start-up check of their index files.
//
// Each order lives in an index file of its own in the data path, named after the order, with the
// extension of the default driver (".CDX" or ".NTX"). A run opens a table exclusively before it
// touches any of its index files; a table that cannot be opened exclusively keeps its files
// untouched. Before a pack that renumbers the records every file the run builds is marked as in
// the middle of a change (so that a run cut off after the pack leaves files that every open
// refuses, never files that disagree unmarked). The engine builds each file in the place of the
// old one (xbase::Index::replaceMany): beside it and renamed over it, or, where this user may not
// rename over the file (a data folder with the sticky bit and a file of another owner), in place
// under the mark; a run cut off at any point leaves the old file, the whole new one, or a file
// that the start's index check rebuilds. A pack that this user may not run there is not begun;
// its box names the file, its owner and who may run it, as every failure box names its reason.
// Only the program's own index files are touched (its orders and the imports' INPERSNR); other
// programs' index files in the data path stay.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Engine.h"

#include <QString>
#include <memory>
#include <string>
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
// The imports' own index file of the candidates (INPERSNR, key PERSNR): none of the orders above
// (the re-index removes it, the imports build it again when missing), yet one of the program's.
const IndexOrder& persnrOrder();
// The index files (bare names, with either driver's extension) that the definition of the table
// file `table` opens beyond those of its own stem: its orders and, for the candidates, the
// imports' INPERSNR. The files a swap record beside the table may name besides its own.
std::vector<std::string> definedIndexFiles(const QString& table);

// lAsk: ask first and confirm the end; table: "PRUEFUNG", "PRUEFER" or empty for both; index:
// one order name or empty for all (a pack that removes records renumbers them, and then every
// file of the table is built); chains: run the record-chain check after the candidate table.
// The chain check writes nothing unasked, whoever calls: what its repair would change is listed
// in one question ("Nein" by default) and written only on "Ja"; its report (shown, and handed
// to `chainReport` for the caller's protocol) says what was written or would have been.
// False when the user declined, a selected table could not be had alone or an index file could
// not be built.
bool REINDEX(edk::RunContext& context, QWidget* owner, bool lAsk = true, const QString& table = {},
             const QString& index = {}, bool chains = true, QString* chainReport = nullptr);
// REINDEX without question of all index files of the one table `table` whose file `held`, an
// open of the caller, holds alone already: the files are built through that open, which the run
// closes, so that no other workstation opens the table between the caller's hold and its built
// index files. With a null `held` the run opens the table itself, as REINDEX does.
bool REINDEX(edk::RunContext& context, QWidget* owner, std::unique_ptr<Db> held,
             const QString& table, bool chains = true, QString* chainReport = nullptr);
// The start's index check: a table with any index file missing (INTIND included), left in the
// middle of a change, left by a cut-off build or disagreeing with its records gets every index
// file built anew in one run (one pack, one pass, one chain check that asks before it writes,
// as the re-index's does). False, after one box that
// names the files, the reason and what to do, when that could not be done.
bool INDEX_PRUEF(edk::RunContext& context, QWidget* owner);

} // namespace tables
