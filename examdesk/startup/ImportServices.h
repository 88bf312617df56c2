// What the imports (CSV, DBF, ODAV, points) area offers the others, as the program provides it.
#pragma once

#include "examdesk/imports/Services.h"

namespace edk::startup
{

class Composition;

class ImportServices final : public imports::Services
{
  public:
    explicit ImportServices(Composition& composition) : composition_(composition) {}

    // --- for admin ---
    void openDbfImport(QWidget* owner) override;

  private:
    [[maybe_unused]] Composition& composition_;
};

} // namespace edk::startup
