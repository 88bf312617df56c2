#include "examdesk/startup/Composition.h"

#include "examdesk/startup/AdminServices.h"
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

Composition::Composition(RunContext& context) : context_(context) {}

Composition::~Composition() = default;

candidates::Services& Composition::candidates()
{
    if (!candidates_)
        candidates_ = std::make_unique<CandidateServices>(*this);
    return *candidates_;
}

admin::Services& Composition::admin()
{
    if (!admin_)
        admin_ = std::make_unique<AdminServices>(*this);
    return *admin_;
}

gp::Services& Composition::capture()
{
    if (!capture_)
        capture_ = std::make_unique<CaptureServices>(*this);
    return *capture_;
}

escape::Services& Composition::escape()
{
    if (!escape_)
        escape_ = std::make_unique<EscapeServices>(*this);
    return *escape_;
}

groups::Services& Composition::groups()
{
    if (!groups_)
        groups_ = std::make_unique<GroupServices>(*this);
    return *groups_;
}

imports::Services& Composition::imports()
{
    if (!imports_)
        imports_ = std::make_unique<ImportServices>(*this);
    return *imports_;
}

printing::Services& Composition::printing()
{
    if (!printing_)
        printing_ = std::make_unique<PrintingServices>(*this);
    return *printing_;
}

tools::Services& Composition::tools()
{
    if (!tools_)
        tools_ = std::make_unique<ToolServices>(*this);
    return *tools_;
}

xhw::Services& Composition::xhandwerk()
{
    if (!xhandwerk_)
        xhandwerk_ = std::make_unique<XhwServices>(*this);
    return *xhandwerk_;
}

} // namespace edk::startup
