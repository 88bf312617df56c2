// DAT_WND "Datei-Struktur-Info": the modal window that shows the structure of one DBF file
// (path, ANSI or OEM mark, driver, counts and the field list). It writes nothing and changes no
// process-wide setting. "Drucken" has no action.
#pragma once

#include "examdesk/tools/Datei_Info.h"

#include <QDialog>
#include <memory>

namespace edk
{
class RunContext;
}

namespace Ui
{
class DAT_WND;
}

namespace edk::tools
{

class DAT_WND : public QDialog
{
    Q_OBJECT
  public:
    DAT_WND(RunContext& context, QWidget* owner);
    ~DAT_WND() override;

    // Fills the window from the file `path`. Always true.
    bool SETUP(const QString& path);
    void PSHCANCEL();
    // Replaces the list rows (an empty list changes nothing).
    void FILLLISTVIEW(const std::vector<QStringList>& rows);
    // CHK1: scrolls to the last row (checked) or the first one; the selection stays.
    void scrollToChosenEnd();

    const DateiInfo& info() const { return info_; }

  protected:
    void reject() override;

  private:
    void CREATELISTVIEW();
    RunContext& context_;
    std::unique_ptr<Ui::DAT_WND> ui_;
    DateiInfo info_;
};

// Opens DAT_WND modally for `path` with `owner` as owner.
void dateiInfoZeigen(RunContext& context, QWidget* owner, const QString& path);

} // namespace edk::tools
