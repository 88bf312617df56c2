// FILT_WND "XBase Tabellen-Abfrage": a Boolean filter over the fields of any DBF table, put
// together clause by clause (Filterbau) or typed, run as the table's filter (Abfrage). The
// table is held shared and read-only: other workstations go on working with it.
#pragma once

#include "examdesk/tools/Filterbau.h"

#include <QDialog>
#include <memory>

namespace edk
{
class RunContext;
}

namespace Ui
{
class FILT_WND;
}
namespace xbase
{
class Table;
}
class QListWidgetItem;

namespace edk::tools
{

class FILT_WND : public QDialog
{
    Q_OBJECT
  public:
    FILT_WND(RunContext& context, QWidget* owner);
    ~FILT_WND() override;

    bool SETUP();
    // lStart: PRUEFUNG.DBF of the data path without asking.
    void PSHWAHL(bool lStart = false);
    void feldGewaehlt();         // LST1
    void vergleichGewaehlt();    // LST2
    void verknuepfungGewaehlt(); // LST3
    void modifikator(int box);   // CHK1..CHK3 clicked
    void PSHKLAMMERA();
    void PSHKLAMMERZ();
    void PSHDELARRAY();
    void PSHRESET();
    void PSHOK();
    void PSHCANCEL();

    bool tabelleOffen() const;
    const Filterbau& builder() const { return bau_; }
    template <typename T> T* control(const QString& name) const { return findChild<T*>(name); }

  protected:
    void reject() override;

  private:
    void zeigen();
    void hinweis(const QString& text);
    void schliessen();
    void builderAn(bool an);

    RunContext& context_;
    std::unique_ptr<Ui::FILT_WND> ui_;
    std::unique_ptr<xbase::Table> tabelle_;
    Filterbau bau_;
    QString driver_;      // _CDRIVER
    bool intern_ = false; // the window itself changes an edit field
};

// Menu command 28772 after its login: the query window over the main window.
void RECHERCHE(RunContext& context, QWidget* shell);

} // namespace edk::tools
