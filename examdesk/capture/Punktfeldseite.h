// The widget side that the tab pages of both capture windows share: the points fields
// "SLE1".."SLE<n>" take up to three digits and hand typing, focus changes, "+", Enter, Up and
// Down and the double-click on a row's P1 field to the page model (Punktfeldereignis.h); the
// model's control state is shown on the page's widgets (Steuerspiegel). A page class adds its
// form, its own controls and what the task-table window asks of it.
#pragma once

#include "examdesk/capture/Steuerspiegel.h"

#include <QWidget>
#include <functional>

namespace edk
{

// What the widget side of a page needs of its model (Punkteseite provides it).
class Punktfelder
{
  public:
    virtual ~Punktfelder() = default;
    virtual Steuerzustand& z() = 0;
    virtual void getippt(int n, const QString& text) = 0;
    virtual void feldBetreten(int n) = 0;
    virtual void feldVerlassen(int n) = 0;
    virtual void plus(int n) = 0;
};

class Punktfeldseite : public QWidget
{
    Q_OBJECT
  public:
    ~Punktfeldseite() override;
    QWidget* feld(int n) const;

  protected:
    Punktfeldseite(RunContext& context, QWidget* owner, Punktfelder& modell);
    // Wires the points fields 1..`felder` of the form (after setupUi); the P1 fields up to
    // `letzteAufgabenzeile` open the task tables on a double-click.
    void punktfelderVerdrahten(int felder, int letzteAufgabenzeile);
    // Shows the state the model holds and from now on each change (the last step of a page's
    // construction, after its own controls are set up).
    void modellZeigen();
    // The opening of the task tables for the row starting at `fieldName`; empty while the page
    // has no task-table hook.
    virtual std::function<void()> aufgabentabelleFuer(const QString& fieldName) = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Punktfelder& modell_;
    Steuerspiegel spiegel_;
    int letzteAufgabenzeile_ = 0;
};

} // namespace edk
