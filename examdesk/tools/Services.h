// What the database tools area offers the other areas. The program's implementation lives with the
// composition root (examdesk/startup/ToolServices); tests hand in a stand-in.
#pragma once

#include <cstdint>
#include <QString>

class QWidget;

namespace edk::tools
{

class Services
{
  public:
    virtual ~Services() = default;

    // --- for candidates ---
    // TOOL_WND "Prüfling-Datenbank-Werkzeuge", opened from the candidate window.
    virtual void openDatabaseTools(QWidget* owner) = 0;
    // EDIT_PERSNR_WND for one record of PRUEFUNG, shown modally.
    virtual void editPersonnelNumber(QWidget* owner, uint32_t recordNumber) = 0;

    // --- for groups ---
    // The DBF structure window of a table file (DAT_WND), modal.
    virtual void showFileInfo(QWidget* owner, const QString& file) = 0;

  protected:
    Services() = default;
    Services(const Services&) = default;
    Services& operator=(const Services&) = default;
};

} // namespace edk::tools
