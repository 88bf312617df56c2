// The writes of a capture save into the current, locked record of PRUEFUNG: each field write
// remembers what the field held before, so that a save whose write or flush fails puts the
// record back as it was. A failed save stores nothing, not half of the input.
#pragma once

#include "common/tables/Tabellen_Engine.h"

#include <QString>
#include <vector>

class QWidget;

namespace edk::gp1
{

class Satzschreiber
{
  public:
    explicit Satzschreiber(tables::Db& db) : db_(db) {}

    // After the first failure no further field is written.
    void text(const QString& field, const QString& value);
    void logisch(const QString& field, bool value);
    bool ok() const { return ok_; }

    // Flushes the record. When a write or the flush failed, the old values are written back
    // and false is returned: nothing of the save is stored.
    bool abschliessen();

  private:
    struct Alt {
        QString feld;
        bool logisch;
        QString text;
        bool wert;
    };
    tables::Db& db_;
    std::vector<Alt> alt_;
    bool ok_ = true;
};

// The box after a save whose write failed: what was not stored, and that the input stays.
void nichtGespeichertMelden(QWidget* owner, const QString& was, const QString& ursache);

} // namespace edk::gp1
