/*
 * Builds one service object per area, owns it, and hands it out as a reference to that area's
 * Services type. Each object receives the composition itself, so a service can ask for its
 * neighbours when it is called. While the constructor runs, the pointers of areas not yet built
 * are still null, so a service constructor must not call an accessor for a later area.
 */
#include "examdesk/startup/Composition.h"

#include "examdesk/startup/AdminServices.h"
#include "examdesk/startup/AreaForwarders.h"
#include "examdesk/startup/CandidateServices.h"
#include "examdesk/startup/CaptureServices.h"
#include "examdesk/startup/EscapeServices.h"
#include "examdesk/startup/GroupServices.h"
#include "examdesk/startup/ImportServices.h"
#include "examdesk/startup/PrintingServices.h"
#include "examdesk/startup/ToolServices.h"
#include "examdesk/startup/XhwServices.h"

namespace edk::startup
{

Composition::Composition(RunContext& context)
    : context_(context), forwarders_(std::make_unique<AreaForwarders>(*this))
{
    // The order of the area graph: groups and printing use no other area; the candidates use
    // the groups (and, through the forwarders, tools and exchange); the rest use those.
    groups_ = std::make_unique<GroupServices>(*this);
    printing_ = std::make_unique<PrintingServices>(*this);
    candidates_ = std::make_unique<CandidateServices>(*this);
    capture_ = std::make_unique<CaptureServices>(*this);
    imports_ = std::make_unique<ImportServices>(*this);
    escape_ = std::make_unique<EscapeServices>(*this);
    xhandwerk_ = std::make_unique<XhwServices>(*this);
    tools_ = std::make_unique<ToolServices>(*this);
    admin_ = std::make_unique<AdminServices>(*this);
}

// Defaulted here, where the service types are complete, because unique_ptr needs that to delete
// them. Members go in reverse order of their declaration in the header, not of construction.
Composition::~Composition() = default;

candidates::Services& Composition::candidates()
{
    return *candidates_;
}
admin::Services& Composition::admin()
{
    return *admin_;
}
gp::Services& Composition::capture()
{
    return *capture_;
}
escape::Services& Composition::escape()
{
    return *escape_;
}
groups::Services& Composition::groups()
{
    return *groups_;
}
imports::Services& Composition::imports()
{
    return *imports_;
}
printing::Services& Composition::printing()
{
    return *printing_;
}
tools::Services& Composition::tools()
{
    return *tools_;
}
xhw::Services& Composition::xhandwerk()
{
    return *xhandwerk_;
}

} // namespace edk::startup
