#include "platform/system/process.h"

#include <QProcess>

namespace sys
{

namespace
{
void prepare(QProcess& p, const QString& program, const QStringList& arguments,
             const QString& workDir)
{
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
}
} // namespace

ProcessResult runAndWait(const QString& program, const QStringList& arguments,
                         const QString& workDir)
{
    ProcessResult r;
    QProcess p;
    prepare(p, program, arguments, workDir);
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
                         const QString& workDir, int timeoutMs)
{
    ProcessResult r;
    QProcess p;
    prepare(p, program, arguments, workDir);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(timeoutMs < 0 ? -1 : timeoutMs)) {
        r.error = p.errorString();
        return r;
    }
    r.started = true;
    if (!p.waitForFinished(timeoutMs < 0 ? -1 : timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.error = QStringLiteral("timeout");
        return r;
    }
    r.finished = p.exitStatus() == QProcess::NormalExit;
    r.exitCode = r.finished ? p.exitCode() : -1;
    if (!r.finished)
        r.error = p.errorString();
    return r;
}

} // namespace sys
