/*
 * Helpers for the program's controls and windows that keep nothing between calls. They search a
 * list, either the one handed in or Qt's top-level widgets, and report through the context's boxes
 * and short tones. The 100-point box builds on the silent check, and the shorter FENSTERPOS reads
 * the primary screen's sizes and leaves the reckoning to the other. Code that touches widgets has
 * to run in the GUI thread.
 */
#include "common/foundation/Funktionen_API.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Globals.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QThread>
#include <QWidget>

namespace edk
{

namespace
{

using edk::kCrLf;
// Two eighteenths of a second, the length of the warning tones.
constexpr int kToneMs = 111;

void setBackground(QWidget* w, const QBrush& brush)
{
    // Works on a copy of the widget's palette, so the other colour roles stay as they are; Base is
    // the role text fields paint their background with.
    QPalette p = w->palette();
    p.setBrush(QPalette::Base, brush);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

void CLEARCONTROL(edk::RunContext& context, QWidget* owner, const QList<QWidget*>& controls,
                  int first, int last, const QString& prefixIn, bool editable, bool enable,
                  bool clear)
{
    Q_UNUSED(owner);
    const QString prefix = prefixIn.toUpper();
    // A number without a matching control is passed over and the run goes on. With a prefix
    // outside the known five a control is still enabled or disabled, but nothing is cleared.
    for (int n = first; n <= last; ++n) {
        const QString name = prefix + QString::number(n);
        QWidget* control = nullptr;
        for (QWidget* w : controls) {
            if (w && w->objectName().toUpper() == name) {
                control = w;
                break;
            }
        }
        if (!control)
            continue;
        control->setEnabled(enable);
        if (clear) {
            if (prefix == QLatin1String("TXT")) {
                if (auto* l = qobject_cast<QLabel*>(control))
                    l->clear();
                else if (auto* b = qobject_cast<QAbstractButton*>(control))
                    b->setText(QString());
            } else if (prefix == QLatin1String("SLE") || prefix == QLatin1String("MLE")) {
                if (auto* e = qobject_cast<QLineEdit*>(control))
                    e->clear();
                else if (auto* t = qobject_cast<QTextEdit*>(control))
                    t->clear();
                else if (auto* pt = qobject_cast<QPlainTextEdit*>(control))
                    pt->clear();
            } else if (prefix == QLatin1String("CHK")) {
                if (auto* c = qobject_cast<QAbstractButton*>(control))
                    c->setChecked(false);
            } else if (prefix == QLatin1String("RDB")) {
                if (auto* r = qobject_cast<QAbstractButton*>(control)) {
                    // An exclusive radio button cannot be released while it is exclusive.
                    const bool exclusive = r->autoExclusive();
                    r->setAutoExclusive(false);
                    r->setChecked(false);
                    r->setAutoExclusive(exclusive);
                }
            }
        }
        // Runs even without `clear`, so a call can change the editing state and keep the text.
        if (prefix == QLatin1String("SLE") || prefix == QLatin1String("MLE")) {
            if (auto* e = qobject_cast<QLineEdit*>(control))
                e->setReadOnly(!editable);
            else if (auto* t = qobject_cast<QTextEdit*>(control))
                t->setReadOnly(!editable);
            else if (auto* pt = qobject_cast<QPlainTextEdit*>(control))
                pt->setReadOnly(!editable);
            setBackground(control, editable ? context.PINSEL_EINGABE : context.PINSEL_WEISS);
        }
    }
}

bool mehrAls100Punkte(const QString& value)
{
    return leadingNumber(value.trimmed()) > 100;
}

bool MAXCONTROL(edk::RunContext& context, const QString& value)
{
    if (mehrAls100Punkte(value)) {
        context.ui().information(nullptr, QStringLiteral("Fehler"),
                                 QStringLiteral("Sie haben mehr als 100 Punkte vergeben"));
        return true;
    }
    return false;
}

QPoint FENSTERPOS(int x, int y, int width, int height, QSize virtualScreen, QSize primaryScreen)
{
    // Equal widths are taken as a single monitor. On one 1920 wide, x = 1921 gives the tone and
    // {0, 0}, while x = 1920 goes on and is pulled back below, to 1120 for a window 800 wide.
    if (virtualScreen.width() == primaryScreen.width() && x > primaryScreen.width()) {
        sys::tone(800, kToneMs);
        return {0, 0};
    }
    if (y > virtualScreen.height() - height)
        y = virtualScreen.height() - height;
    // This limit is the tighter one where the primary screen is lower than all monitors together:
    // with heights 1080 and 1440, a window 400 high at y = 1200 goes to 1040 first, then to 680. x
    // is held only against the combined width.
    if (y + height > primaryScreen.height())
        y = primaryScreen.height() - height;
    if (x > virtualScreen.width() - width)
        x = virtualScreen.width() - width;
    return {x, y};
}

QPoint FENSTERPOS(int x, int y, int width, int height)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {x, y};
    return FENSTERPOS(x, y, width, height, screen->virtualSize(), screen->size());
}

double HOLEWINDOWMULTIX(const QWidget* window, int referenceWidth)
{
    // A null window counts as 0 wide, which yields 0 against a positive reference. A reference of
    // 0 or less yields 1, so it is never divided by. 1200 against 800 gives 1.5.
    const double w = window ? window->width() : 0;
    return (referenceWidth > 0 && w != referenceWidth) ? w / referenceWidth : 1.0;
}

double HOLEWINDOWMULTIY(const QWidget* window, int referenceHeight)
{
    const double h = window ? window->height() : 0;
    return (referenceHeight > 0 && h != referenceHeight) ? h / referenceHeight : 1.0;
}

QList<QWidget*> GETALLTHREADWINDOWS(const QThread* thread)
{
    const QThread* t = thread ? thread : (qApp ? qApp->thread() : QThread::currentThread());
    QList<QWidget*> r;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w && w->thread() == t)
            r.append(w);
    return r;
}

QString GETUSER()
{
    const QString name = sys::networkUserName();
    // A name of 31 characters still passes. The 32 blanks are not an empty string, so callers must
    // trim before testing for a missing name.
    if (name.isEmpty() || name.size() > 31)
        return QString(32, QLatin1Char(' '));
    return name;
}

bool DATEI_OFFEN(edk::RunContext& context, QWidget* owner, const QString& fileName,
                 const QString& kind)
{
    // The windows of the program with their captions, blanks removed at both ends.
    QList<std::pair<QWidget*, QString>> windows;
    // The list is complete before the first box opens, so the number in the box title, which
    // counts all listed windows, stays the same for each hit.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w)
            windows.append({w, w->windowTitle().trimmed()});
    bool found = false;
    for (const auto& [w, caption] : windows) {
        // An empty name would be contained in every caption, so it is ruled out first. The search
        // is case-sensitive and accepts a part of the caption: "Liste.txt" is found in "Editor -
        // Liste.txt".
        if (caption.isEmpty() || fileName.isEmpty() || !caption.contains(fileName))
            continue;
        found = true;
        sys::tone(1000, kToneMs);
        context.ui().information(
            owner,
            QStringLiteral("Hinweis auf eine bereits geöffnete Datei (") +
                QString::number(windows.size()) + QLatin1Char(')'),
            QStringLiteral("Eine Datei mit dem Namen: ") + kCrLf + caption + kCrLf +
                QStringLiteral("ist bereits in einer Instanz geöffnet!") + kCrLf +
                QStringLiteral("Die aktuell auszugebende ") +
                (kind.isEmpty() ? QString() : kind + QLatin1Char('-')) + QStringLiteral("Datei >") +
                fileName + QStringLiteral("< kann nicht ausgeführt werden.") + kCrLf + kCrLf +
                QStringLiteral("Bitte schließen Sie erst die bereits geöffnete Datei."));
    }
    return found;
}

} // namespace edk
