/*
 * Plays the user's part without opening a window: each call takes its answer from the front of a
 * queue and appends what was asked to a record for later checks. An empty queue gives a fixed
 * answer instead of blocking. File and folder dialogs share the one path queue, so paths must be
 * queued in the order the dialogs will be opened.
 */
#include "platform/ui/scripted_ui.h"

#include "platform/ui/start_folder.h"

#include <QCoreApplication>
#include <QDialog>
#include <optional>

namespace ui
{

namespace
{
// What Escape answers in a Qt box with these buttons (YesNoOnly: none, the box stays).
std::optional<Reply> escapeReply(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return Reply::Ok;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
    case Buttons::RetryCancel:
        return Reply::Cancel;
    case Buttons::YesNo:
        return Reply::No;
    case Buttons::AbortRetryIgnore:
        return Reply::Abort;
    case Buttons::YesNoOnly:
        break;
    }
    return std::nullopt;
}
} // namespace

Reply ScriptedUi::box(QWidget*, Kind kind, const QString& caption, const QString& text,
                      Buttons buttons, Reply defaultReply)
{
    Reply r = Reply::Ok;
    // An Ok box takes nothing from the queue, so replies are queued for real questions alone.
    if (buttons != Buttons::Ok) {
        for (;;) {
            // Tested on each pass, so a YesNoOnly box that finds nothing after a kEscape ends with
            // the default reply.
            if (replies.empty()) {
                r = defaultReply;
                break;
            }
            r = replies.front();
            replies.pop_front();
            if (r != kEscape)
                break;
            // With kEscape, Yes queued, a YesNo box returns No and leaves Yes for the next
            // question; a YesNoOnly box counts one ignored Escape and returns Yes.
            if (const std::optional<Reply> answer = escapeReply(buttons)) {
                r = *answer;
                break;
            }
            ++escapesIgnored;
        }
    }
    boxes.push_back({kind, caption, text, buttons, r, defaultReply});
    return r;
}

void ScriptedUi::tone(int hz, int ms)
{
    tones.emplace_back(hz, ms);
}

void ScriptedUi::processEvents()
{
    ++processEventsCalls;
    QCoreApplication::processEvents();
}

namespace
{
QString takePath(std::deque<QString>& q)
{
    if (q.empty())
        return {};
    QString p = q.front();
    q.pop_front();
    return p;
}
} // namespace

QString ScriptedUi::openFileName(QWidget*, const QString&, const QString& dir, const QString&)
{
    dialogFolders.push_back(dialogStartFolder(dir));
    return takePath(paths);
}

QString ScriptedUi::openFileNameReadOnly(QWidget* owner, const QString& caption, const QString& dir,
                                         const QString& filter, bool* readOnly)
{
    const bool ro = !readOnlyAnswers.empty() && readOnlyAnswers.front();
    // The check box answer is used up even when the path comes back empty, which keeps both queues
    // in step, one entry per call.
    if (!readOnlyAnswers.empty())
        readOnlyAnswers.pop_front();
    const QString path = openFileName(owner, caption, dir, filter);
    if (readOnly)
        *readOnly = !path.isEmpty() && ro;
    return path;
}

QStringList ScriptedUi::openFileNames(QWidget*, const QString&, const QString& dir, const QString&)
{
    dialogFolders.push_back(dialogStartFolder(dir));
    QString p = takePath(paths);
    // One queue entry holds the whole selection, separated by newlines: "a\nb" gives two files.
    // The empty case is split off because splitting an empty string would give a list of one empty
    // name, not a cancelled dialog.
    return p.isEmpty() ? QStringList{} : p.split(QLatin1Char('\n'));
}

QString ScriptedUi::saveFileName(QWidget*, const QString&, const QString& dir, const QString&)
{
    dialogFolders.push_back(dialogStartFolder(dir));
    return takePath(paths);
}

QString ScriptedUi::folder(QWidget*, const QString&, const QString& dir)
{
    dialogFolders.push_back(dialogStartFolder(dir));
    folderNewButton.push_back(true);
    return takePath(paths);
}

QString ScriptedUi::folder(QWidget*, const QString&, const QString& dir, bool newFolderButton)
{
    dialogFolders.push_back(dialogStartFolder(dir));
    folderNewButton.push_back(newFolderButton);
    return takePath(paths);
}

int ScriptedUi::exec(QDialog& dialog)
{
    dialogs.push_back(dialog.windowTitle());
    if (dialogHandlers.empty())
        return QDialog::Rejected;
    // Taken off the queue before it runs, so that a handler which opens a further dialog through
    // exec finds the next handler, not itself.
    auto handler = std::move(dialogHandlers.front());
    dialogHandlers.pop_front();
    return handler(dialog);
}

void ScriptedUi::wait(int)
{
    QCoreApplication::processEvents();
}

QStringList ScriptedUi::log() const
{
    QStringList out;
    for (const auto& b : boxes)
        out << b.caption + QLatin1Char('|') + b.text;
    return out;
}

bool ScriptedUi::shown(const QString& caption, const QString& textPart) const
{
    for (const auto& b : boxes)
        if (b.caption == caption && (textPart.isEmpty() || b.text.contains(textPart)))
            return true;
    return false;
}

} // namespace ui
