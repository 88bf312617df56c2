// What the administration (backup, restore, data path, trade areas, reorganisation) area offers the
// others, as the program provides it.
#pragma once

#include "examdesk/admin/Services.h"
#include "examdesk/admin/Window_KONFIGBERUF.h"

namespace edk::startup
{

class Composition;

class AdminServices final : public admin::Services
{
  public:
    explicit AdminServices(Composition& composition) : composition_(composition) {}

    void runBackup(QWidget* owner, const QString& rights) override;
    void openRestore(QWidget* owner, bool exceptPeriod) override;
    void openTradeAreas(QWidget* owner, const QString& code) override;

  private:
    Composition& composition_;
};

} // namespace edk::startup
