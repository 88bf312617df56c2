// Tests of hand-overs to the desktop: a stand-in for the desktop's opener.
#pragma once

#include "support/temp_env.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport
{

// A stand-in `xdg-open` first on the search path: it writes its arguments (one per line) to
// a file and ends with the status the test sets, or keeps running like an opener that waits
// for its viewer. PATH is restored when the test ends.
class FakeXdgOpen
{
  public:
    explicit FakeXdgOpen(const testsupport::TempDir& dir)
        : log_(dir.file("opened.txt")), oldPath_(qgetenv("PATH"))
    {
        const QString bin = dir.file("bin");
        QDir().mkpath(bin);
        QFile script(bin + "/xdg-open");
        script.open(QIODevice::WriteOnly);
        script.write(
            QStringLiteral(
                "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                "st=$(cat '%2' 2>/dev/null)\n"
                "if [ \"$st\" = wait ]; then while [ ! -e '%3' ]; do sleep 0.05; done; exit 0; fi\n"
                "exit ${st:-0}\n")
                .arg(log_, dir.file("status"), dir.file("stop"))
                .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        status_ = dir.file("status");
        stop_ = dir.file("stop");
        qputenv("PATH", (bin + ":").toUtf8() + oldPath_);
    }
    // Lets a waiting opener end and waits for the openers still running.
    ~FakeXdgOpen()
    {
        QFile(stop_).open(QIODevice::WriteOnly);
        for (QProcess* p : QCoreApplication::instance()->findChildren<QProcess*>())
            p->waitForFinished(10000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qputenv("PATH", oldPath_);
    }
    void exitWith(const QString& status)
    {
        QFile f(status_);
        f.open(QIODevice::WriteOnly);
        f.write(status.toUtf8());
    }
    QStringList opened() const
    {
        QFile f(log_);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

  private:
    QString log_, status_, stop_;
    QByteArray oldPath_;
};

} // namespace testsupport
