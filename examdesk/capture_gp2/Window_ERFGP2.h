// ERFGP2_WND: the Teil-2 capture window. It shows its ErfassungGP2 model: the head with the
// candidate and the examiner boxes, the four area tab pages and the result panel, and hands the
// buttons and the neighbours' call-backs to it. A candidate is chosen through the candidate
// window's pick (button "Suchen", answered through SUCHRECNO); the candidate window and the task
// tables are reached through the candidates' and the groups' services handed in, as in the Teil-1
// window.
#pragma once

#include "examdesk/candidates/Services.h"
#include "examdesk/capture/Steuerspiegel.h"
#include "examdesk/capture_gp1/Services.h"
#include "examdesk/capture_gp2/ErfassungGP2.h"
#include "examdesk/groups/Services.h"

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

class ERFGP2_WND : public QDialog, public gp::ErfassungsRueckrufe
{
    Q_OBJECT
    Q_PROPERTY(QString SUCHRECNO READ suchrecno WRITE SUCHRECNO)
    Q_PROPERTY(QString FENSTER READ FENSTER)
  public:
    ERFGP2_WND(RunContext& context, groups::Services& groupServices,
               candidates::Services& candidateServices, QWidget* owner);
    ~ERFGP2_WND() override;

    ErfassungGP2& modell() { return *m_; }
    TC2_PAGE1* seite(int n) const { return seiten_[static_cast<size_t>(n - 1)]; }
    bool SETUP(const QString& period) { return m_->SETUP(period); }

    // Call-backs of the neighbours: the pick of the candidate window loads the record.
    void SUCHRECNO(const QString& recno) override { m_->laden(recno.toInt()); }
    QString suchrecno() const { return QString(); }
    void UPDATEZEIT(const QString& period) override { m_->UPDATEZEIT(period); }
    void UPDATESLE2(const QString& text) override { m_->z().setText(QStringLiteral("SLE2"), text); }
    void MACHROT(int n) override { m_->MACHROT(n); }
    void UPDATESET(const tables::SetPruefer& set) override { m_->pruefer().UPDATESET(set); }
    void PSHSET(bool liste = false) override { m_->pruefer().PSHSET(liste); }
    QString FENSTER() const override { return m_->FENSTER(); }
    // The period caption ("SOMMER 2024").
    QString ZEITRAUM() const override { return m_->z().text(QStringLiteral("TXT100")); }
    QStringList PRUEFUNG() const override { return m_->PRUEFUNG(); }
    QTabWidget* TAB() const override;
    bool PRUEFCBEX() override { return m_->pruefer().PRUEFCBEX(); }
    void UPDATEERFMODUS() override { m_->UPDATEERFMODUS(); }
    int SATZNUMMER() const { return m_->SATZNUMMER(); }

  protected:
    // Escape runs "Ende"; Enter takes a typed examiner set over or searches (never a button).
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    // "Ende": closes through the close event, which asks about unsaved input first.
    void ende();

    RunContext& context_;
    groups::Services& groups_;
    candidates::Services& candidates_;
    std::unique_ptr<Ui::ERFGP2_WND> ui_;
    std::unique_ptr<ErfassungGP2> m_;
    Steuerspiegel spiegel_;
    std::array<TC2_PAGE1*, 4> seiten_{};
};

// GP2ERFASSEN: creates the window with the main window as owner for the current period, shows
// it when its set-up succeeds (else it is deleted unshown), registers it as the main window's
// child and locks the menu while it is open.
ERFGP2_WND* GP2ERFASSEN(RunContext& context, shell::STANDARDSHELLWINDOW& shell,
                        groups::Services& groupServices, candidates::Services& candidateServices);

} // namespace edk::gp2
