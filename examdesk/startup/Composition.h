// The program as the composition root builds it: the run context and one service object per
// feature area, each implementing what its area offers the others (the area's Services.h). The
// service objects are built on first use and keep a reference to the whole composition, so that
// an area's services can reach another area's (the candidate window opens the interface chooser,
// whose imports open the candidate's repeat dialog) without an order of construction.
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

namespace edk::startup
{

class CandidateServices;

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

  private:
    RunContext& context_;
    std::unique_ptr<CandidateServices> candidates_;
};

} // namespace edk::startup
