// ERFMOD_WND: the small dialog that chooses the points-entry mode: "3" (every examiner's points
// are typed), "2" (examiners 1 and 3; examiner 2 takes examiner 1's value) or "1" (examiner 1;
// the others take the value). One click on a choice stores the mode in the run's settings and in
// the settings store ("ErfassModus") and closes the dialog; "A&bbrechen", Esc and the close box
// close it without a change. The opener reads the run's settings' ErfassModus afterwards.
#pragma once

#include "common/foundation/RunContext.h"

#include <QDialog>
#include <memory>

namespace Ui
{
class ERFMOD_WND;
}

namespace edk::groups
{

class ERFMOD_WND : public QDialog
{
    Q_OBJECT
  public:
    ERFMOD_WND(edk::RunContext& context, QWidget* owner);
    ~ERFMOD_WND() override;

    // Presses the choice of the current mode; an unknown mode becomes "3" in the run's settings
    // (the settings store keeps its value until a choice is made). Always true.
    bool SETUP();
    void PSHCANCEL();

  protected:
    void reject() override;

  private:
    void waehle(const QString& mode);
    edk::RunContext& context_;
    std::unique_ptr<Ui::ERFMOD_WND> ui_;
};

// Opens the dialog modally with `owner` as its owner; true when it was shown.
bool erfassungsmodusWaehlen(edk::RunContext& context, QWidget* owner);

} // namespace edk::groups
