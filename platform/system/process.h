// Running another program and waiting for its end.
//
// The program is started directly (no shell, no joined command line): the program name and
// each argument stay separate, so no argument can change what is run. The wait blocks the
// calling thread without serving the windows, as a modal external run does.
#pragma once

#include <QString>
#include <QStringList>

namespace sys
{

struct ProcessResult {
    bool started = false;  // the program could be started
    bool finished = false; // it ended on its own (not crashed, not killed)
    int exitCode = -1;     // its exit code when finished
    QString error;         // the platform's text when it could not be started or crashed
    // True when the program ran and ended with exit code 0.
    bool ok() const { return started && finished && exitCode == 0; }
};

// Starts `program` with `arguments` (working folder `workDir` when not empty, else the
// caller's) and waits without a time limit for its end.
ProcessResult runAndWait(const QString& program, const QStringList& arguments,
                         const QString& workDir = QString());

// The same with a time limit: a program still running after `timeoutMs` milliseconds is killed
// and reported as not finished (error "timeout"). Its output is discarded, not forwarded.
ProcessResult runAndWait(const QString& program, const QStringList& arguments,
                         const QString& workDir, int timeoutMs);

} // namespace sys
