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

    // --- for groups ---
    // The trade-area window (KONFIGBERUF) with the trade area `code` chosen, modal.
    virtual void openTradeAreas(QWidget* owner, const QString& code) = 0;

  protected:
    Services() = default;
    Services(const Services&) = default;
    Services& operator=(const Services&) = default;
};

} // namespace edk::admin
