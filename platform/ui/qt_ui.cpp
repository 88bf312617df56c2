#include "platform/ui/qt_ui.h"

#include "platform/ui/start_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCompleter>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpacerItem>
#include <QThread>
#include <memory>

namespace ui
{

namespace
{

QMessageBox::StandardButton toQt(Reply r)
{
    switch (r) {
    case Reply::Abort:
        return QMessageBox::Abort;
    case Reply::Cancel:
        return QMessageBox::Cancel;
    case Reply::Ignore:
        return QMessageBox::Ignore;
    case Reply::No:
        return QMessageBox::No;
    case Reply::Ok:
        return QMessageBox::Ok;
    case Reply::Retry:
        return QMessageBox::Retry;
    case Reply::Yes:
        return QMessageBox::Yes;
    }
    return QMessageBox::Ok;
}

Reply fromQt(int b)
{
    switch (b) {
    case QMessageBox::Abort:
        return Reply::Abort;
    case QMessageBox::Cancel:
        return Reply::Cancel;
    case QMessageBox::Ignore:
        return Reply::Ignore;
    case QMessageBox::No:
        return Reply::No;
    case QMessageBox::Retry:
        return Reply::Retry;
    case QMessageBox::Yes:
        return Reply::Yes;
    default:
        return Reply::Ok;
    }
}

QMessageBox::StandardButtons buttonsOf(Buttons b)
{
    switch (b) {
    case Buttons::Ok:
        return QMessageBox::Ok;
    case Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo:
    case Buttons::YesNoOnly:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

// Qt's own folder dialog (the same on every desktop). Its name field completes inline rather
// than in a pop-up list: an open list takes the next mouse click for itself, so a click on the
// accept button after typing a name only closed the list and chose nothing.
QString chooseFolder(QWidget* owner, const QString& caption, const QString& dir,
                     QFileDialog::Options options)
{
    QFileDialog dialog(owner, caption, dialogStartFolder(dir));
    dialog.setOptions(options | QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name && name->completer())
        name->completer()->setCompletionMode(QCompleter::InlineCompletion);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QMessageBox::Icon iconOf(Kind kind)
{
    switch (kind) {
    case Kind::Warning:
        return QMessageBox::Warning;
    case Kind::Error:
        return QMessageBox::Critical;
    case Kind::Question:
        return QMessageBox::Question;
    case Kind::Information:
        break;
    }
    return QMessageBox::Information;
}

// A box that only its buttons answer: Escape and the close box (or Alt+F4) leave it open, where
// a plain box would take them for its escape button (No of a Yes/No box).
class ButtonsOnlyBox : public QMessageBox
{
  public:
    using QMessageBox::QMessageBox;

  protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->matches(QKeySequence::Cancel)) {
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

QString shownText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

} // namespace

int minimumBoxWidth(const QString& title, const QFont& font)
{
    // The window system draws the title larger and bold and keeps room for its icon and
    // buttons; both are reckoned generously.
    QFont titleFont = font;
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    return QFontMetrics(titleFont).horizontalAdvance(title) + 160;
}

QString titleOf(Kind kind, const QString& caption)
{
    if (!caption.trimmed().isEmpty())
        return caption;
    // A box without a caption would show the name of the program's file as its title.
    switch (kind) {
    case Kind::Warning:
        return QStringLiteral("Warnung");
    case Kind::Error:
        return QStringLiteral("Fehler");
    case Kind::Question:
        return QStringLiteral("Anfrage");
    case Kind::Information:
        break;
    }
    return QStringLiteral("Hinweis");
}

Reply QtUi::box(QWidget* owner, Kind kind, const QString& caption, const QString& text,
                Buttons buttons, Reply defaultReply)
{
    std::unique_ptr<QMessageBox> mb =
        buttons == Buttons::YesNoOnly
            ? std::make_unique<ButtonsOnlyBox>(iconOf(kind), titleOf(kind, caption),
                                               shownText(text), buttonsOf(buttons), owner)
            : std::make_unique<QMessageBox>(iconOf(kind), titleOf(kind, caption), shownText(text),
                                            buttonsOf(buttons), owner);
    if (mb->standardButtons() & toQt(defaultReply))
        mb->setDefaultButton(toQt(defaultReply));
    // A box with a short text would be narrower than its title, and the title bar would cut the
    // caption: the box is made as wide as the whole caption needs.
    if (auto* grid = qobject_cast<QGridLayout*>(mb->layout()))
        grid->addItem(new QSpacerItem(minimumBoxWidth(mb->windowTitle(), mb->font()), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return fromQt(mb->exec());
}

void QtUi::tone(int /*hz*/, int ms)
{
    // The desktop offers no tone generator of a given pitch; the system bell is the audible cue.
    QApplication::beep();
    QThread::msleep(static_cast<unsigned long>(std::max(0, ms)));
}

void QtUi::processEvents()
{
    QCoreApplication::processEvents();
}

QString QtUi::openFileName(QWidget* owner, const QString& caption, const QString& dir,
                           const QString& filter)
{
    return QFileDialog::getOpenFileName(owner, caption, dialogStartFolder(dir), filter);
}

QString QtUi::openFileNameReadOnly(QWidget* owner, const QString& caption, const QString& dir,
                                   const QString& filter, bool* readOnly)
{
    // Qt's own dialog (not the desktop's) so that the check box can join its layout.
    QFileDialog dialog(owner, caption, dialogStartFolder(dir), filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    auto* check = new QCheckBox(QStringLiteral("Schreibgeschützt öffnen"), &dialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(check, grid->rowCount(), 0, 1, grid->columnCount());
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (readOnly)
        *readOnly = chosen && check->isChecked();
    return chosen ? dialog.selectedFiles().first() : QString();
}

QStringList QtUi::openFileNames(QWidget* owner, const QString& caption, const QString& dir,
                                const QString& filter)
{
    return QFileDialog::getOpenFileNames(owner, caption, dialogStartFolder(dir), filter);
}

QString QtUi::saveFileName(QWidget* owner, const QString& caption, const QString& dir,
                           const QString& filter)
{
    return QFileDialog::getSaveFileName(owner, caption, dialogStartFolder(dir), filter);
}

QString QtUi::folder(QWidget* owner, const QString& caption, const QString& dir)
{
    return chooseFolder(owner, caption, dir, {});
}

QString QtUi::folder(QWidget* owner, const QString& caption, const QString& dir,
                     bool newFolderButton)
{
    // A read-only dialog offers no button that creates a folder.
    return chooseFolder(owner, caption, dir,
                        newFolderButton ? QFileDialog::Options() : QFileDialog::ReadOnly);
}

int QtUi::exec(QDialog& dialog)
{
    return dialog.exec();
}

void QtUi::wait(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

} // namespace ui
