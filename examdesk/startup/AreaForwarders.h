// What an area declares it needs of an area that depends on it, forwarded to that area's
// services. The candidate windows open the database tools and the interface chooser, and the
// group configuration the structure viewer and the trade-area window, while the tools, the
// exchange and the administration include the candidates' or the groups' Services.h; the
// interfaces declared by the candidates and groups areas keep the area graph free of cycles, and
// this one object closes the loop at run time.
#pragma once

#include "examdesk/candidates/Pruefling_Schnittstellen.h"
#include "examdesk/groups/Window_KONFIG.h"

namespace edk::startup
{

class Composition;

class AreaForwarders final : public candidates::ToolWindows,
                             public candidates::InterfaceChooser,
                             public groups::TableStructureViewer,
                             public groups::TradeAreaWindow
{
  public:
    explicit AreaForwarders(Composition& composition) : composition_(composition) {}

    // candidates -> tools
    void openDatabaseTools(QWidget* owner) override;
    void openPersonnelNumbers(QWidget* owner, uint32_t recordNumber) override;
    // candidates -> escape_odav
    void openInterfaceChooser(QWidget* owner) override;
    // groups -> tools
    void showFileStructure(QWidget* owner, const QString& file) override;
    // groups -> admin
    void openTradeAreas(QWidget* owner, const QString& code) override;

  private:
    Composition& composition_;
};

} // namespace edk::startup
