// SICHIMPORT_WND: the dialog "Zurückspielung einer kompletten Datensicherung". The user picks a
// backup folder; the dialog lists its period folders and runs the restore model
// (Wiederherstellung.h), which refuses incomplete or damaged backups and swaps the new contents
// in only after every copy was checked. After a restore the tables and the period structure are
// checked and the earliest periods of the settings lowered where needed.
#pragma once

#include "common/foundation/dialogs/RunWindow.h"

#include <QStringList>
#include <memory>

namespace edk
{
class RunContext;
}

namespace Ui
{
class SichImPORT_wnd;
}

namespace edk::admin
{

class SICHIMPORT_WND : public RunWindow
{
    Q_OBJECT
  public:
    SICHIMPORT_WND(RunContext& context, QWidget* owner);
    ~SICHIMPORT_WND() override;

    // `ausnahme`: the current period is left out (the start-up rescue passes true).
    bool SETUP(bool ausnahme = false);
    void PSHPFAD();
    QString FOLDER(const QString& start);
    void DIRINFO(bool meldung = false);
    void PSHOK();

    Ui::SichImPORT_wnd& form() const { return *ui_; }

  private:
    void zeigeAusnahme();
    void nachDemTausch(const QString& ausnahme);

    std::unique_ptr<Ui::SichImPORT_wnd> ui_;
    QStringList adirx_;
};

// The restore window factory of the main window: opens the dialog modally.
void wiederherstellungOeffnen(RunContext& context, QWidget* owner, bool ausnahme);

} // namespace edk::admin
