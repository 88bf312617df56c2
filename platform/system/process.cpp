#include "platform/system/process.h"

#include <QElapsedTimer>
#include <QProcess>

namespace sys
{

ProcessResult runAndWait(const QString& program, const QStringList& arguments,
                         const QString& workDir)
{
    ProcessResult r;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setInputChannelMode(QProcess::ForwardedInputChannel);
    p.start();
    if (!p.waitForStarted(-1)) {
        r.error = p.errorString();
        return r;
    }
    r.started = true;
    p.waitForFinished(-1);
    r.finished = p.exitStatus() == QProcess::NormalExit;
    r.exitCode = r.finished ? p.exitCode() : -1;
    if (!r.finished)
        r.error = p.errorString();
    return r;
}

ProcessResult runAndWait(const QString& program, const QStringList& arguments,
                         const QString& workDir, const WaitOptions& options)
{
    ProcessResult r;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(-1)) {
        r.error = p.errorString();
        return r;
    }
    r.started = true;
    QElapsedTimer clock;
    clock.start();
    while (!p.waitForFinished(50)) {
        if (p.state() == QProcess::NotRunning)
            break;
        if (options.pump)
            options.pump();
        p.readAll(); // the program's output is not kept
        r.cancelled = options.cancelled && options.cancelled();
        r.timedOut = !r.cancelled && options.timeoutMs >= 0 && clock.elapsed() > options.timeoutMs;
        if (r.cancelled || r.timedOut) {
            p.kill();
            p.waitForFinished(-1);
            r.error = r.cancelled ? QStringLiteral("cancelled") : QStringLiteral("timed out");
            return r;
        }
    }
    r.finished = p.exitStatus() == QProcess::NormalExit;
    r.exitCode = r.finished ? p.exitCode() : -1;
    if (!r.finished)
        r.error = p.errorString();
    return r;
}

} // namespace sys
