// What the ESCAPE and ODAV exchange area offers the others, as the program provides it.
#pragma once

#include "examdesk/escape_odav/Services.h"

namespace edk::startup
{

class Composition;

class EscapeServices final : public escape::Services
{
  public:
    explicit EscapeServices(Composition& composition) : composition_(composition) {}

    // --- for candidates ---
    void openInterfaceChooser(QWidget* owner) override;

  private:
    [[maybe_unused]] Composition& composition_;
};

} // namespace edk::startup
