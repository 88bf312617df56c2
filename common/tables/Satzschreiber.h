// Field writes into the current, locked record of a table: each write remembers what the field
// held before, so that a save whose write or flush fails puts the record back as it was. A
// failed save stores nothing, not half of its input.
#pragma once

#include "common/tables/Tabellen_Engine.h"

#include <QDate>
#include <QString>
#include <vector>

namespace tables
{

class Satzschreiber
{
  public:
    explicit Satzschreiber(Db& db) : db_(db) {}

    // After the first failure no further field is written.
    void text(const QString& field, const QString& value);
    void logisch(const QString& field, bool value);
    void zahl(const QString& field, double value);
    void datum(const QString& field, const QDate& value);
    bool ok() const { return ok_; }

    // Flushes the record. When a write or the flush failed, the old values are written back
    // and false is returned: nothing of the save is stored.
    [[nodiscard]] bool abschliessen();

  private:
    struct Alt {
        QString feld;
        char typ; // 'C', 'L', 'N' or 'D'
        QString text;
        bool wert = false;
        double zahl = 0;
        QDate datum{};
    };
    // Keeps the old value of a field about to be written; false after a failure.
    bool merke(Alt alt);
    Db& db_;
    std::vector<Alt> alt_;
    bool ok_ = true;
};

} // namespace tables
