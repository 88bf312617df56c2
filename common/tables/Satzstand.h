// What a window loaded of one record, kept to be compared under the record lock before the
// window writes: another workstation may have saved the same record meanwhile, and a save that
// wrote the window's older state over it would lose that work without a word.
//
// Use: take the stand when the record is loaded; at the save lock the record (the lock re-reads
// it), refuse when `unveraendert` is false, write, and take the stand again before the unlock.
#pragma once

#include "common/tables/Tabellen_Engine.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace tables
{

class Satzstand
{
  public:
    Satzstand() = default;
    // The record number, the deleted mark and the stored texts of `felder` of the current record
    // of `db` (fields the table lacks read as empty).
    Satzstand(Db& db, QStringList felder);

    // True when `db` stands on the record taken, it is not marked as deleted and every field
    // holds the text taken. An empty stand (nothing loaded) never matches.
    [[nodiscard]] bool unveraendert(Db& db) const;

    // The record number taken; 0 for an empty stand.
    uint32_t recno() const { return recno_; }

    // The same fields again from the current record of `db` (after a write under the lock).
    void erneuern(Db& db);

  private:
    uint32_t recno_ = 0;
    bool geloescht_ = false;
    QStringList felder_;
    QStringList werte_;
};

} // namespace tables
