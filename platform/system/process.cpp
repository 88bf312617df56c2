#include "platform/system/process.h"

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

} // namespace sys
