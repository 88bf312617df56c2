#include "common/foundation/help/HelpKey.h"

#include "common/foundation/RunContext.h"
#include "common/foundation/help/Window_HILFE.h"
#include "platform/ui/ui.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace edk
{

namespace
{
const char* const kTopicProperty = "helpContext";

QString actionTopic(const QAction* action)
{
    return action ? action->property(kTopicProperty).toString() : QString();
}

bool isHelpKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_F1 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}
} // namespace

void setHelpTopic(QWidget* widget, const QString& topic)
{
    widget->setProperty(kTopicProperty, topic);
}

QString helpTopic(const QWidget* widget)
{
    return widget ? widget->property(kTopicProperty).toString().trimmed() : QString();
}

QString helpTopicFor(const QWidget* focused)
{
    for (const QWidget* w = focused; w; w = w->parentWidget()) {
        // An open menu: the highlighted item, else the menu's own entry.
        if (const auto* menu = qobject_cast<const QMenu*>(w)) {
            for (const QString& t :
                 {actionTopic(menu->activeAction()), actionTopic(menu->menuAction())})
                if (!t.trimmed().isEmpty())
                    return t.trimmed();
        } else if (const auto* bar = qobject_cast<const QMenuBar*>(w)) {
            const QString t = actionTopic(bar->activeAction());
            if (!t.trimmed().isEmpty())
                return t.trimmed();
        }
        const QString own = helpTopic(w);
        if (!own.isEmpty())
            return own;
    }
    return {};
}

HelpKey::HelpKey(RunContext& context, QString helpFolder)
    : context_(context), folder_(std::move(helpFolder))
{
    qApp->installEventFilter(this);
}

HelpKey::~HelpKey()
{
    qApp->removeEventFilter(this);
    // A help window above a dialog belongs to that dialog; a free one belongs to us.
    if (window_ && !window_->parentWidget())
        delete window_.data();
}

bool HelpKey::eventFilter(QObject* watched, QEvent* event)
{
    if (!isHelpKey(event))
        return QObject::eventFilter(watched, event);
    // Claim the key before any shortcut does, so that the press reaches us.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    // The window system hands the key to the focused control; wait for that delivery, so that
    // the control (or the open menu) that has the key names the topic.
    if (!watched->isWidgetType())
        return false;
    auto* focused = static_cast<QWidget*>(watched);
    // The help window's own F1 stays where it is.
    if (window_ && focused && (focused == window_ || window_->isAncestorOf(focused)))
        return true;
    showTopic(focused, helpTopicFor(focused));
    return true;
}

HILFE_WND* HelpKey::window() const
{
    return window_.data();
}

HILFE_WND* HelpKey::open(QWidget* from)
{
    if (!window_ || window_->book().folder().isEmpty()) {
        HelpBook book = HelpBook::load(folder_);
        if (!book.isValid()) {
            context_.ui().warning(from ? from->window() : nullptr, QStringLiteral("Hilfe"),
                                  QStringLiteral("Die Hilfe-Seiten wurden nicht gefunden:\r\n") +
                                      QDir::toNativeSeparators(folder_) +
                                      QStringLiteral("\r\nInstallieren Sie das Programm erneut."));
            return nullptr;
        }
        delete window_.data();
        window_ = new HILFE_WND(std::move(book));
    }
    // Above the modal dialog in use, so that it takes input while the dialog waits.
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == window_)
        owner = nullptr;
    if (window_->parentWidget() != owner) {
        // A window shown before keeps its place under its new owner; a new one keeps only its
        // size, so that its first show places it over the main window like every window.
        const bool placed = window_->testAttribute(Qt::WA_Moved);
        const QRect place = window_->geometry();
        window_->setParent(owner, Qt::Window);
        if (placed)
            window_->setGeometry(place);
        else
            window_->resize(place.size());
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    return window_;
}

bool HelpKey::showTopic(QWidget* from, const QString& topic)
{
    HILFE_WND* w = open(from);
    if (w)
        w->showTopic(topic);
    return w != nullptr;
}

bool HelpKey::showContents(QWidget* from)
{
    HILFE_WND* w = open(from);
    if (w)
        w->showContents();
    return w != nullptr;
}

bool HelpKey::showIndex(QWidget* from)
{
    HILFE_WND* w = open(from);
    if (w)
        w->showIndex();
    return w != nullptr;
}

} // namespace edk
