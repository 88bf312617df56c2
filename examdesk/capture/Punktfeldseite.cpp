/*
 * Connects the widgets of a points page with its model in both directions. Typing and field events
 * go to the model, and the model's changes come back through the mirror. Wiring and mirroring find
 * widgets by object name, so the form must be built before either runs.
 */
#include "examdesk/capture/Punktfeldseite.h"

#include "examdesk/capture/Punktfeldereignis.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace edk
{

Punktfeldseite::Punktfeldseite(RunContext& context, QWidget* owner, Punktfelder& modell)
    : QWidget(owner), modell_(modell), spiegel_(context, this)
{
}

Punktfeldseite::~Punktfeldseite()
{
    // The mirror is a member and dies with this page, so the model must drop its pointer first;
    // the model has to outlive the page.
    modell_.z().setBeobachter(nullptr);
}

QWidget* Punktfeldseite::feld(int n) const
{
    return findChild<QWidget*>(QStringLiteral("SLE%1").arg(n));
}

void Punktfeldseite::punktfelderVerdrahten(int felder, int letzteAufgabenzeile)
{
    letzteAufgabenzeile_ = letzteAufgabenzeile;
    auto* ziffern =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
    for (int n = 1; n <= felder; ++n) {
        auto* e = findChild<QLineEdit*>(QStringLiteral("SLE%1").arg(n));
        e->setValidator(ziffern);
        e->installEventFilter(this);
        // textEdited fires for typing but not for setText, so values written by the model do not
        // return as input.
        connect(e, &QLineEdit::textEdited, this,
                [this, n](const QString& t) { modell_.getippt(n, t); });
    }
    feld(1)->setToolTip(QStringLiteral(
        "Doppelklick öffnet Aufgabenerfassung wenn mehr als 1 Aufgabe vorhanden ist"));
}

void Punktfeldseite::modellZeigen()
{
    modell_.z().wiedergeben(spiegel_);
    modell_.z().setBeobachter(&spiegel_);
}

bool Punktfeldseite::eventFilter(QObject* watched, QEvent* event)
{
    const QString name = watched->objectName();
    // "SLE12" gives 12; a name without a number after "SLE" gives 0 and goes to the base class.
    const int n = name.startsWith(QLatin1String("SLE")) ? name.mid(3).toInt() : 0;
    if (n == 0)
        return QWidget::eventFilter(watched, event);
    switch (punktfeldEreignis(modell_, n, event, letzteAufgabenzeile_,
                              aufgabentabelleFuer(QStringLiteral("SLE%1").arg(n)))) {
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

} // namespace edk
