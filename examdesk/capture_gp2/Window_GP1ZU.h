// GP1ZU_WND: the small modal dialog that takes the Teil-1 result by hand for a Teil-2 candidate
// without Teil-1 points. "Speichern" is enabled only for a number from 0 to WichtungT1; it writes
// through a table object of its own, opened for the record the Teil-2 window loaded (`geladen`,
// compared under the lock and taken again after the write), so that it never disturbs the table
// the Teil-2 load holds open.
#pragma once

#include "common/tables/Satzstand.h"

#include <QDialog>
#include <memory>

namespace edk
{
class RunContext;
}

namespace Ui
{
class GP1ZU_WND;
}

namespace edk::gp2
{

class GP1ZU_WND : public QDialog
{
    Q_OBJECT
  public:
    GP1ZU_WND(RunContext& context, QWidget* owner, tables::Satzstand& geladen);
    ~GP1ZU_WND() override;

    void EDITCHANGE();
    // Stores the value and closes; nothing is written when the table, the right or the lock
    // is refused or the record changed elsewhere (the dialog closes all the same).
    void PSHSAVE();
    // "Abbrechen", Esc and the close box: a typed value is dropped only after a question.
    void PSHCANCEL();
    void reject() override;

  private:
    RunContext& context_;
    std::unique_ptr<Ui::GP1ZU_WND> ui_;
    tables::Satzstand& geladen_;
};

} // namespace edk::gp2
