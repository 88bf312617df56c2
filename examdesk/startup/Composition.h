// The program as the composition root builds it: the run context and one service object per
// feature area, each implementing what its area offers the others (the area's Services.h). The
// constructor builds them all, in the order of the area graph (an area's services after those of
// the areas it uses), before any window opens. Where an area needs a window of an area that
// depends on it (the candidate window opens the interface chooser, whose imports open the
// candidate's repeat dialog), it declares the interface itself and the forwarders
// (AreaForwarders.h) hand the call on to the other area's services.
//
// Only examdesk/startup/ knows this type; windows get the context and the services they use
// handed in by the command table or by the service that opens them.
#pragma once

#include "common/foundation/RunContext.h"

#include <memory>

namespace edk::candidates
{
class Services;
}
namespace edk::admin
{
class Services;
}
namespace edk::gp
{
class Services;
}
namespace edk::escape
{
class Services;
}
namespace edk::groups
{
class Services;
}
namespace edk::imports
{
class Services;
}
namespace edk::printing
{
class Services;
}
namespace edk::tools
{
class Services;
}
namespace edk::xhw
{
class Services;
}

namespace edk::startup
{

class AreaForwarders;
class CandidateServices;
class AdminServices;
class CaptureServices;
class EscapeServices;
class GroupServices;
class ImportServices;
class PrintingServices;
class ToolServices;
class XhwServices;

class Composition
{
  public:
    explicit Composition(RunContext& context);
    ~Composition();
    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;

    RunContext& context() const { return context_; }

    // What each area offers the others, as this program provides it.
    candidates::Services& candidates();
    admin::Services& admin();
    gp::Services& capture();
    escape::Services& escape();
    groups::Services& groups();
    imports::Services& imports();
    printing::Services& printing();
    tools::Services& tools();
    xhw::Services& xhandwerk();
    // What the candidates and groups areas declare they need of the areas that depend on them.
    AreaForwarders& forwarders() { return *forwarders_; }

  private:
    RunContext& context_;
    std::unique_ptr<AreaForwarders> forwarders_;
    std::unique_ptr<CandidateServices> candidates_;
    std::unique_ptr<AdminServices> admin_;
    std::unique_ptr<CaptureServices> capture_;
    std::unique_ptr<EscapeServices> escape_;
    std::unique_ptr<GroupServices> groups_;
    std::unique_ptr<ImportServices> imports_;
    std::unique_ptr<PrintingServices> printing_;
    std::unique_ptr<ToolServices> tools_;
    std::unique_ptr<XhwServices> xhandwerk_;
};

} // namespace edk::startup
