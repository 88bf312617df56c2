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

    // --- for candidates ---
    void openDatabaseTools(QWidget* owner) override;
    // Shown modally through the message boxes of the run.
    void editPersonnelNumber(QWidget* owner, uint32_t recordNumber) override;

    // --- for groups ---
    void showFileInfo(QWidget* owner, const QString& file) override
    {
        tools::dateiInfoZeigen(owner, file);
    }

  private:
    [[maybe_unused]] Composition& composition_;
};

} // namespace edk::startup
