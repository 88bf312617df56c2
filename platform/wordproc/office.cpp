/*
 * Converts a document by running `soffice` once per call and handing over the file it leaves
 * behind. Each call gets a fresh work folder, while the profile folder lasts from the first
 * conversion to the end of the process. The result is looked up in the work folder under the name
 * derived from the input and moved to the caller's folder only after it proves non-empty. Failures
 * come back as false with a message for the user.
 */
#include "platform/wordproc/office.h"

#include "platform/system/process.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace wordproc
{

namespace
{
int timeoutMs_ = 120000;
} // namespace

int officeTimeoutMs()
{
    return timeoutMs_;
}
void setOfficeTimeoutMs(int ms)
{
    // Applies to later conversions only: a run already started was handed its limit as a value.
    timeoutMs_ = ms;
}

QString officeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

bool convertWithOffice(const QString& input, const QString& filter, const QString& ext,
                       const QString& outDir, QString* outFile, QString* error, int timeoutMs)
{
    // Lets each failure be a single return statement; a null `error` just loses the text.
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString program = officeProgram();
    if (program.isEmpty())
        return fail(QStringLiteral("Für Dateien im Format .DOC/.DOT wird LibreOffice benötigt, "
                                   "das auf diesem Rechner nicht gefunden wurde (Programm "
                                   "\"soffice\")."));
    // One private profile per process: a first start fills it, later runs reuse it.
    static std::unique_ptr<QTemporaryDir> profile;
    if (!profile || !profile->isValid())
        profile =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/wp_office_XXXXXX"));
    // Starts out empty, so a file found here can only come from this run. The destructor removes
    // it on every return path.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/wp_conv_XXXXXX"));
    if (!profile->isValid() || !work.isValid())
        return fail(QStringLiteral("Für die Umwandlung kann kein temporärer Ordner angelegt "
                                   "werden."));
    const QStringList args{QStringLiteral("-env:UserInstallation=") +
                               QUrl::fromLocalFile(profile->path()).toString(),
                           QStringLiteral("--headless"),
                           QStringLiteral("--norestore"),
                           QStringLiteral("--convert-to"),
                           filter,
                           QStringLiteral("--outdir"),
                           work.path(),
                           input};
    const sys::ProcessResult r =
        sys::runAndWait(program, args, work.path(), timeoutMs < 0 ? timeoutMs_ : timeoutMs);
    // Only the last suffix is cut: "a.b.doc" with `ext` "pdf" gives "a.b.pdf". `ext` must
    // therefore match what `filter` writes.
    const QString produced = work.path() + QLatin1Char('/') + QFileInfo(input).completeBaseName() +
                             QLatin1Char('.') + ext;
    if (!QFileInfo(produced).isFile() || QFileInfo(produced).size() == 0) {
        // The process result only selects the message here; the missing or empty file has already
        // decided the failure.
        if (r.started && !r.finished && r.error == QStringLiteral("timeout"))
            return fail(QStringLiteral("LibreOffice hat die Umwandlung von %1 nicht in der "
                                       "vorgesehenen Zeit beendet.")
                            .arg(QFileInfo(input).fileName()));
        return fail(QStringLiteral("LibreOffice konnte die Datei %1 nicht umwandeln.")
                        .arg(QFileInfo(input).fileName()));
    }
    const QString target = QDir(outDir).filePath(QFileInfo(produced).fileName());
    // Neither QFile::rename nor QFile::copy overwrites, so an existing target has to go first.
    QFile::remove(target);
    if (!QFile::rename(produced, target) && !QFile::copy(produced, target))
        return fail(QStringLiteral("Das umgewandelte Dokument kann nicht abgelegt werden: ") +
                    target);
    if (outFile)
        *outFile = target;
    return true;
}

} // namespace wordproc
