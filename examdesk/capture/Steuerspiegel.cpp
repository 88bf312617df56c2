/*
 * Applies control states to widgets that are looked up by object name on every call. Text, ticks
 * and lists are set with the widget's signals blocked, so a change made by the model is not
 * mistaken for input by the user. Backgrounds go through one helper, which the window head uses as
 * well.
 */
#include "examdesk/capture/Steuerspiegel.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/RunContext.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace edk
{

QBrush pinselFarbe(const RunContext& context, Pinsel p)
{
    switch (p) {
    case Pinsel::Eingabe:
        return context.PINSEL_EINGABE;
    case Pinsel::Gesperrt:
        return context.PINSEL_NURLESEN;
    case Pinsel::Weiss:
        return context.PINSEL_WEISS;
    case Pinsel::Gruen:
        return context.PINSEL_FARBE2;
    case Pinsel::Tuerkis:
        return context.PINSEL_FARBE3;
    case Pinsel::Rot:
        return context.PINSEL_FARBE4;
    case Pinsel::Orange:
        return context.PINSEL_ORANGE;
    case Pinsel::Keiner:
        break;
    }
    // Keiner yields a brush without a style, which setzeHintergrund takes as the request to drop
    // the background.
    return QBrush();
}

void erfassungsKopfStil(const RunContext& context, QWidget* fenster)
{
    for (const char* name : {"SLE1", "SLE2", "SLE3", "CBEX1", "CBEX2", "CBEX3"})
        setzeHintergrund(context, fenster->findChild<QWidget*>(QLatin1String(name)),
                         Pinsel::Eingabe);
    for (const char* name : {"TXT300", "TXT119", "TXT301"}) {
        if (auto* w = fenster->findChild<QWidget*>(QLatin1String(name))) {
            QPalette p = w->palette();
            p.setColor(QPalette::WindowText, Qt::red);
            w->setPalette(p);
        }
    }
    if (auto* hilfe = fenster->findChild<QWidget*>(QStringLiteral("TXT119"))) {
        QFont bold(QStringLiteral("Arial"), 8);
        bold.setBold(true);
        hilfe->setFont(bold);
    }
}

void setzeHintergrund(const RunContext& context, QWidget* w, Pinsel p)
{
    if (!w)
        return;
    // Starting from the widget's own palette keeps other colours, such as the red text set by
    // erfassungsKopfStil.
    QPalette pal = w->palette();
    const QBrush b = pinselFarbe(context, p);
    if (b.style() == Qt::NoBrush) {
        w->setAutoFillBackground(false);
        // An empty palette returns the widget to its inherited colours, which also removes a text
        // colour set on it earlier.
        w->setPalette(QPalette());
        return;
    }
    // Labels paint their background with Window, edit fields with Base, so both roles get the
    // brush.
    pal.setBrush(QPalette::Window, b);
    pal.setBrush(QPalette::Base, b);
    w->setAutoFillBackground(true);
    w->setPalette(pal);
}

QWidget* Steuerspiegel::finde(const QString& name) const
{
    // findChild searches only below the root, so the root's own name is compared first; this lets
    // a model set the window itself.
    return root_->objectName() == name ? root_ : root_->findChild<QWidget*>(name);
}

void Steuerspiegel::text(const QString& name, const QString& text)
{
    QWidget* w = finde(name);
    if (!w) {
        if (sonst)
            sonst(name, text);
        return;
    }
    // The blocker lasts until the function returns and so covers whichever branch below applies. A
    // date field takes the text as a year: "2024" becomes 1 January 2024.
    const QSignalBlocker still(w);
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setEditText(text);
    else if (auto* d = qobject_cast<QDateEdit*>(w))
        datumSetzen(*d, QDate(text.toInt(), 1, 1));
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
}

void Steuerspiegel::aktiv(const QString& name, bool on)
{
    if (QWidget* w = finde(name))
        w->setEnabled(on);
}

void Steuerspiegel::sichtbar(const QString& name, bool on)
{
    if (QWidget* w = finde(name))
        w->setVisible(on);
}

void Steuerspiegel::haken(const QString& name, bool on)
{
    if (auto* b = qobject_cast<QAbstractButton*>(finde(name))) {
        const QSignalBlocker still(b);
        b->setChecked(on);
    }
}

void Steuerspiegel::pinsel(const QString& name, Pinsel p)
{
    setzeHintergrund(context_, finde(name), p);
}

void Steuerspiegel::liste(const QString& name, const QStringList& items)
{
    if (auto* c = qobject_cast<QComboBox*>(finde(name))) {
        const QSignalBlocker still(c);
        // Clearing and refilling changes the edit text, so it is saved and put back; a typed name
        // stays even when the new list does not contain it.
        const QString t = c->currentText();
        c->clear();
        c->addItems(items);
        c->setEditText(t);
    }
}

void Steuerspiegel::fokus(const QString& name)
{
    // On a points page the resulting FocusIn reaches feldBetreten, which records the focus without
    // notifying the mirror, so no loop arises.
    if (QWidget* w = finde(name))
        w->setFocus(Qt::OtherFocusReason);
}

} // namespace edk
