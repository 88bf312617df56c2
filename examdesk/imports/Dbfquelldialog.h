// DbfQuelldialog: what the two import windows over a DBF source file (DBFIN_WND, PUNKTEIMP_WND)
// share. The buttons' icons, the choice of the source file below the backup path, the record
// list whose header stays in place and takes clicks, the clicks into the list that the window's
// model checks, the scroll to the list's first or last row, and the flag of a running import.
#pragma once

#include <QDialog>
#include <vector>

class QCheckBox;
class QPushButton;
class QTreeWidget;

namespace edk
{
class RunContext;
}
namespace edk::groups
{
class Services;
}

namespace edk::imports
{

class DbfQuelldialog : public QDialog
{
  public:
    virtual void PSHDATEI() = 0;
    virtual void PSHOK() = 0;
    virtual void PSHCANCEL() = 0;

  protected:
    DbfQuelldialog(RunContext& context, QWidget* owner, groups::Services& gruppen);

    // Wires the form's list, its "scroll to the end" box and the three buttons, once the form
    // has been set up.
    void einrichten(QTreeWidget* liste, QCheckBox* ansEnde, QPushButton* datei, QPushButton* ok,
                    QPushButton* abbruch);
    // The DBF file the user picks below the backup path; empty when none was picked.
    QString dateiWaehlen(const QString& titel);
    // Shows the list's last row when the box is checked, else its first.
    void scrollen();
    // The selected rows of the list, one flag per row of the model.
    std::vector<bool> auswahl() const;
    // A click into the list is checked by the model once the list has settled its selection.
    bool eventFilter(QObject* obj, QEvent* e) override;

    // The number of rows the model lists.
    virtual size_t zeilenzahl() const = 0;
    // The model's answer to a click with the list's selection; false for a click beside the rows.
    virtual bool klick(const std::vector<bool>& auswahl) = 0;
    // Mirrors the model onto the form.
    virtual void anzeigen() = 0;

    RunContext& context_;
    groups::Services& gruppen_;
    bool laeuft_ = false; // an import is working: the window cannot be closed

  private:
    QTreeWidget* liste_ = nullptr;
    QCheckBox* ansEnde_ = nullptr;
};

} // namespace edk::imports
