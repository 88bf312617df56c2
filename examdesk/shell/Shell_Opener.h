// How the main window hands documents, folders, links and programs to the desktop. Nothing here
// uses a command shell: links and documents go to QDesktopServices, programs are started with
// QProcess and an argument list, so a path always reaches the program as one argument.
// Tests install a recording opener so that nothing is really opened.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace edk::shell {

// Start results in the numbering of the shell's error table: above 32 means started.
namespace start_result {
constexpr int kStarted = 33;
constexpr int kOutOfMemory = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kBadFormat = 11;
constexpr int kNoAssociation = 31;
// CALLEXPLORER's answer when the user declined a web link: nothing started, nothing shown.
constexpr int kDeclined = -1;
} // namespace start_result

class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    // Opens a URL (web link or local file/folder) with the desktop's default handler.
    virtual bool openUrl(const QUrl& url) = 0;
    // Starts a program detached with the given arguments and working folder (may be empty).
    virtual bool startDetached(const QString& program, const QStringList& arguments,
                               const QString& workingFolder) = 0;
};

// The real opener: QDesktopServices and QProcess::startDetached.
class DesktopOpener : public ShellOpener {
public:
    bool openUrl(const QUrl& url) override;
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workingFolder) override;
};

} // namespace edk::shell
