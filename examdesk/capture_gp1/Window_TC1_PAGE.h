// TC1_PAGE1..TC1_PAGE5: the group tab pages of ERFGP1_WND, built from the form "TC1_Page1". A
// page only shows its Gruppenseite model and hands the user's typing, focus changes, box clicks,
// the "+" key and the double-click on a row's first field to it.
#pragma once

#include "examdesk/capture/Punktfeldseite.h"
#include "examdesk/capture_gp1/Gruppenseite.h"
#include "examdesk/capture_gp1/Window_ERFGP1.h"

#include <functional>
#include <memory>

namespace Ui
{
class TC1_Page1;
}

namespace edk::gp1
{

class TC1_PAGE1 : public Punktfeldseite, public groups::AufgabentabelleSeite
{
    Q_OBJECT
  public:
    TC1_PAGE1(RunContext& context, QWidget* owner, Gruppenseite& modell);
    ~TC1_PAGE1() override;

    Gruppenseite& modell() { return m_; }
    // Double-click on a row's P1 field (SLE1, SLE4, SLE7, SLE10, SLE13): the task-table hook.
    std::function<void(TC1_PAGE1& page, const QString& fieldName)> aufgabentabelle;

    // What the task-table window calls on the page (its AufgabentabelleSeite interface).
    QString seitenTitel() const override { return m_.titel(); }
    Textzeilen GRUPPE() const override { return m_.GRUPPE(); }
    bool SLEUPDATE(const QString& fieldName, const QStringList& values) override
    {
        return m_.SLEUPDATE(fieldName, values);
    }
    ERFGP1_WND* ERFASSUNGSFENSTER() const override { return fenster_; }
    void SETFOC() { m_.SETFOC(); }

  protected:
    std::function<void()> aufgabentabelleFuer(const QString& fieldName) override;

  private:
    std::unique_ptr<Ui::TC1_Page1> ui_;
    Gruppenseite& m_;
    ERFGP1_WND* fenster_;
};

// The four other pages add nothing but their default caption.
class TC1_PAGE2 : public TC1_PAGE1
{
    Q_OBJECT
  public:
    using TC1_PAGE1::TC1_PAGE1;
};
class TC1_PAGE3 : public TC1_PAGE1
{
    Q_OBJECT
  public:
    using TC1_PAGE1::TC1_PAGE1;
};
class TC1_PAGE4 : public TC1_PAGE1
{
    Q_OBJECT
  public:
    using TC1_PAGE1::TC1_PAGE1;
};
class TC1_PAGE5 : public TC1_PAGE1
{
    Q_OBJECT
  public:
    using TC1_PAGE1::TC1_PAGE1;
};

} // namespace edk::gp1
