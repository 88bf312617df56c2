// SCHNITT_WND, "Schnittstellen-Zugang": the chooser of the nine import and export interfaces,
// opened by the candidate window. "Aus&führen" runs the chosen interface's command on the main
// window with the chooser as the owner of the window it opens, then the chooser closes. An
// import run that took candidates over calls the chooser's UPDATE, which reloads the chooser's
// own owner through its SETUP. A button whose command has no window yet or is not granted to the
// user is greyed like its menu item; the command still checks the right itself.
#pragma once

#include "examdesk/shell/Besitzer.h"

#include <QDialog>
#include <functional>
#include <memory>

class QRadioButton;

namespace Ui
{
class SCHNITT_WND;
}

namespace edk::escape
{

class SCHNITT_WND : public QDialog, public shell::Aktualisierbar
{
    Q_OBJECT
  public:
    explicit SCHNITT_WND(QWidget* owner);
    ~SCHNITT_WND() override;

    // Greys the buttons without a usable command and presses the first usable one ("ESCAPE
    // Import" when it is usable). Always true.
    bool SETUP();
    void PSHOK();
    void PSHCANCEL();
    void UPDATE() override;

    // The buttons in their order with their command numbers.
    struct Wahl {
        QRadioButton* knopf;
        int befehl;
    };
    const std::vector<Wahl>& wahlen() const { return wahlen_; }

  private:
    std::unique_ptr<Ui::SCHNITT_WND> ui_;
    std::vector<Wahl> wahlen_;
};

// The candidate window's "Daten-Import Schnittstellen": the chooser with `owner`, shown modally.
void SCHNITTSTELLEN(QWidget* owner);

// How UPDATE reloads the chooser's owner (the candidate window's SETUP without arguments).
// Unset, an owner that offers shell::Einrichtbar is set up again.
using BesitzerNeuLaden = std::function<void(QWidget* owner)>;
void setBesitzerNeuLaden(BesitzerNeuLaden f);

} // namespace edk::escape
