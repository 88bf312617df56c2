// ERFGP1_WND: the Teil-1 capture window, a modeless dialog built from the form "ERFGP1_WND" with
// five group tab pages. It shows an ErfassungGP1 model and hands every click, typed text, key and
// call-back to it. The main window opens it with GP1ERFASSEN (menu command 28752, F5).
//
// Windows of other parts of the program (the candidate pick, the examiner sets, the note, the
// entry mode and the task tables) are opened through the candidates' and the groups' services
// handed in. The members a neighbour calls back are public and named as the
// neighbours' call-back interfaces declare them (the candidate window's HasFenster,
// HasUpdateZeit, HasUpdateSle2, HasSuchRecno, HasMachrot, HasUpdateSet, HasPshSet; the task-table
// window's AufgabentabelleErfassung), and ICONIZECHILD and RESIZECHILD are slots for the main
// window's SENDTOCHILDREN.
#pragma once

#include "common/tables/Prueferset.h"
#include "examdesk/candidates/Services.h"
#include "examdesk/capture/Steuerspiegel.h"
#include "examdesk/capture_gp1/ErfassungGP1.h"
#include "examdesk/capture_gp1/Services.h"
#include "examdesk/groups/Services.h"

#include <QDialog>
#include <array>
#include <memory>

class QTabWidget;

namespace Ui
{
class ERFGP1_WND;
}

namespace edk::shell
{
class STANDARDSHELLWINDOW;
}

namespace edk::gp1
{

class TC1_PAGE1;

class ERFGP1_WND : public QDialog, public gp::ErfassungsRueckrufe
{
    Q_OBJECT
    Q_PROPERTY(QString SUCHRECNO READ suchrecno WRITE SUCHRECNO)
  public:
    ERFGP1_WND(RunContext& context, groups::Services& groupServices,
               candidates::Services& candidateServices, QWidget* owner);
    ~ERFGP1_WND() override;

    ErfassungGP1& modell() { return *m_; }
    TC1_PAGE1* seite(int n) const { return seiten_[static_cast<size_t>(n - 1)]; }

    bool SETUP(const QString& period = QString()) { return m_->SETUP(period); }

    // Call-backs of the neighbours.
    void UPDATEZEIT(const QString& period) override { m_->UPDATEZEIT(period); }
    void UPDATESLE2(const QString& text) override { m_->UPDATESLE2(text); }
    void SUCHRECNO(const QString& recno) override { m_->SUCHRECNO(recno); }
    QString suchrecno() const { return QString(); }
    void UPDATESET(const tables::SetPruefer& set) override { m_->UPDATESET(set); }
    void PSHSET(bool liste = false) override { m_->PSHSET(liste); }
    void MACHROT(int n) override { m_->MACHROT(n); }
    void UPDATEERFMODUS() override { m_->UPDATEERFMODUS(); }
    bool PRUEFCBEX() override { return m_->PRUEFCBEX(); }
    QString FENSTER() const override { return m_->FENSTER(); }
    QString ZEITRAUM() const override { return m_->ZEITRAUM(); }
    QStringList PRUEFUNG() const override { return m_->PRUEFUNG(); }
    int SATZNUMMER() const { return m_->SATZNUMMER(); }
    QTabWidget* TAB() const override;

  public slots:
    void ICONIZECHILD();
    void RESIZECHILD();

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void verbinden();
    void pseudo(const QString& name, const QString& text);

    RunContext& context_;
    groups::Services& groups_;
    candidates::Services& candidates_;
    std::unique_ptr<Ui::ERFGP1_WND> ui_;
    std::unique_ptr<ErfassungGP1> m_;
    Steuerspiegel spiegel_;
    std::array<TC1_PAGE1*, 5> seiten_{};
    bool schliessen_ = false;
    bool imClose_ = false;
};

// GP1ERFASSEN: creates the window with the main window as owner and shows it when SETUP answers
// true; otherwise it is deleted unshown.
ERFGP1_WND* GP1ERFASSEN(RunContext& context, shell::STANDARDSHELLWINDOW& shell,
                        groups::Services& groupServices, candidates::Services& candidateServices);

} // namespace edk::gp1
