// STDDATAWINDOW: the table browser, an MDI child of the main window that shows any DBF table as
// a grid or a form, with its own menu ("Daten&bank", "&Datensatz", "&Ansicht", "&Tools"), tool
// bar and accelerators; STDSUCH_WND (modeless search and replace in one field) and REPLACE_WND
// (one value into one field of every record) on their shared base Felddialog. The work on the
// table is Tabellenbrowser's.
#pragma once

#include "common/foundation/dialogs/RunWindow.h"
#include "examdesk/shell/ChildMenu.h"
#include "examdesk/tools/Tabellenbrowser.h"

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QToolBar>
#include <map>
#include <memory>

class QAction;
class QComboBox;
class QToolBar;

namespace Ui
{
class StdSuch_wnd;
class Replace_wnd;
} // namespace Ui

namespace ui
{
class DataWindow;
}

namespace edk
{
class RunContext;
}

namespace edk::tools
{

class STDDATAWINDOW : public QMainWindow, public shell::ChildMenu
{
    Q_OBJECT
  public:
    STDDATAWINDOW(RunContext& context, QWidget* owner, const QString& file, bool readOnly);
    ~STDDATAWINDOW() override;

    RunContext& context() const { return context_; }
    Tabellenbrowser& browser() { return *browser_; }
    ui::DataWindow& daten() { return *daten_; }
    QAction* befehl(int number) const;
    bool enabled(int number) const;

    void FILECLOSE();
    // Prints the current view through the print dialog (a printer, the preview or a PDF file);
    // false when the chosen output failed.
    bool FILEPRINT();
    void VIEWFORM();
    void VIEWTABLE();
    bool GOTOP();
    bool SKIPPREVIOUS();
    bool SKIPNEXT();
    bool GOBOTTOM();
    void EOF_BOF();
    void APPEND_SATZ();
    void DELETE_SATZ();
    void SATZINFO();
    void STRUKTUR();
    void APPEND_DBF();
    void SUCHEN();
    void REPLACE();
    Q_INVOKABLE void ICONIZECHILD();
    Q_INVOKABLE void RESIZECHILD();
    // Follows the browser's position in the views.
    void folgen();
    // The main window shows these while the browser is its active child.
    QList<QMenu*> childMenus() const override { return menues_; }
    QToolBar* childToolBar() const override { return leiste_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void menue();
    RunContext& context_;
    std::unique_ptr<Tabellenbrowser> browser_;
    ui::DataWindow* daten_ = nullptr;
    QPointer<QToolBar> leiste_;
    QList<QMenu*> menues_;
    std::map<int, QAction*> befehle_;
    QPointer<QWidget> shell_;
    bool geschlossen_ = false;
};

// What the search dialog and the replace dialog share: the table window they work on, its
// table's fields in a list to choose from, Enter as the OK button while the input allows it
// (lOk_), and the cancel that asks a running search or replace to stop (its token) and closes.
class Felddialog : public RunWindow
{
    Q_OBJECT
  public:
    virtual void PSHOK() = 0;
    // Raises the cancel request of the dialog's runs and closes the dialog.
    void PSHCANCEL() override;

  protected:
    explicit Felddialog(STDDATAWINDOW& owner);
    // Fills `felder` with the table's field names (each with its type letter as data), sorted,
    // none chosen; the box sends no signal meanwhile.
    void felderFuellen(QComboBox* felder);
    void keyPressEvent(QKeyEvent* e) override;

    STDDATAWINDOW& owner_;
    bool lOk_ = false;
};

class STDSUCH_WND : public Felddialog
{
    Q_OBJECT
  public:
    explicit STDSUCH_WND(STDDATAWINDOW& owner);
    ~STDSUCH_WND() override;
    bool SETUP();
    void PSHOK() override;
    void PSHWEITER();
    void PSHERSETZ();

  private:
    void suche(bool weiter);
    void feldGewaehlt();
    void begriffGeaendert();
    std::unique_ptr<Ui::StdSuch_wnd> ui_;
};

class REPLACE_WND : public Felddialog
{
    Q_OBJECT
  public:
    explicit REPLACE_WND(STDDATAWINDOW& owner);
    ~REPLACE_WND() override;
    bool SETUP();
    void PSHOK() override;

  private:
    void textGeaendert();
    std::unique_ptr<Ui::Replace_wnd> ui_;
};

// The table-window factory of the main window (DOOPENFILE): creates the browser for `file`,
// switches it to the table view and shows it as an MDI child of `owner`.
STDDATAWINDOW* tabellenFenster(RunContext& context, QWidget* owner, const QString& file,
                               bool readOnly);

} // namespace edk::tools
