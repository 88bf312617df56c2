// What the printed lists and exports area offers the others, as the program provides it.
#pragma once

#include "examdesk/printing/Services.h"

namespace edk::startup
{

class Composition;

class PrintingServices final : public printing::Services
{
  public:
    explicit PrintingServices(Composition& composition) : composition_(composition) {}

  private:
    [[maybe_unused]] Composition& composition_;
};

} // namespace edk::startup
