// The current record of an open table as grading's read-only Satz (field texts as stored).
#pragma once

#include "common/grading/Tabellenzugang.h"
#include "common/tables/Tabellen_Engine.h"

namespace edk
{

class DbSatz : public Satz
{
  public:
    explicit DbSatz(tables::Db& db) : db_(db) {}
    QString text(const QString& field) const override { return db_.str(field); }
    bool hasField(const QString& field) const override { return db_.hasField(field); }

  private:
    tables::Db& db_;
};

} // namespace edk
