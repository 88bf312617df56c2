// Tests of conversions by LibreOffice without it: a stand-in `soffice` that counts its starts.
#pragma once

#include "support/temp_env.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace testsupport
{

// A stand-in `soffice` first on the search path: each start adds a line to a count file, and
// its "conversion" copies the DOCX `result` to where LibreOffice would put its output (the
// input's base name in the --outdir folder). PATH is restored when it goes.
class FakeOffice
{
  public:
    FakeOffice(const TempDir& dir, const QString& result)
        : starts_(dir.file(QStringLiteral("office-starts.txt"))), oldPath_(qgetenv("PATH"))
    {
        const QString bin = dir.file(QStringLiteral("office-bin"));
        QDir().mkpath(bin);
        QFile script(bin + QStringLiteral("/soffice"));
        if (script.open(QIODevice::WriteOnly))
            script.write(QStringLiteral("#!/bin/sh\n"
                                        "echo start >> '%1'\n"
                                        "out=; prev=\n"
                                        "for a in \"$@\"; do [ \"$prev\" = --outdir ] && out=$a; "
                                        "prev=$a; done\n"
                                        "name=${prev##*/}\n"
                                        "exec /bin/cp '%2' \"$out/${name%.*}.docx\"\n")
                             .arg(starts_, result)
                             .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", (bin + QStringLiteral(":")).toUtf8() + oldPath_);
    }
    ~FakeOffice() { qputenv("PATH", oldPath_); }
    FakeOffice(const FakeOffice&) = delete;
    FakeOffice& operator=(const FakeOffice&) = delete;

    int starts() const
    {
        QFile f(starts_);
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }

  private:
    QString starts_;
    QByteArray oldPath_;
};

} // namespace testsupport
