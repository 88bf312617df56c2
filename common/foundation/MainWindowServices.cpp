/*
 * The default behaviour of the main-window services when no real main window stands behind them.
 * Those that need only the desktop, the screen or a message box do their work; the others do
 * nothing or answer with null, false or an empty value. A derived class replaces what it can
 * offer, and hasChild() and openThroughMainWindow() build their answers on other methods of the
 * class.
 */
#include "common/foundation/MainWindowServices.h"

#include "common/foundation/RunContext.h"
#include "platform/system/desktop.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/ui.h"

#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace edk
{

namespace
{

// Keeps the windows alive while a run works.
class PumpingProgress final : public Progress
{
  public:
    explicit PumpingProgress(ui::Ui& ui) : ui_(ui) {}
    void updateBar(uint32_t n) override
    {
        // Events are handled at 0, 64, 128 and so on, which keeps the windows alive without paying
        // for it at every step.
        if (n % 64 == 0)
            ui_.processEvents();
    }

  private:
    ui::Ui& ui_;
};

} // namespace

void MainWindowServices::fitIntoScreen(QWidget* w, bool force)
{
    QScreen* screen = w ? QGuiApplication::primaryScreen() : nullptr;
    // With the setting WndMove on, a window is left where it is unless the caller forces the
    // correction.
    if (!screen || (context_.settings().WndMove && !force))
        return;
    const QRect virt = screen->virtualGeometry();
    QRect r = w->frameGeometry();
    bool moved = false;
    if (r.left() < 0) {
        r.moveLeft(0);
        moved = true;
    }
    if (r.top() < 0) {
        r.moveTop(0);
        moved = true;
    }
    // This comes after the left edge and has the last word: a window 1000 wide on a screen of 800
    // ends at left -200, its right edge visible.
    if (r.left() + r.width() > virt.width()) {
        r.moveLeft(virt.width() - r.width());
        moved = true;
    }
    // Below, up to half the height may hang out. On a screen 1000 high, a window of 400 at top 700
    // stays (100 over), while one at top 900 (300 over) moves to 800.
    if (r.top() + r.height() - virt.height() > r.height() / 2) {
        r.moveTop(virt.height() - r.height() / 2);
        moved = true;
    }
    if (moved)
        w->move(r.topLeft());
}

void MainWindowServices::callMailClient(QWidget*, const QString& address)
{
    sys::openWithDesktop(QStringLiteral("mailto:") + address);
}

bool MainWindowServices::callExplorer(QWidget*, const QString& file)
{
    return sys::openWithDesktop(file);
}

int MainWindowServices::freeResourcesPercent()
{
    const qint64 total = memory_ ? memory_->totalBytes : sys::totalMemoryBytes();
    const qint64 avail = memory_ ? memory_->freeBytes : sys::freeMemoryBytes();
    // An unknown total would divide by zero; unusable figures count as everything free.
    if (total <= 0 || avail < 0)
        return 100;
    // Multiplied before dividing, as the integer division would otherwise give 0 for anything
    // below the full total: 3 of 8 gives 37.
    return static_cast<int>(avail * 100 / total);
}

std::unique_ptr<Progress> MainWindowServices::progress(QWidget*, const QString&)
{
    return std::make_unique<PumpingProgress>(context_.ui());
}

void MainWindowServices::showReport(QWidget* owner, const QString& text)
{
    context_.ui().information(owner, QStringLiteral("Information"), text);
}

void MainWindowServices::showWaitBox(const QString&) {}

void MainWindowServices::closeWaitBox() {}

void MainWindowServices::enableMainMenu(bool) {}

void MainWindowServices::showStatusText(const QString&) {}

void MainWindowServices::setBusyPointer(bool) {}

QString MainWindowServices::checkRequirements(QWidget*)
{
    return {};
}

void MainWindowServices::sendToChildren(const QString&) {}

bool MainWindowServices::addMdiChild(QWidget*, int)
{
    return false;
}

QWidget* MainWindowServices::window() const
{
    return nullptr;
}

void MainWindowServices::registerChild(QWidget*) {}

void MainWindowServices::unregisterChild(QWidget*) {}

QList<QWidget*> MainWindowServices::childWindows() const
{
    return {};
}

bool MainWindowServices::hasChild(const QString& name) const
{
    const QList<QWidget*> children = childWindows();
    return std::any_of(children.begin(), children.end(), [&name](const QWidget* w) {
        return w->objectName().compare(name, Qt::CaseInsensitive) == 0;
    });
}

void MainWindowServices::openThroughMainWindow(QWidget* owner, const QString& file)
{
    // With window() null, as it is by default, the file is not opened at all.
    if (window())
        callExplorer(owner, file);
}

void MainWindowServices::setTitle(const QString&) {}

void MainWindowServices::endProgram() {}

bool MainWindowServices::startProgram(const QString&, const QStringList&, const QString&)
{
    return false;
}

bool MainWindowServices::hasCommand(int) const
{
    return false;
}

void MainWindowServices::runCommand(int, QWidget*) {}

void MainWindowServices::printResultList(int, const QString&, bool) {}

void closeMdiChild(QWidget& child)
{
    // Inside an MDI area the sub-window is the parent, and closing it takes frame and child
    // together. A child without a parent, or with another kind of parent, is closed itself.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(child.parentWidget()))
        frame->close();
    else
        child.close();
}

} // namespace edk
