// WIEDER_WND "Wiederholungsprüfung anlegen": loads the latest attempt of a candidate, shows its
// results per part and Teil-2 area, proposes what is repeated and when, and creates the record
// of the next attempt (Wiederholung.h holds the rules). The dialog ends with 1 after a record
// was created, 0 otherwise.
#pragma once

#include "common/foundation/RunContext.h"
#include "examdesk/candidates/Wiederholung.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace Ui
{
class Wieder_wnd;
}

namespace edk::candidates
{

class WIEDER_WND : public QDialog
{
    Q_OBJECT
  public:
    WIEDER_WND(RunContext& context, QWidget* owner);
    ~WIEDER_WND() override;

    // recno: the marked record; examNumber, reference, mode (1 Teil 1, 2 Teil 2, else none),
    // repetition (from an import; "0" or empty = none). False after a refusal (the user was
    // told) or when PRUEFUNG cannot be opened.
    bool SETUP(const QString& recno, const QString& examNumber = {}, const QString& reference = {},
               int mode = 0, const QString& repetition = {});
    void PSHOK();
    void PSHPROGNOSE();
    void PSHCANCEL();
    void BUTTONCLICK(const QString& name);

    WhModus modus() const;
    uint32_t shownRecord() const { return shown_.recno; }
    // The Fachgespräch weight of the period's Teil-2 definition that SETUP took for an xHandwerk
    // participant's values; 0 when it took none.
    double WICHTUNG_FACHGESPRAECH() const { return fachgespraech_; }
    template <typename T> T* control(const QString& name) const { return findChild<T*>(name); }

  protected:
    void reject() override;

  private:
    class Einrichtung; // SETUP, a step per method
    void CLEARSLE(bool edit, bool clear, int from, int to);
    bool refuse(const QString& caption, const QString& text);
    void setModus(WhModus m);
    Bereiche ticked() const;
    void updateOk();
    QCheckBox* chk(int n) const;
    QLabel* txt(int n) const;
    QLineEdit* sle(int n) const;

    RunContext& context_;
    double fachgespraech_ = 0;
    std::unique_ptr<Ui::Wieder_wnd> ui_;
    bool lTurn_ = false;
    QString cPruefNr_;
    WhVorgaenger shown_; // the latest attempt, whose copy the new record becomes
};

} // namespace edk::candidates
