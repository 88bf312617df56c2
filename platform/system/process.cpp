#include "platform/system/process.h"

#include <QElapsedTimer>
#include <QProcess>

namespace sys
{

namespace
{

// Starts the program; false (with the platform's text in `r`) when it could not be started.
bool start(QProcess& p, const QString& program, const QStringList& arguments,
           const QString& workDir, ProcessResult& r)
{
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start();
    if (!p.waitForStarted(-1)) {
        r.error = p.errorString();
        return false;
    }
    r.started = true;
    return true;
}

void finish(const QProcess& p, ProcessResult& r)
{
    r.finished = p.exitStatus() == QProcess::NormalExit;
    r.exitCode = r.finished ? p.exitCode() : -1;
    if (!r.finished)
        r.error = p.errorString();
}

} // namespace

ProcessResult runAndWait(const QString& program, const QStringList& arguments,
                         const QString& workDir)
{
    ProcessResult r;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setInputChannelMode(QProcess::ForwardedInputChannel);
    if (!start(p, program, arguments, workDir, r))
        return r;
    p.waitForFinished(-1);
    finish(p, r);
    return r;
}

ProcessResult runAndWait(const QString& program, const QStringList& arguments,
                         const QString& workDir, const WaitOptions& options)
{
    ProcessResult r;
    QProcess p;
    if (options.outputFile.isEmpty()) {
        p.setProcessChannelMode(options.keepErrorOutput ? QProcess::SeparateChannels
                                                        : QProcess::MergedChannels);
    } else {
        p.setStandardOutputFile(options.outputFile, QIODevice::Truncate);
        if (!options.keepErrorOutput)
            p.setStandardErrorFile(QProcess::nullDevice());
    }
    p.setStandardInputFile(QProcess::nullDevice());
    if (!start(p, program, arguments, workDir, r))
        return r;
    QByteArray fehler;
    const auto lesen = [&] {
        p.readAllStandardOutput(); // the program's output is not kept
        if (options.keepErrorOutput) {
            fehler += p.readAllStandardError();
            if (fehler.size() > 4096)
                fehler = fehler.right(4096);
        } else {
            p.readAllStandardError();
        }
    };
    QElapsedTimer clock;
    clock.start();
    while (!p.waitForFinished(50) && p.state() != QProcess::NotRunning) {
        if (options.pump)
            options.pump();
        lesen();
        r.cancelled = options.cancelled && options.cancelled();
        r.timedOut = !r.cancelled && options.timeoutMs >= 0 && clock.elapsed() > options.timeoutMs;
        if (r.cancelled || r.timedOut) {
            p.kill();
            p.waitForFinished(-1);
            r.error = r.cancelled ? QStringLiteral("cancelled") : QStringLiteral("timeout");
            return r;
        }
    }
    finish(p, r);
    lesen();
    r.errorOutput = QString::fromLocal8Bit(fehler);
    return r;
}

ProcessResult runAndWait(const QString& program, const QStringList& arguments,
                         const QString& workDir, int timeoutMs)
{
    WaitOptions options;
    options.timeoutMs = timeoutMs;
    return runAndWait(program, arguments, workDir, options);
}

} // namespace sys
