// What the capture of the examiners' points (Teil 1 and Teil 2) area offers the others, as the
// program provides it.
#pragma once

#include "examdesk/capture_gp1/Services.h"

namespace edk::startup
{

class Composition;

class CaptureServices final : public gp::Services
{
  public:
    explicit CaptureServices(Composition& composition) : composition_(composition) {}

  private:
    [[maybe_unused]] Composition& composition_;
};

} // namespace edk::startup
