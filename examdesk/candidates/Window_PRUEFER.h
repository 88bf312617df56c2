// PRUEFER_WND: the examiner database window "Prüfer-Datenbank": the list of examiners, one
// examiner edited or created at a time with one set key added per save, the deletion, the set
// list (SET_WND) and the examiner list print. The rules live in Pruefer_Modell.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/foundation/UnsavedInput.h"
#include "examdesk/candidates/Pruefer_Modell.h"

#include <QDialog>
#include <memory>

namespace Ui
{
class Pruefer_wnd;
}

namespace edk::candidates
{

class PRUEFER_WND : public QDialog
{
    Q_OBJECT
  public:
    PRUEFER_WND(RunContext& context, QWidget* owner);
    ~PRUEFER_WND() override;

    bool SETUP();
    void UPDATE(int row);
    void listClick(int row);     // -1 = beside the rows
    void sortColumn(int column); // 1..5
    void PSHNEU();
    void PSHSAVE();
    void PSHDEL();
    void PSHSET();
    void PSHDRUCK();
    void PSHCANCEL();

    const std::vector<PrueferZeile>& rows() const { return aList_; }
    bool changed() const { return eingabe_.pending(); }
    template <typename T> T* control(const QString& name) const { return findChild<T*>(name); }

  public slots:
    void ICONIZECHILD();

  protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fill();
    void scroll();
    void leave();
    // Marks the list row of the examiner shown (none while a new one is entered).
    void markShown();

    RunContext& context_;
    std::unique_ptr<Ui::Pruefer_wnd> ui_;
    std::vector<PrueferZeile> aList_;
    uint32_t nRecno_ = 0;
    bool lNeuRec_ = false;
    bool lChange_ = false; // the user's edits count (not while the window fills the fields)
    UnsavedInput eingabe_; // the fields hold edits not yet saved
    int nItem_ = 0;
    QString shownName_;
};

} // namespace edk::candidates
