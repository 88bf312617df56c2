/*
 * Opens files, folders, programs and web links for the user and explains a failure in a German
 * message box. CALLEXPLORER decides how a target is opened, asks before it follows a link, and
 * hands the work to a ShellOpener, of which DesktopOpener is the implementation that reaches the
 * real desktop and QProcess. Results are numbers in the ShellExecute manner: 32 or less is a
 * failure, and shellErrorText turns it into a sentence. Two boxes report failures:
 * SHELLEXECUTEERRMESSAGE names the target, while DOKUMENTNICHTGEOEFFNET also tells where an
 * existing document lies. The desktop's lookup may end after CALLEXPLORER has returned, so a
 * failure can also be reported from a callback.
 */
#include "common/foundation/Shell_Oeffnen.h"

#include "platform/system/desktop.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QWidget>

namespace edk::shell
{

// A local file goes to the desktop as a plain path, anything else as URL text.
bool DesktopOpener::openUrl(const QUrl& url)
{
    // The desktop's opener reports whether a program took the file; its exit status decides.
    return sys::openWithDesktop(url.isLocalFile() ? url.toLocalFile() : url.toString());
}

// Differs from openUrl in passing a wait limit and a callback, which may run after this call has
// returned; whatever the callback captures must still be valid then.
bool DesktopOpener::openUrlReportingLate(const QUrl& url, std::function<void()> lateFailure)
{
    return sys::openWithDesktop(url.isLocalFile() ? url.toLocalFile() : url.toString(),
                                sys::kDesktopWaitMs, std::move(lateFailure));
}

// The started process is independent of this one and lives on when the program ends. The result
// only tells whether it could be launched, not how it finished.
bool DesktopOpener::startDetached(const QString& program, const QStringList& arguments,
                                  const QString& workingFolder)
{
    return QProcess::startDetached(program, arguments, workingFolder);
}

// Has no success case: codes without a text of their own, such as 1 or 4, fall to the default,
// which puts the number into the message. Callers therefore sort out successes first.
QString shellErrorText(int result)
{
    switch (result) {
    case 0:
        return QStringLiteral(
            "Zuwenig Speicher, ausführbare Datei war zerstört, Relokationswerte waren ungültig.");
    case 2:
        return QStringLiteral("Datei wurde nicht gefunden.");
    case 3:
        return QStringLiteral("Verzeichnis wurde nicht gefunden.");
    case 5:
        return QStringLiteral("Fehler beim gemeinsamen Zugriff auf eine Datei im Netz oder Fehler "
                              "beim Zugriff auf eine gesperrte Datei im Netz.");
    case 6:
        return QStringLiteral("Bibliothek forderte separate Datensegmente für jeden Task an.");
    case 8:
        return QStringLiteral("Zuwenig Speicher, um die Anwendung zu starten.");
    case 10:
        return QStringLiteral("Falsche Windows-Version.");
    case 11:
        return QStringLiteral("Ungültige ausführbare Datei. Entweder keine Windows-Anwendung oder "
                              "Fehler in der EXE-Datei.");
    case 12:
        return QStringLiteral("Anwendung ist für ein anderes Betriebssystem.");
    case 13:
        return QStringLiteral("Anwendung für MS-DOS 4.0.");
    case 14:
        return QStringLiteral("Typ der ausführbaren Datei unbekannt.");
    case 15:
        return QStringLiteral(
            "Versuch, eine Real-Mode-Anwendung (für eine frühere Windows-Version) zu laden.");
    case 16:
        return QStringLiteral(
            "Versuch, eine zweite Instanz einer ausführbaren Datei mit mehreren Datensegmenten, "
            "die nicht als nur lesbar gekennzeichnet waren, zu laden.");
    case 19:
        return QStringLiteral("Versuch, eine komprimierte ausführbare Datei zu laden. Die Datei "
                              "muss dekomprimiert werden, bevor sie geladen werden kann.");
    case 20:
        return QStringLiteral("Ungültige dynamische Linkbibliothek (DLL). Eine der DLLs, die "
                              "benötigt wurde, um die Anwendung auszuführen, war beschädigt.");
    case 26:
        return QStringLiteral("Eine Zugiffs-Schutzverletzung ist aufgetreten.");
    case 27:
        return QStringLiteral("Der Datei-/Pfadname ist nicht komplett oder unzulässig.");
    case 28:
        return QStringLiteral(
            "Die DDE-Transaktion konnte wegen Zeitüberschreitung nicht ausgeführt werden.");
    case 29:
        return QStringLiteral("Die DDE-Transaktion wurde fehlerhaft ausgeführt.");
    case 30:
        return QStringLiteral("Die DDE-Transaktion konnte nicht gestartet werden, weil gerade "
                              "andere DDE-Transaktionen ausgeführt werden.");
    case 31:
        return QStringLiteral("Keine Anwendung bezüglich der gegebenen Dateinamen-Erweiterung.");
    case 32:
        return QStringLiteral(
            "Nur Windows 95: Die spezifizierte Dynamic-Link Library wurde nicht gefunden.");
    default:
        return QStringLiteral("Ein unbekannter Fehler ist aufgetreten. (Fehlercode:%1)")
            .arg(result);
    }
}

QString SHELLEXECUTEERRMESSAGE(edk::RunContext& context, QWidget* owner, int result,
                               const QString& file)
{
    // Values above 32 mean success, so a caller can pass every result here without testing it: 33
    // gives an empty text and no box, 32 gives the box and its text.
    if (result > 32)
        return {};
    const QString text = shellErrorText(result);
    context.ui().information(owner, QStringLiteral("Fehler bei Ausführung einer Datei"),
                             QStringLiteral("Dateiname: \r\n") + file + QStringLiteral("\r\n") +
                                 text);
    return text;
}

// Shows its box whatever `result` is, so it must be called for failures only. The wording depends
// on the cause: a configured program that did not start is named first, a missing association
// names the file's extension, and the rest get the general error text. Each variant contains the
// full path.
QString DOKUMENTNICHTGEOEFFNET(edk::RunContext& context, QWidget* owner, int result,
                               const QString& document, const QString& program)
{
    const QString pfad = QDir::cleanPath(QFileInfo(document).absoluteFilePath());
    // The part after the last dot, without the dot: "liste.tar.gz" gives "gz". It is empty for a
    // name without a dot, which the text below words separately.
    const QString endung = QFileInfo(document).suffix();
    const QString wo = QStringLiteral("Die Datei ist gespeichert unter:\r\n") + pfad;
    QString text;
    if (!program.isEmpty())
        text = QStringLiteral("Das eingestellte Programm >") + program +
               QStringLiteral("< konnte nicht gestartet werden: ") + shellErrorText(result) +
               QStringLiteral("\r\n\r\n") + wo;
    else if (result == start_result::kNoAssociation)
        text =
            wo + QStringLiteral("\r\n\r\nFür Dateien ") +
            (endung.isEmpty() ? QStringLiteral("ohne Endung")
                              : QStringLiteral("mit der Endung >.") + endung + QLatin1Char('<')) +
            QStringLiteral(" ist kein Programm zum Öffnen eingerichtet. Öffnen Sie die Datei "
                           "dort mit einem Programm Ihrer Wahl.");
    else
        text = QStringLiteral("Die Datei konnte nicht geöffnet werden: ") + shellErrorText(result) +
               QStringLiteral("\r\n\r\n") + wo;
    context.ui().information(owner, QStringLiteral("Hinweis"), text);
    return text;
}

namespace
{
bool isWebLink(const QString& text)
{
    return text.contains(QStringLiteral("http"), Qt::CaseInsensitive) ||
           text.contains(QStringLiteral("www."), Qt::CaseInsensitive);
}

// Only web pages and local files leave through a link; any other scheme is refused.
QUrl linkUrl(const QString& text)
{
    // An existing path wins over the reading as a link, so a local file with "http" in its name is
    // still opened as a file.
    if (QFileInfo::exists(text))
        return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
    const QUrl url = QUrl::fromUserInput(text.trimmed());
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url;
    // The empty URL is the refusal; CALLEXPLORER tests for it and reports kNoAssociation without
    // calling the opener.
    return {};
}
// The file named in the error box: a local file with its full path, so that the user can find
// it where the desktop has no program for it; a link or a bare program name as given.
QString shownName(const QString& target)
{
    const QFileInfo info(target);
    if (target.isEmpty() || (!info.exists() && !target.contains(QLatin1Char('/'))))
        return target;
    return QDir::cleanPath(info.absoluteFilePath());
}
} // namespace

int CALLEXPLORER(edk::RunContext& context, QWidget* owner, ShellOpener& opener,
                 const QString& textProgram, const QString& tableProgram, const QString& file,
                 const QString& folder, const QString& verb, const QStringList& parameters)
{
    using namespace start_result;
    // A document that exists is not lost when no program opens it: the box says where it lies.
    const bool document = verb.isEmpty() && !isWebLink(file) && QFileInfo(file).isFile();
    // Target, verb and arguments are working copies, because a configured viewer replaces all
    // three; `file` stays unchanged for the messages and for the comparison at the end.
    QString target = file;
    QString useVerb = verb;
    QStringList args = parameters;
    int result = kNoAssociation;

    if (isWebLink(file)) {
        const QString question =
            QStringLiteral("Sie rufen einen LINK zu einer Internetseite auf.\r\n") + file +
            QStringLiteral(
                "\r\nEine Haftung für möglicherweise fehlerhaften Inhalt oder Schadsoftware "
                "auf dieser Seite wird nicht übernommen !\r\n\r\nMöchten Sie den LINK ausführen ?");
        // Declining leaves at once, before the opener is called and without an error box.
        if (!context.ui().askYesNo(owner, QStringLiteral("Wichtiger Hinweis"), question,
                                   ui::Reply::Yes))
            return kDeclined;
        const QUrl url = linkUrl(file);
        result =
            (url.isValid() && !url.isEmpty() && opener.openUrl(url)) ? kStarted : kNoAssociation;
    } else {
        // The last four characters in capitals make the test independent of case: "Liste.txt"
        // gives ".TXT".
        const QString tail = file.right(4).toUpper();
        if (!textProgram.isEmpty() && tail == QLatin1String(".TXT")) {
            // The verb must not stay empty here, or the branch for the desktop would be taken and
            // the viewer opened without the file. The file becomes the only argument; the caller's
            // parameters are dropped.
            useVerb = QStringLiteral("open");
            args = QStringList{file};
            target = textProgram;
        } else if (!tableProgram.isEmpty() && tail == QLatin1String(".CSV")) {
            useVerb = QStringLiteral("open");
            args = QStringList{file};
            target = tableProgram;
        }
        const QFileInfo info(target);
        // A folder that was given but does not exist stops every way of opening, even those that
        // do not use it.
        if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
            result = kPathNotFound;
        } else if (useVerb.isEmpty()) {
            // The desktop shows a folder and opens a document with the program of its type; a
            // lookup that outlasts the wait and finds no program is reported when it ends.
            if (!info.exists()) {
                result = kFileNotFound;
            } else {
                const QString shown = shownName(target);
                // The owner may be closed before the late report comes; the guarded pointer is
                // then null instead of dangling. The context is captured by reference and must
                // outlive the lookup.
                const QPointer<QWidget> box(owner);
                result =
                    opener.openUrlReportingLate(
                        QUrl::fromLocalFile(info.absoluteFilePath()),
                        [&context, box, shown, document] {
                            if (document)
                                DOKUMENTNICHTGEOEFFNET(context, box.data(), kNoAssociation, shown);
                            else
                                SHELLEXECUTEERRMESSAGE(context, box.data(), kNoAssociation, shown);
                        })
                        ? kStarted
                        : kNoAssociation;
            }
        } else if (info.exists() && info.isFile() && info.isExecutable()) {
            result =
                opener.startDetached(info.absoluteFilePath(), args, folder) ? kStarted : kBadFormat;
        } else if (info.exists()) {
            // An existing target that is not an executable file goes to the desktop; verb,
            // arguments and folder are not passed on.
            result = opener.openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? kStarted
                                                                                  : kNoAssociation;
        } else if (!target.contains(QLatin1Char('/')) && !target.contains(QLatin1Char('\\')) &&
                   !target.isEmpty()) {
            // A bare program name is looked up on the search path.
            result = opener.startDetached(target, args, folder) ? kStarted : kFileNotFound;
        } else {
            result = kFileNotFound;
        }
    }
    // A target that differs from `file` means a viewer was chosen, and the box names it: for
    // "a.csv" with a table program that cannot be found, the text blames that program and still
    // shows where "a.csv" lies. Links are passed unchanged in the other branch, since shownName
    // would turn their slashes into a local path.
    if (document && result <= 32 && result != kDeclined)
        DOKUMENTNICHTGEOEFFNET(context, owner, result, file,
                               target == file ? QString() : shownName(target));
    else
        SHELLEXECUTEERRMESSAGE(context, owner, result,
                               isWebLink(file) ? target : shownName(target));
    return result;
}

} // namespace edk::shell
