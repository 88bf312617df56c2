// AVNRDAT_WND, "Datenübernahme bei Wechsel der AVNR": step 1 picks the record with the old
// training-contract number, step 2 a record prepared by an import or a copy under a number typed
// by hand; "Übernahme ausführen" moves the points and task tables and closes the old record. The
// same window links a later record to the old record's chain, shows the chain in
// EDIT_PERSNR_WND and copies points between records already linked.
//
// The candidate pick goes through the candidates' services: the candidate list in pick mode,
// which answers a double-clicked row through UPDATE1 because FENSTER reads "AVNRWechsel". Without
// them the pick buttons pick nothing.
#pragma once

#include "examdesk/candidates/Services.h"
#include "examdesk/tools/Window_AVNRDAT_Modell.h"
#include "examdesk/tools/Window_EDIT_PERSNR.h"

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace Ui
{
class AVNRDAT_WND;
}

namespace edk
{
class RunContext;
}

namespace edk::tools
{

class AVNRDAT_WND : public QDialog,
                    public candidates::HasFenster,
                    public candidates::HasUpdate1,
                    public HasFolgesatz
{
    Q_OBJECT
  public:
    // `groups` finds and copies the task tables.
    AVNRDAT_WND(RunContext& context, candidates::Services* candidates, groups::Services& groups,
                QWidget* owner);
    ~AVNRDAT_WND() override;

    bool SETUP();
    QString FENSTER() const override { return QStringLiteral("AVNRWechsel"); }
    void UPDATE1(const QStringList& nameAvnrRecno) override;
    void FOLGESATZ(uint32_t recordNumber) override;

    void BUTTONSET(bool alt = false);
    int TABELLENFIND();
    int TABELLENCOPY();

    void PSHPRUEFLALT();
    void PSHPRUEFLNEU();
    void PSHMANUELL();
    void PSHOK();
    void PSHCANCEL();
    void PSHMERGE();
    void PSHMERGEDIALOG();
    void PSHDATEN();
    void EDITCHANGE();
    void BUTTONCLICK(QObject* box);

    template <typename T> T* control(const QString& name) const { return findChild<T*>(name); }

  protected:
    void reject() override; // Esc and the close box

  private:
    // Runs the candidate pick with scope 3 (current period, Teil 2) or 1 (all, Teil 1).
    void auswahl(bool alle);
    // The pick of the new side; false (after the "Problem" box) when it gave no name or number.
    bool neueAuswahl(bool alle);
    void sle1Bearbeitbar(bool ja);
    void problemOhneAuswahl(const QString& name, const QString& avnr);
    AvnrSeite alteSeite() const;

    RunContext& context_;
    candidates::Services* candidates_;
    groups::Services& groups_;
    std::unique_ptr<Ui::AVNRDAT_WND> ui_;
    uint32_t nrecno1_ = 0, nrecno2_ = 0;
    int nmodus_ = 1;
    bool lneu_ = false;
    AvnrSeite alt_; // the old record as read by step 1
};

// Menu command 28758: opens the window modally (the right is checked by the caller).
void AVNRWECHSEL(RunContext& context, candidates::Services& candidates, groups::Services& groups,
                 QWidget* shell);

} // namespace edk::tools
