#include "examdesk/capture_gp1/Window_TC1_PAGE.h"

#include "common/foundation/help/HelpKey.h"
#include "examdesk/capture/Punktfeldereignis.h"
#include "ui_TC1_Page1.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace edk::gp1
{

namespace
{
int nummerVon(const QObject* o)
{
    const QString n = o->objectName();
    return n.startsWith(QLatin1String("SLE")) ? n.mid(3).toInt() : 0;
}
} // namespace

TC1_PAGE1::TC1_PAGE1(RunContext& context, QWidget* owner, Gruppenseite& modell)
    : QWidget(owner), ui_(new Ui::TC1_Page1), m_(modell), spiegel_(context, this),
      fenster_(qobject_cast<ERFGP1_WND*>(owner))
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("TC1_PAGE%1").arg(modell.nummer()));
    edk::setHelpTopic(this, QStringLiteral("Gruppe"));
    auto* ziffern =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
    for (int n = 1; n <= 21; ++n) {
        auto* e = findChild<QLineEdit*>(Gruppenseite::feld(n));
        e->setValidator(ziffern);
        e->installEventFilter(this);
        connect(e, &QLineEdit::textEdited, this, [this, n](const QString& t) { m_.getippt(n, t); });
    }
    ui_->SLE1->setToolTip(QStringLiteral(
        "Doppelklick öffnet Aufgabenerfassung wenn mehr als 1 Aufgabe vorhanden ist"));
    // The row label carries the talk-phase divisor as well; a smaller font keeps it in its cell.
    QFont klein = ui_->TXT129->font();
    klein.setPointSize(7);
    ui_->TXT129->setFont(klein);
    connect(ui_->CHK1, &QCheckBox::clicked, this, [this](bool on) { m_.BUTTONCLICK(1, on); });
    connect(ui_->CHK2, &QCheckBox::clicked, this, [this](bool on) { m_.BUTTONCLICK(2, on); });
    m_.z().wiedergeben(spiegel_);
    m_.z().setBeobachter(&spiegel_);
}

TC1_PAGE1::~TC1_PAGE1()
{
    m_.z().setBeobachter(nullptr);
}

QWidget* TC1_PAGE1::feld(int n) const
{
    return findChild<QWidget*>(Gruppenseite::feld(n));
}

bool TC1_PAGE1::eventFilter(QObject* watched, QEvent* event)
{
    const int n = nummerVon(watched);
    if (n == 0)
        return QWidget::eventFilter(watched, event);
    std::function<void()> tabelle;
    if (aufgabentabelle)
        tabelle = [this, n]() { aufgabentabelle(*this, Gruppenseite::feld(n)); };
    switch (punktfeldEreignis(m_, n, event, 13, tabelle)) {
    case Feldaktion::Weiter:
        focusNextChild();
        return true;
    case Feldaktion::Zurueck:
        focusPreviousChild();
        return true;
    case Feldaktion::Verbraucht:
        return true;
    case Feldaktion::Keine:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace edk::gp1
