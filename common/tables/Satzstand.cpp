#include "common/tables/Satzstand.h"

#include <utility>

namespace tables
{

Satzstand::Satzstand(Db& db, QStringList felder) : felder_(std::move(felder))
{
    erneuern(db);
}

void Satzstand::erneuern(Db& db)
{
    recno_ = db.recno();
    geloescht_ = db.deleted();
    werte_.clear();
    for (const QString& f : felder_)
        werte_ << db.str(f);
}

bool Satzstand::unveraendert(Db& db) const
{
    if (recno_ == 0 || db.recno() != recno_ || db.deleted() || geloescht_)
        return false;
    for (qsizetype i = 0; i < felder_.size(); ++i)
        if (db.str(felder_[i]) != werte_[i])
            return false;
    return true;
}

} // namespace tables
