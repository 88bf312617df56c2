#include "platform/system/desktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

namespace sys
{

namespace
{
// How long after its start a failing opener still counts as a failed hand-over.
constexpr qint64 kLateFailureMs = 30000;
} // namespace

bool openWithDesktop(const QString& pathOrLink, int waitMs, std::function<void()> lateFailure)
{
    const QString t = pathOrLink.trimmed();
    if (t.isEmpty())
        return false;
    QString argument;
    const QUrl asUrl(t, QUrl::StrictMode);
    // Anything with a scheme of two or more letters is a link; everything else is a local path
    // (a single letter would be a drive, not a scheme).
    if (asUrl.isValid() && asUrl.scheme().size() > 1)
        argument = asUrl.isLocalFile() ? asUrl.toLocalFile() : asUrl.toString();
    else if (t.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        argument = QStringLiteral("https://") + t;
    else
        argument = QFileInfo(t).absoluteFilePath();

    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    // Owned by the application: an opener still running after the wait goes on by itself and
    // is released when it ends.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({argument});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setChildProcessModifier([] { ::setsid(); });
    QEventLoop loop;
    bool ended = false;
    QObject::connect(process, &QProcess::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QObject::connect(process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            ended = true;
            loop.quit();
        }
    });
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    QElapsedTimer started;
    started.start();
    process->start();
    if (!ended)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!ended) {
        QObject::connect(process, &QProcess::finished, process,
                         [process, started, lateFailure = std::move(lateFailure)] {
                             // Only a lookup that ends soon and by itself speaks: an opener
                             // stopped with this program, or a viewer closed much later, does not.
                             if (lateFailure && process->exitStatus() == QProcess::NormalExit &&
                                 process->exitCode() != 0 && !started.hasExpired(kLateFailureMs))
                                 lateFailure();
                             process->deleteLater();
                         });
        return true;
    }
    const bool ok = process->error() != QProcess::FailedToStart &&
                    process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    process->deleteLater();
    return ok;
}

} // namespace sys
