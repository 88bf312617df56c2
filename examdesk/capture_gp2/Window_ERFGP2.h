// ERFGP2_WND: the part-2 capture window. It shows its ErfassungGP2 model: the head with the
// candidate and the examiner boxes, the four area tab pages and the result panel, and hands the
// buttons and the neighbours' call-backs to it. A candidate is chosen through the candidate
// window's pick (button "Suchen", answered through SUCHRECNO); the candidate window and the task
// tables are reached through the slots of gp1Fenster() that the part-1 window uses too.
#pragma once

#include "examdesk/capture_gp1/Steuerspiegel.h"
#include "examdesk/capture_gp2/ErfassungGP2.h"

#include <QDialog>
#include <array>
#include <memory>

namespace Ui
{
class ERFGP2_WND;
}

namespace edk::shell
{
class STANDARDSHELLWINDOW;
}

namespace edk::gp2
{

class TC2_PAGE1;

class ERFGP2_WND : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QString SUCHRECNO READ suchrecno WRITE SUCHRECNO)
    Q_PROPERTY(QString FENSTER READ FENSTER)
  public:
    explicit ERFGP2_WND(QWidget* owner);
    ~ERFGP2_WND() override;

    ErfassungGP2& modell() { return *m_; }
    TC2_PAGE1* seite(int n) const { return seiten_[static_cast<size_t>(n - 1)]; }
    bool SETUP(const QString& period) { return m_->SETUP(period); }

    // Call-backs of the neighbours: the pick of the candidate window loads the record.
    void SUCHRECNO(const QString& recno) { m_->laden(recno.toInt()); }
    QString suchrecno() const { return QString(); }
    QString FENSTER() const { return m_->FENSTER(); }
    QString ZEITRAUM() const { return m_->ZEITRAUM(); }
    int SATZNUMMER() const { return m_->SATZNUMMER(); }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    std::unique_ptr<Ui::ERFGP2_WND> ui_;
    std::unique_ptr<ErfassungGP2> m_;
    gp1::Steuerspiegel spiegel_;
    std::array<TC2_PAGE1*, 4> seiten_{};
};

// GP2ERFASSEN: creates the window with the main window as owner for the current period, shows
// it when its set-up succeeds (else it is deleted unshown), registers it as the main window's
// child and locks the menu while it is open.
ERFGP2_WND* GP2ERFASSEN(shell::STANDARDSHELLWINDOW& shell);

} // namespace edk::gp2
