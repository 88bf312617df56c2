// A user interface for tests: records every box, tone and dialog and answers from scripts.
// Questions take the next queued reply (or, when the queue is empty, the box's default: the
// user pressed Return); a queued kEscape presses Escape (or the close box): a box answers it as
// the Qt box does (Cancel where there is one, else No of a Yes/No box, Abort, Ok), a YesNoOnly
// box stays open and takes the reply queued after it (counted in escapesIgnored); file dialogs
// take the next queued path (or "" = cancelled); modal dialogs are handed to the next
// queued handler, which may drive the dialog and returns its result (no handler: Rejected).
// Install it with ScopedUi so that it is removed again when the test ends.
#pragma once

#include "platform/ui/ui.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace ui
{

struct ShownBox {
    Kind kind;
    QString caption;
    QString text;
    Buttons buttons;
    Reply reply;
    Reply defaultReply; // what Return would have answered
};

// The user's Escape (or the close box) in a reply queue.
inline constexpr Reply kEscape = static_cast<Reply>(-1);

class ScriptedUi : public Ui
{
  public:
    std::vector<ShownBox> boxes;
    std::vector<QString> dialogs; // window titles of the modal dialogs that were run
    std::vector<std::pair<int, int>> tones;
    std::deque<Reply> replies;
    std::deque<QString> paths;
    // Where each file and folder dialog opened (ui::dialogStartFolder of the folder it was
    // given), in order.
    std::vector<QString> dialogFolders;
    std::deque<bool>
        readOnlyAnswers; // the read-only check box of openFileNameReadOnly (default off)
    std::deque<std::function<int(QDialog&)>> dialogHandlers;
    int processEventsCalls = 0;
    int escapesIgnored = 0; // Escapes that left a YesNoOnly box open

    Reply box(QWidget* owner, Kind kind, const QString& caption, const QString& text,
              Buttons buttons, Reply defaultReply) override;
    void tone(int hz, int ms) override;
    void processEvents() override;
    QString openFileName(QWidget* owner, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString openFileNameReadOnly(QWidget* owner, const QString& caption, const QString& dir,
                                 const QString& filter, bool* readOnly) override;
    QStringList openFileNames(QWidget* owner, const QString& caption, const QString& dir,
                              const QString& filter) override;
    QString saveFileName(QWidget* owner, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString folder(QWidget* owner, const QString& caption, const QString& dir) override;
    // Records whether each folder choice offered the new-folder button (true for the plain one).
    QString folder(QWidget* owner, const QString& caption, const QString& dir,
                   bool newFolderButton) override;
    std::vector<bool> folderNewButton;
    int exec(QDialog& dialog) override;
    void wait(int ms) override;

    // Texts of all boxes, for assertions; "caption|text" per box.
    QStringList log() const;
    // True when a box with this caption (and, when given, containing `textPart`) was shown.
    bool shown(const QString& caption, const QString& textPart = {}) const;
};

// Installs a ScriptedUi for the lifetime of the object.
class ScopedUi
{
  public:
    ScopedUi() { install(&ui_); }
    ~ScopedUi() { install(nullptr); }
    ScopedUi(const ScopedUi&) = delete;
    ScopedUi& operator=(const ScopedUi&) = delete;
    ScriptedUi* operator->() { return &ui_; }
    ScriptedUi& get() { return ui_; }

  private:
    ScriptedUi ui_;
};

} // namespace ui
