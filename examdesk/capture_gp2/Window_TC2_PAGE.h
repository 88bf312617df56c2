// TC2_PAGE1..TC2_PAGE4: the area tab pages of the Teil-2 capture window, built from the form
// "TC2_Page1". A page only shows its Bereichsseite model and hands the user's typing, focus
// changes, box clicks, the button "notwendige Punkte", the "+" key and the double-click on a
// row's first field to it.
#pragma once

#include "examdesk/capture/Punktfeldseite.h"
#include "examdesk/capture_gp2/Bereichsseite.h"
#include "examdesk/groups/Services.h"

#include <functional>
#include <memory>

namespace Ui
{
class TC2_Page1;
}

namespace edk::gp2
{

class ERFGP2_WND;

class TC2_PAGE1 : public Punktfeldseite, public groups::AufgabentabelleSeite
{
    Q_OBJECT
  public:
    TC2_PAGE1(RunContext& context, QWidget* owner, Bereichsseite& modell);
    ~TC2_PAGE1() override;

    Bereichsseite& modell() { return m_; }
    // Double-click on a row's P1 field (SLE1 .. SLE13): the task-table hook, empty until wired.
    std::function<void(TC2_PAGE1& page, const QString& fieldName)> aufgabentabelle;

    // What the task-table window calls on the page (its AufgabentabelleSeite interface).
    QString seitenTitel() const override { return m_.titel(); }
    Textzeilen GRUPPE() const override { return const_cast<Bereichsseite&>(m_).GRUPPE(); }
    bool SLEUPDATE(const QString& fieldName, const QStringList& values) override
    {
        return m_.SLEUPDATE(fieldName, values);
    }
    groups::AufgabentabelleErfassung* ERFASSUNGSFENSTER() const override;
    void SETFOC() { m_.SETFOC(); }

  protected:
    std::function<void()> aufgabentabelleFuer(const QString& fieldName) override;

  private:
    std::unique_ptr<Ui::TC2_Page1> ui_;
    Bereichsseite& m_;
};

} // namespace edk::gp2
