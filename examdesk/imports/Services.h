// What the imports (CSV, DBF, ODAV, points) area offers the other areas. The program's
// implementation lives with the composition root (examdesk/startup/ImportServices); tests hand in a
// stand-in.
#pragma once

class QWidget;

namespace edk::imports
{

class Services
{
  public:
    virtual ~Services() = default;

    // --- for admin ---
    // DBFIN_WND: the DBF import, owned by `owner` (the main window).
    virtual void openDbfImport(QWidget* owner) = 0;

  protected:
    Services() = default;
    Services(const Services&) = default;
    Services& operator=(const Services&) = default;
};

} // namespace edk::imports
