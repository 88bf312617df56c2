// What the administration (backup, restore, data path, trade areas, reorganisation) area offers the
// other areas. The program's implementation lives with the composition root
// (examdesk/startup/AdminServices); tests hand in a stand-in.
#pragma once

#include <QString>

class QWidget;

namespace edk::admin
{

class Services
{
  public:
    virtual ~Services() = default;

    // SICH_WND, the backup, after the right check of `rights` (the closing main window offers
    // it too).
    virtual void runBackup(QWidget* owner, const QString& rights) = 0;
    // SICHIMPORT_WND, the restore of a backup; `exceptPeriod` preselects leaving one period out
    // (the rescue at start-up).
    virtual void openRestore(QWidget* owner, bool exceptPeriod) = 0;
    // KONFBERUF_WND for the trade area `code`, owned by the group configuration `owner`.
    virtual void openTradeAreas(QWidget* owner, const QString& code) = 0;

  protected:
    Services() = default;
    Services(const Services&) = default;
    Services& operator=(const Services&) = default;
};

} // namespace edk::admin
