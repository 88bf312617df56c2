// The start hints window: shows the hints file "info21.txt" of the program folder at every start
// until the user ticks that it shall no longer appear. Every click on the check box stores the
// setting "StartInfo" at once ("FALSE" when ticked, "TRUE" when not). Modal, no close box.
#pragma once

#include "common/foundation/RunContext.h"
#include <QDialog>
#include <memory>

namespace Ui
{
class START_WND;
}

class QCheckBox;

namespace edk
{

class START_WND : public QDialog
{
    Q_OBJECT
  public:
    static inline const QString HINTS_FILE = QStringLiteral("info21.txt");
    static inline const QString NOT_FOUND = QStringLiteral(",Info21.txt' Datei nicht gefunden");

    START_WND(edk::RunContext& context, QWidget* oOwner);

    ~START_WND() override;

    bool SETUP();
    void BUTTONCLICK(QCheckBox* clicked);
    void PSHCANCEL();

    QString hints() const;

  protected:
    void reject() override; // Esc

  private:
    edk::RunContext& context_;
    std::unique_ptr<Ui::START_WND> ui_;
};

} // namespace edk
