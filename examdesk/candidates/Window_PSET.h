// SET_WND "Prüfer-Set's": every examiner set with its members. A capture window picks a set
// (its UPDATESET receives the members); the examiner window deletes a set or one member.
// SLEFRAGEZEICHEN: the set-key field of the capture windows; a typed "?" opens the list
// through the window's PSHSET(true).
#pragma once

#include "common/foundation/RunContext.h"
#include "examdesk/candidates/Pruefling_Schnittstellen.h"

#include <QDialog>
#include <QLineEdit>
#include <array>
#include <memory>

namespace Ui
{
class Set_wnd;
}

namespace edk::candidates
{

// One row of the set list: members of groups 1, 2, 3 and the key.
using SetZeile = std::array<QString, 4>;
// The rows of all sets, sorted by key (a later member of one group replaces an earlier one).
std::vector<SetZeile> setListe(RunContext& context);

class SET_WND : public QDialog
{
    Q_OBJECT
  public:
    SET_WND(RunContext& context, QWidget* owner);
    ~SET_WND() override;

    // False (after the box "Teufel !") when there is no set.
    bool SETUP();
    void listClick(int row); // -1 = beside the rows
    void PSHDEL();
    void PSHCANCEL();

    const std::vector<SetZeile>& rows() const { return aList_; }
    template <typename T> T* control(const QString& name) const { return findChild<T*>(name); }

  protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fill();
    RunContext& context_;
    std::unique_ptr<Ui::Set_wnd> ui_;
    std::vector<SetZeile> aList_;
};

class SLEFRAGEZEICHEN : public QLineEdit
{
    Q_OBJECT
  public:
    using QLineEdit::QLineEdit;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace edk::candidates
