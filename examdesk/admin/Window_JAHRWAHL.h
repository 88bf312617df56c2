// JAHRWAHL_WND: the dialog "Auswahl des Prüfungspfades". It lists the data folders beside the
// current data path (the entries of its parent folder whose names contain "DATEN") and switches
// to one on a double-click, or to any folder chosen with "Wahl" (offering to fill an empty one
// from the installation's start data, or, where no start data are installed, to lay down a new
// data path in it as the first start does). A switch writes the settings, ends this program's
// main-window registration and starts the program file anew; only when that start succeeded
// does this instance end. A failed start writes the previous settings back, restores the run's
// task-table path and registers the main window again.
#pragma once

#include <QDialog>
#include <memory>

namespace edk
{
class RunContext;
}

namespace Ui
{
class Jahrwahl_wnd;
}

namespace edk::admin
{

class JAHRWAHL_WND : public QDialog
{
    Q_OBJECT
  public:
    JAHRWAHL_WND(RunContext& context, QWidget* owner);
    ~JAHRWAHL_WND() override;

    bool SETUP();
    void doppelklick();
    void PSHWAHL();
    QString FOLDER(const QString& start);
    // True when the switch was handed to a new instance (this one is ending).
    bool PFADWECHSEL(const QString& neu, const QString& vorher, bool kopieAngebot = false);
    bool PFADINHALTCOPY(const QString& pfad);
    // Without start data: asks, then lays down a new data path in the empty folder `pfad`.
    // True when it was made.
    bool NEUERDATENPFAD(const QString& pfad);
    void PSHCANCEL();

    // The folder whose entries are listed and in which the rows' targets lie.
    QString elternOrdner() const;
    Ui::Jahrwahl_wnd& form() const { return *ui_; }

  private:
    RunContext& context_;
    std::unique_ptr<Ui::Jahrwahl_wnd> ui_;
};

// The menu command "DATENPFADSCHNELL".
void DATENPFADSCHNELL(RunContext& context, QWidget* owner, const QString& rights);

} // namespace edk::admin
