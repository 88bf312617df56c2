// The candidate record and result matrix the value lists are built from: the current record of
// an open table read through the grading's record interface, and the candidate's result matrix
// for a part and the period of the weighting table.
#pragma once

#include "common/grading/Matrix.h"
#include "common/grading/Tabellenzugang.h"
#include "common/tables/Tabellen_Engine.h"

class QWidget;

namespace edk::certdesk
{

// The current record of `db` (not owned): character fields as stored, dates "dd.mm.yyyy",
// logical fields "T"/"F", empty for a missing field.
class Kandidatensatz : public Satz
{
  public:
    explicit Kandidatensatz(tables::Db& db);
    QString text(const QString& field) const override;
    bool hasField(const QString& field) const override;

  private:
    tables::Db& db_;
    tables::Structure struktur_;
};

// AUSGABEMATRIX of the candidate for certdesk: the period's weighting table of the installation's
// trade area, zero shown as an empty text. Empty when the group definition is missing (the user
// has been told).
Ergebnismatrix kandidatenMatrix(edk::RunContext& context, QWidget* owner, const Satz& satz,
                                bool teil2, const QString& zeitraum);

} // namespace edk::certdesk
