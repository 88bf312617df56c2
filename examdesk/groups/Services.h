// What the group configuration and task tables area offers the other areas. The program's
// implementation lives with the composition root (examdesk/startup/GroupServices); tests hand in a
// stand-in.
#pragma once

#include <QString>

class QWidget;

namespace edk::groups
{

class Services
{
  public:
    virtual ~Services() = default;

    // --- for capture ---
    // The entry-mode dialog ERFMOD_WND, shown modally.
    virtual void chooseEntryMode(QWidget* owner) = 0;
    // The task-table window SLEGRP_WND for a capture page and the name of the first points field
    // of a row, shown modally; the window hands the chosen values back to the page.
    virtual void openTaskTable(QWidget* page, const QString& fieldName) = 0;
    // The name key of a candidate's task-table files.
    virtual QString taskTableKey(const QString& name, const QString& avnr) = 0;

  protected:
    Services() = default;
    Services(const Services&) = default;
    Services& operator=(const Services&) = default;
};

} // namespace edk::groups
