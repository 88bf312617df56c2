// The one door through which the programs talk to the user outside their own windows: message
// boxes, questions, tones, pumping pending window events, file and folder dialogs and running
// modal dialogs. The real implementation uses Qt; tests install a ScriptedUi that records every
// box and answers questions from a queue, so that no test ever blocks on a modal window.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;
class QDialog;

namespace ui
{

// The owner of the boxes of an object that may outlive the window it was made for: null once
// that window is gone. Holds the window without needing its class, so that code without widgets
// can keep one.
class Owner
{
  public:
    Owner(QWidget* window = nullptr); // NOLINT: stands for the window it holds
    QWidget* get() const;
    operator QWidget*() const { return get(); } // NOLINT: passed where a box owner is asked for

  private:
    QPointer<QObject> window_;
};

// Reply values of every question box, in the numbering the programs store and compare.
enum class Reply { Abort = 0, Cancel = 1, Ignore = 2, No = 3, Ok = 4, Retry = 5, Yes = 6 };

enum class Kind { Information, Warning, Error, Question };

// YesNoOnly: Yes and No, and nothing else answers: Escape and the close box leave the box open.
// For a question that decides over unsaved input, where either answer would save or drop it.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore, YesNoOnly };

class Ui
{
  public:
    virtual ~Ui() = default;

    // A modal box. For Buttons::Ok the reply is always Ok. `defaultReply` is the button that
    // Return presses and that has the focus when the box opens.
    virtual Reply box(QWidget* owner, Kind kind, const QString& caption, const QString& text,
                      Buttons buttons, Reply defaultReply) = 0;
    // Short forms of box.
    void information(QWidget* owner, const QString& caption, const QString& text)
    {
        box(owner, Kind::Information, caption, text, Buttons::Ok, Reply::Ok);
    }
    void warning(QWidget* owner, const QString& caption, const QString& text)
    {
        box(owner, Kind::Warning, caption, text, Buttons::Ok, Reply::Ok);
    }
    void error(QWidget* owner, const QString& caption, const QString& text)
    {
        box(owner, Kind::Error, caption, text, Buttons::Ok, Reply::Ok);
    }
    // Yes/No question; true for Yes. Every caller names the reply that Return gives: No where
    // "Ja" deletes, overwrites or drops something, Yes otherwise.
    bool askYesNo(QWidget* owner, const QString& caption, const QString& text, Reply defaultReply)
    {
        return box(owner, Kind::Question, caption, text, Buttons::YesNo, defaultReply) ==
               Reply::Yes;
    }
    // A Yes/No question that decides over unsaved input (save it, drop it, go on without it);
    // true for Yes. Escape and the close box answer neither: the box stays until Yes or No.
    // The caller names the reply that Return gives, as for askYesNo.
    bool askAboutUnsavedInput(QWidget* owner, const QString& caption, const QString& text,
                              Reply defaultReply)
    {
        return box(owner, Kind::Question, caption, text, Buttons::YesNoOnly, defaultReply) ==
               Reply::Yes;
    }
    // A tone of `hz` for `ms` milliseconds (serious warnings use 1000 Hz).
    virtual void tone(int hz, int ms) = 0;
    // Lets pending window events run, so that long loops keep the windows alive.
    virtual void processEvents() = 0;
    // File dialogs; an empty result means the user cancelled.
    virtual QString openFileName(QWidget* owner, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    // An open-file dialog with the check box "Schreibgeschützt öffnen"; `readOnly` receives its
    // state. The default asks through openFileName and answers not read-only.
    virtual QString openFileNameReadOnly(QWidget* owner, const QString& caption, const QString& dir,
                                         const QString& filter, bool* readOnly)
    {
        if (readOnly)
            *readOnly = false;
        return openFileName(owner, caption, dir, filter);
    }
    virtual QStringList openFileNames(QWidget* owner, const QString& caption, const QString& dir,
                                      const QString& filter) = 0;
    virtual QString saveFileName(QWidget* owner, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString folder(QWidget* owner, const QString& caption, const QString& dir) = 0;
    // The folder choice with (`newFolderButton`) or without the button that creates a folder.
    virtual QString folder(QWidget* owner, const QString& caption, const QString& dir,
                           bool newFolderButton)
    {
        (void)newFolderButton;
        return folder(owner, caption, dir);
    }
    // Runs a modal dialog and returns its result code (QDialog::Accepted/Rejected or done(n)).
    virtual int exec(QDialog& dialog) = 0;
    // Sleeps `ms` milliseconds while the windows stay alive.
    virtual void wait(int ms) = 0;
};

// The process-wide instance: the Qt implementation unless a test installed another.
Ui& current();
// Installs `ui` (not owned; nullptr restores the Qt implementation).
void install(Ui* ui);

// The same short forms on the process-wide instance.
inline void information(QWidget* owner, const QString& caption, const QString& text)
{
    current().information(owner, caption, text);
}
inline void warning(QWidget* owner, const QString& caption, const QString& text)
{
    current().warning(owner, caption, text);
}
inline void error(QWidget* owner, const QString& caption, const QString& text)
{
    current().error(owner, caption, text);
}
inline bool askYesNo(QWidget* owner, const QString& caption, const QString& text,
                     Reply defaultReply)
{
    return current().askYesNo(owner, caption, text, defaultReply);
}

inline bool askAboutUnsavedInput(QWidget* owner, const QString& caption, const QString& text,
                                 Reply defaultReply)
{
    return current().askAboutUnsavedInput(owner, caption, text, defaultReply);
}

} // namespace ui
