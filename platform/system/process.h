// Running another program and waiting for its end.
//
// The program is started directly (no shell, no joined command line): the program name and
// each argument stay separate, so no argument can change what is run. The wait blocks the
// calling thread without serving the windows, as a modal external run does.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace sys
{

struct ProcessResult {
    bool started = false;   // the program could be started
    bool finished = false;  // it ended on its own (not crashed, not killed)
    int exitCode = -1;      // its exit code when finished
    QString error;          // the platform's text when it could not be started or crashed
    bool timedOut = false;  // ended by us after the time limit
    bool cancelled = false; // ended by us on the caller's request
    // With WaitOptions::keepErrorOutput: the program's error output (at most its last 4 KB).
    QString errorOutput;
    // True when the program ran and ended with exit code 0.
    bool ok() const { return started && finished && exitCode == 0; }
};

// Starts `program` with `arguments` (working folder `workDir` when not empty, else the
// caller's) and waits without a time limit for its end.
ProcessResult runAndWait(const QString& program, const QStringList& arguments,
                         const QString& workDir = QString());

// How a wait that keeps the windows alive behaves: `pump` runs between short waits (it lets
// pending window events run), `cancelled` is asked after each; a program still running when
// `cancelled` answers true or after `timeoutMs` (negative: no limit) is ended and reported with
// the error "cancelled" or "timeout".
struct WaitOptions {
    int timeoutMs = -1;
    std::function<void()> pump;
    std::function<bool()> cancelled;
    // When set, the program's standard output goes into this file (created anew); its error
    // output is still discarded unless kept.
    QString outputFile;
    // Keeps the program's error output apart from its standard output (which is discarded when
    // it goes into no file) in ProcessResult::errorOutput, for a box that says why it failed.
    bool keepErrorOutput = false;
};
ProcessResult runAndWait(const QString& program, const QStringList& arguments,
                         const QString& workDir, const WaitOptions& options);

// The same with only a time limit: a program still running after `timeoutMs` milliseconds
// (negative: no limit) is killed and reported as not finished, error "timeout". Its output is
// discarded, not forwarded.
ProcessResult runAndWait(const QString& program, const QStringList& arguments,
                         const QString& workDir, int timeoutMs);

} // namespace sys
