#include "examdesk/startup/Composition.h"

#include "examdesk/startup/CandidateServices.h"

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

} // namespace edk::startup
