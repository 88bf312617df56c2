// What the database tools area offers the other areas. The program's implementation lives with the
// composition root (examdesk/startup/ToolServices); tests hand in a stand-in.
#pragma once

#include <QString>
#include <cstdint>

class QWidget;

namespace edk::tools
{

class Services
{
  public:
    virtual ~Services() = default;

    // DAT_WND: the structure viewer for a table file (fields and header of a DBF), owned by
    // `owner` and shown modally.
    virtual void showFileStructure(QWidget* owner, const QString& file) = 0;
    // TOOL_WND, "Prüfling-Datenbank-Werkzeuge", owned by `owner` (a candidate window offers the
    // whole-list tools), shown modally.
    virtual void openDatabaseTools(QWidget* owner) = 0;
    // EDIT_PERSNR_WND for the record `recordNumber` of PRUEFUNG, shown modally.
    virtual void openPersonnelNumbers(QWidget* owner, uint32_t recordNumber) = 0;

  protected:
    Services() = default;
    Services(const Services&) = default;
    Services& operator=(const Services&) = default;
};

} // namespace edk::tools
