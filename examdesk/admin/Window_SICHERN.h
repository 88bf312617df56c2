// SICH_WND: the backup dialog "Datensicherung". It shows the data path and the backup path,
// composes the backup folder's name from the stem fixed at opening, the mode and the addition,
// and runs the backup model (Sicherung.h) with a progress bar; "Beenden" cancels a running
// backup and otherwise closes the dialog. Only a backup that was written completely and checked
// clears the flag of changed data and, in mode "_kpl", adds its line to the note file.
#pragma once

#include "common/foundation/dialogs/RunWindow.h"
#include "examdesk/admin/Sicherung.h"

#include <memory>

namespace edk
{
class RunContext;
}
namespace edk::groups
{
class Services;
}

namespace Ui
{
class Sich_wnd;
}

namespace edk::admin
{

class SICH_WND : public RunWindow
{
    Q_OBJECT
  public:
    // `groups` finds the task tables; `files` (not owned; null: the disk) does the run's copies
    // and renames.
    SICH_WND(RunContext& context, groups::Services& groups, QWidget* owner,
             const FileOperations* files = nullptr);
    ~SICH_WND() override;

    bool SETUP();
    void PSHOK();
    void PSHZIEL();
    void PSHEXPLORER();
    void PSHHINWEIS();

    // The folder name as composed now (TXT103).
    QString ordnerName() const;
    SicherungsModus modus() const;
    Ui::Sich_wnd& form() const { return *ui_; }

  private:
    void zeigeName();
    QString sicherungspfad() const;

    groups::Services& groups_;
    const FileOperations* files_;
    std::unique_ptr<Ui::Sich_wnd> ui_;
    QString cDatei_;
};

// The menu command "SICHERN": checks the user's right, opens the dialog modally.
void SICHERN(RunContext& context, groups::Services& groups, QWidget* owner, const QString& rights);

} // namespace edk::admin
