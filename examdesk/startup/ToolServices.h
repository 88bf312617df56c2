// What the database tools area offers the others, as the program provides it.
#pragma once

#include "examdesk/tools/Services.h"
#include "examdesk/tools/Window_DATINFO.h"

namespace edk::startup
{

class Composition;

class ToolServices final : public tools::Services
{
  public:
    explicit ToolServices(Composition& composition) : composition_(composition) {}

    void showFileStructure(QWidget* owner, const QString& file) override;
    void openDatabaseTools(QWidget* owner) override;
    void openPersonnelNumbers(QWidget* owner, uint32_t recordNumber) override;

  private:
    [[maybe_unused]] Composition& composition_;
};

} // namespace edk::startup
