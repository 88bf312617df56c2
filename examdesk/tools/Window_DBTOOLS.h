// TOOL_WND "Prüfling-Datenbank-Werkzeuge": chooses one examination (period, season, part, an
// optional group) of the installation's trade area, keeps the record numbers of its candidates
// in exam-number order, and starts the bulk changes ("OK") and the whole-table runs. The owner
// decides which whole-table buttons are offered: a candidate window (candidates::PrueflingsListe)
// gets the list without contract number, any other owner the duplicate removal and the period
// deletion.
#pragma once

#include "common/foundation/dialogs/RunWindow.h"
#include "examdesk/tools/Werkzeug_Auswahl.h"

#include <QDialog>
#include <memory>
#include <vector>

namespace edk
{
class RunContext;
}

namespace Ui
{
class TOOL_WND;
}

namespace edk::candidates
{
class PrueflingsListe;
}

namespace edk::groups
{
class Services;
}

namespace edk::tools
{

class TOOL_WND : public RunWindow
{
    Q_OBJECT
  public:
    // `groups` finds the task tables of a move-out.
    TOOL_WND(RunContext& context, groups::Services& groups, QWidget* owner);
    ~TOOL_WND() override;

    // Prepares the window for the current period, Teil 1, and shows the box "Wichtiger
    // Hinweis". Always true.
    bool SETUP();
    // Rebuilds the list of the chosen examination and the states that depend on it.
    void HOLEDATEN();
    void SETCHK(bool enable);
    void SETCONTROLS(bool enable);

    void PSHOK();
    void PSHCANCEL() override;
    void PSHDOPPELT();
    void PSHAVNR();
    void PSHDELFINISH();
    void PSHERGEBNISSE();
    void PSHDELZEITRAUM();

    const std::vector<uint32_t>& liste() const { return aList_; }
    Pruefungswahl wahl() const;

  private:
    candidates::PrueflingsListe* besitzer() const;
    void checkClicked(int number);
    void updateOk();
    void startChanged();
    void groupsLeft();
    void offsetLeft();
    int count() const;
    // Freezes the window around a long run and frees it afterwards (or closes it when "Ende"
    // was pressed twice during the run); `run` returns normally.
    template <class F> void langerLauf(F run);

    groups::Services& groups_;
    std::unique_ptr<Ui::TOOL_WND> ui_;
    std::vector<uint32_t> aList_;
    bool listeGelesen_ = false;       // the list of the current choice was read (HOLEDATEN)
    bool schliessenNachLauf_ = false; // "Ende" was pressed again during the run
    bool inSetup_ = false;
};

// Opens TOOL_WND modally with `owner` as owner (28759 and the candidate window's button).
void DB_TOOLS(RunContext& context, groups::Services& groups, QWidget* owner);

} // namespace edk::tools
