// What an event on a points field of a capture page means, for both capture windows' pages:
// focus in and out go to the page model, "+" types the field left last, Enter, Down and Up move
// the focus, a double-click on a row's P1 field opens the task tables. The widget performs the
// focus moves (they are protected members of QWidget).
#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <functional>

namespace edk
{

enum class Feldaktion { Keine, Verbraucht, Weiter, Zurueck };

// `n` is the field's number; `letzteAufgabenzeile` the last P1 field that opens the task tables.
template <class Modell>
Feldaktion punktfeldEreignis(Modell& m, int n, QEvent* event, int letzteAufgabenzeile,
                             const std::function<void()>& aufgabentabelle)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        m.feldBetreten(n);
        break;
    case QEvent::FocusOut:
        m.feldVerlassen(n);
        break;
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->text() == QLatin1String("+")) {
            m.plus(n);
            return Feldaktion::Weiter;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Down)
            return Feldaktion::Weiter;
        if (k->key() == Qt::Key_Up)
            return Feldaktion::Zurueck;
        break;
    }
    case QEvent::MouseButtonDblClick:
        if ((n - 1) % 3 == 0 && n <= letzteAufgabenzeile && aufgabentabelle) {
            aufgabentabelle();
            return Feldaktion::Verbraucht;
        }
        break;
    default:
        break;
    }
    return Feldaktion::Keine;
}

} // namespace edk
