// The replacement of the DBF import's target table (PRUEFUNG or PRUEFER of the data path) by a
// complete new table: the new table is made under a temporary name ("<target>_IMP<process>"),
// filled by the run and then swapped in under the target's names, the old files keeping their
// data as ".BAK" copies beside it.
//
// Promises kept here:
// - the target is held exclusively from the check that nobody else uses it until the swap is
//   done (or the run gave up), so no other workstation can write into the table the swap sets
//   aside; a target that another program holds is refused with the usual box;
// - the new table is held while it is filled and until the swap record is written, so that a
//   refused open can always tell an import from a re-index;
// - a swap record names every rename of the swap, so that an import cut off between two of them
//   is undone by the next open of the table or the next start; a rename that fails puts back
//   what was moved;
// - the table's index files go aside with the old table and come back only with it: nobody finds
//   the new table with index files of the old records (the run's closing re-index, or the next
//   start, builds them for the new table);
// - the new table is held exclusively by the open that filled it from before the swap until the
//   run's closing re-index has built its index files through that open (uebergeben), so that no
//   other workstation opens it without its index files meanwhile (its boxes and questions
//   included);
// - temporary tables of imports that were cut off go with the next import, unless another import
//   still holds them.
#pragma once

#include <QString>
#include <memory>

class QWidget;

namespace edk
{
class RunContext;
}
namespace tables
{
class Db;
}

namespace edk::imports
{

class Zieltausch
{
  public:
    // `kandidaten`: the target is PRUEFUNG, else PRUEFER; `ziel` its file name for the boxes.
    Zieltausch(RunContext& context, QWidget* owner, bool kandidaten, const QString& ziel);
    ~Zieltausch();

    // Holds the target alone and makes the new, empty table under the temporary name; false
    // (the user told why) when the target is used by another program or the table cannot be
    // made.
    bool neuesZiel();
    // The temporary table's path without extension.
    QString temporaer() const;
    // Removes the temporary table with its memo and duplicate-check index files.
    void temporaerWeg() const;
    // Swaps the complete new table in; false (the target as it was, given free) when that fails.
    // `neu` is the new table, still open exclusively as it was filled: its open holds it through
    // the swap and, under the target's name, after it until freigeben() or uebergeben(), so that
    // another workstation's open is refused at every moment (and told of the import while the
    // swap record stands).
    bool tauschen(std::unique_ptr<tables::Db> neu);
    // Gives the target free for others (the run gave up).
    void freigeben();
    // The open that holds the target alone, for the run's closing re-index to build its index
    // files through; null when none holds it. The target is the caller's to give free then.
    std::unique_ptr<tables::Db> uebergeben();

  private:
    // The target's path without extension.
    QString basis() const;
    void liegengebliebeneWeg() const;

    RunContext& context_;
    QWidget* w;
    const bool kandidaten_;
    const QString ziel;
    std::unique_ptr<tables::Db> zielHalter;
};

} // namespace edk::imports
