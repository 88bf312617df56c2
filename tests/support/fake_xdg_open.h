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
// a file and whether it runs in a session of its own, and ends with the status the test sets,
// or ("wait", "wait N") keeps running like an opener that waits for its viewer or a slow lookup
// until release(), then ends with status N (0 without). PATH is restored when the test ends.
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
            QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                           "set -- $(cat /proc/$$/stat)\n"
                           "if [ \"$6\" = \"$$\" ]; then echo own; else echo shared; fi >> '%4'\n"
                           "set -- $(cat '%2' 2>/dev/null)\n"
                           "if [ \"$1\" = wait ]; then while [ ! -e '%3' ]; do sleep 0.05; done; "
                           "exit ${2:-0}; fi\n"
                           "exit ${1:-0}\n")
                .arg(log_, dir.file("status"), dir.file("stop"), dir.file("sessions.txt"))
                .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        status_ = dir.file("status");
        sessions_ = dir.file("sessions.txt");
        stop_ = dir.file("stop");
        qputenv("PATH", (bin + ":").toUtf8() + oldPath_);
    }
    // Lets a waiting opener end and waits for the openers still running.
    ~FakeXdgOpen()
    {
        release();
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
    // Lets the waiting openers end (with the status "wait N" names).
    void release() const { QFile(stop_).open(QIODevice::WriteOnly); }
    // Per start: "own" when the opener ran in a session of its own, else "shared".
    QStringList sessions() const { return lines(sessions_); }
    QStringList opened() const { return lines(log_); }

  private:
    static QStringList lines(const QString& file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QString log_, status_, stop_, sessions_;
    QByteArray oldPath_;
};

} // namespace testsupport
