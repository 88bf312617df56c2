// How both programs hand documents, folders, links and programs to the desktop. Nothing here
// uses a command shell: links and documents go to the desktop's opener, programs are started with
// QProcess and an argument list, so a path always reaches the program as one argument.
// Tests install a recording opener so that nothing is really opened.
#pragma once

#include "common/foundation/RunContext.h"
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

namespace edk::shell
{

// Start results in the numbering of the shell's error table: above 32 means started.
namespace start_result
{
constexpr int kStarted = 33;
constexpr int kOutOfMemory = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kBadFormat = 11;
constexpr int kNoAssociation = 31;
// CALLEXPLORER's answer when the user declined a web link: nothing started, nothing shown.
constexpr int kDeclined = -1;
} // namespace start_result

class ShellOpener
{
  public:
    virtual ~ShellOpener() = default;
    // Opens a URL (web link or local file/folder) with the desktop's default handler.
    virtual bool openUrl(const QUrl& url) = 0;
    // openUrl, and `lateFailure` runs when a hand-over taken as started fails afterwards (the
    // desktop's lookup outlasted the wait and found no program). Openers that cannot tell
    // ignore it.
    virtual bool openUrlReportingLate(const QUrl& url, std::function<void()> lateFailure)
    {
        static_cast<void>(lateFailure);
        return openUrl(url);
    }
    // Starts a program detached with the given arguments and working folder (may be empty).
    virtual bool startDetached(const QString& program, const QStringList& arguments,
                               const QString& workingFolder) = 0;
};

// The real opener: the desktop's opener with its exit status (sys::openWithDesktop) and
// QProcess::startDetached.
class DesktopOpener : public ShellOpener
{
  public:
    bool openUrl(const QUrl& url) override;
    bool openUrlReportingLate(const QUrl& url, std::function<void()> lateFailure) override;
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workingFolder) override;
};

// SHELLEXECUTEERRMESSAGE: for a start result of 32 or less shows the German reason in an
// information box and returns it; above 32 returns an empty text and shows nothing.
QString SHELLEXECUTEERRMESSAGE(edk::RunContext& context, QWidget* owner, int result,
                               const QString& file = {});
// A document that was written and exists but that no program opened: an information box
// "Hinweis" that says where the file lies, with the reason (for `program`, the configured
// program that failed, its name and why). Returns the text shown.
QString DOKUMENTNICHTGEOEFFNET(edk::RunContext& context, QWidget* owner, int result,
                               const QString& document, const QString& program = {});
// The sentence for a start result, without showing it.
QString shellErrorText(int result);

// CALLEXPLORER: a web link (a name holding "http" or "www.", in any letter case) only after the
// question "Wichtiger Hinweis" and only as http(s); a ".TXT" or ".CSV" file with the configured
// text or table program when one is set (the file as one argument); anything else with the
// desktop's handler. A document (an existing file, no verb) that no program opened is reported
// by DOKUMENTNICHTGEOEFFNET, any other failed start by SHELLEXECUTEERRMESSAGE. Returns the start
// result (above 32: started; start_result::kDeclined: the link was declined).
int CALLEXPLORER(edk::RunContext& context, QWidget* owner, ShellOpener& opener,
                 const QString& textProgram, const QString& tableProgram, const QString& file,
                 const QString& folder = {}, const QString& verb = {},
                 const QStringList& parameters = {});

} // namespace edk::shell
