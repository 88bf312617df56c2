// What the xHandwerk exchange area offers the others, as the program provides it.
#pragma once

#include "examdesk/xhandwerk/Services.h"

namespace edk::startup
{

class Composition;

class XhwServices final : public xhw::Services
{
  public:
    explicit XhwServices(Composition& composition) : composition_(composition) {}

  private:
    [[maybe_unused]] Composition& composition_;
};

} // namespace edk::startup
