/*
 * Runs an internet update check from the stored settings to the start of an installer, together
 * with the download and test routines it needs. INTERNETUPDATE checks the settings, makes a
 * private folder, loads the version file, compares its dates with the program's own and, after a
 * yes, loads the setup or the update. Each of its downloads goes through DOWNLOAD_DATEI, which
 * lets PAGETEST and RESPONSETEST judge the answer before anything is stored under the target name.
 * The installer then has to pass the checksum first and the signature second; this order and the
 * shared folder tie the steps together. Steps that report a failure in their own box leave the
 * closing message empty, so that the user sees one box per failure.
 */
#include "common/foundation/update/Funktionen_WinHTTP.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/dialogs/WARTE_WND.h"
#include "common/foundation/update/IniKlasse.h"
#include "platform/http/winhttp.h"
#include "platform/ui/ui.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

namespace edk
{

namespace
{

using edk::kCrLf;
// Appended to the closing report and to the box for an up-to-date program, so it has to read as a
// sentence of its own.
const QString PRUEF_HINWEIS = QStringLiteral(
    "Dieser Prüf-Vorgang kann im Dialog 'Internet-Update-Parameter' ausgeschaltet, oder auf "
    "einen anderen Zeitrahmen gesetzt werden.");
// Ends in a blank because the file name and the rest of the sentence follow directly.
const QString KEIN_ZUGRIFF =
    QStringLiteral("Kein Internetzugriff, oder die herunter geladene Datei ");
// Every box of a download carries this caption: one failure, one box.
const QString DOWNLOAD = QStringLiteral("Download");

// The comparison ignores case, so "Setup.exe" passes for ".EXE".
bool endsWithAny(const QString& s, std::initializer_list<const char*> ends)
{
    // The endings are plain ASCII literals, which is what QLatin1String needs.
    for (const char* e : ends)
        if (s.endsWith(QLatin1String(e), Qt::CaseInsensitive))
            return true;
    return false;
}

// A file name from the settings must name a file in the temp folder, nothing else.
bool plainFileName(const QString& s)
{
    // Both kinds of slash are refused, so "../x.exe" and "a\b.exe" fail while "Setup.exe" passes.
    // The callers join folder and name by plain concatenation and rely on this. An empty name
    // passes here and is caught by the callers' own isEmpty test.
    return !s.contains(QLatin1Char('/')) && !s.contains(QLatin1Char('\\')) &&
           s != QLatin1String(".") && s != QLatin1String("..");
}

// "Newer" between two eight-character date texts; an empty date is never newer.
bool newer(const QString& a, const QString& b)
{
    // Year, month and day stand in falling weight with fixed width, so the text order is the date
    // order: "20240105" > "20231231" is decided at the fourth character. Equal dates are not
    // newer.
    return !a.isEmpty() && a > b;
}

QString asDate(const QString& yyyymmdd)
{
    return DTOC(QDate::fromString(yyyymmdd, QStringLiteral("yyyyMMdd")));
}

void removeIfExists(const QString& path)
{
    if (QFile::exists(path))
        QFile::remove(path);
}

// Opens a file for reading without following a link; -1 when it cannot be had.
int openNoFollow(const QString& path)
{
    // O_NOFOLLOW refuses a link only in the last part of the path; the folders before it are
    // resolved as usual. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

// Writes a file that must not exist yet (also not as a link), readable by the user only.
bool writeNewFile(const QString& path, const QByteArray& bytes)
{
    // O_EXCL makes the call fail when the name is taken, so callers remove an old file first. Mode
    // 0600 applies from the moment of creation, without a gap in which others could open the file.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    // write may take fewer bytes than offered, so the loop goes on from `done` until the whole
    // body is out. An empty body skips the loop and leaves an empty file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as a failure too; otherwise the loop could spin without progress.
        // The partial file is removed so that nobody takes it for a complete one.
        if (n <= 0) {
            ::close(fd);
            QFile::remove(path);
            return false;
        }
        done += n;
    }
    // Some write errors show up only at close, so its result decides as well.
    return ::close(fd) == 0;
}

// A folder made new inside `base` for one run, readable by the user only; "" on failure.
QString privateFolder(const QString& base)
{
    // mkdtemp replaces the six X in place, which is why the pattern is a modifiable byte array.
    // `base` must already end in a slash, or the new folder would land beside it instead of
    // inside.
    QByteArray pattern = QFile::encodeName(base + QStringLiteral("edk-update-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return {};
    // The slash is added here because the callers build paths as folder + name.
    return QFile::decodeName(pattern) + QLatin1Char('/');
}

// Returns the digest as lower-case hex, or an empty text when the file cannot be opened or read;
// the caller must treat the empty text as a mismatch.
QString sha256Of(const QString& path)
{
    const int fd = openNoFollow(path);
    if (fd < 0)
        return {};
    QFile f;
    // With AutoCloseHandle the QFile owns the descriptor once open succeeds, and closes it on
    // every later return. If open fails the ownership has not passed, so it is closed by hand.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return {};
    return QString::fromLatin1(h.result().toHex());
}

// A text broken into lines of 50 characters.
QString wrap50(const QString& s)
{
    QStringList parts;
    // The last piece may be shorter: 120 characters give pieces of 50, 50 and 20. An empty text
    // gives an empty result.
    for (qsizetype i = 0; i < s.size(); i += 50)
        parts << s.mid(i, 50);
    return parts.join(kCrLf);
}

} // namespace

bool installerSigniert(const QString& pfad, const QByteArray& signatur,
                       const QByteArray& schluessel)
{
    // sodium_init may be called repeatedly: it returns 1 when the library is already set up, so
    // only a negative value is a failure.
    if (sodium_init() < 0)
        return false;
    const QByteArray sig = QByteArray::fromBase64(signatur.trimmed());
    const QByteArray key = QByteArray::fromBase64(schluessel.trimmed());
    // The verify call below reads fixed lengths from both pointers, 64 bytes of signature and 32
    // of key. A shorter array would be read past its end, so the sizes must match exactly before
    // the file is touched.
    if (sig.size() != crypto_sign_BYTES || key.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    const int fd = openNoFollow(pfad);
    if (fd < 0)
        return false;
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    crypto_sign_state state;
    crypto_sign_init(&state);
    // The file is fed in pieces of 65536 bytes, so a large installer never stands in memory as a
    // whole. The piece size has no influence on the result.
    while (!f.atEnd()) {
        const QByteArray teil = f.read(1 << 16);
        // An empty piece alone may just be the end of the file; only together with an error state
        // does it mean that reading broke off.
        if (teil.isEmpty() && f.error() != QFileDevice::NoError)
            return false;
        crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(teil.constData()),
                           static_cast<unsigned long long>(teil.size()));
    }
    // The multi-part calls form Ed25519ph, which signs a hash of the file. A plain Ed25519
    // signature of the same file does not verify here, so the signing side must use the prehashed
    // form. 0 means valid.
    return crypto_sign_final_verify(&state, reinterpret_cast<const unsigned char*>(sig.constData()),
                                    reinterpret_cast<const unsigned char*>(key.constData())) == 0;
}

bool PAGETEST(edk::RunContext& context, QWidget* owner, const QByteArray& body,
              const QString& fileName)
{
    // A body of nothing but white space counts as empty.
    if (body.trimmed().isEmpty()) {
        context.ui().information(owner, DOWNLOAD,
                                 KEIN_ZUGRIFF + fileName +
                                     QStringLiteral(" ist leer oder nicht vorhanden."));
        return false;
    }
    // Latin-1 maps each byte to one character, so the search also works on a binary installer.
    const QString text = QString::fromLatin1(body);
    // Whatever is not an HTML page passes at once; only pages are searched for error marks.
    if (!text.contains(QLatin1String("<!DOCTYPE HTML"), Qt::CaseInsensitive))
        return true;
    const std::pair<const char*, const char*> marks[] = {
        {"ERROR 401", " kann nur mit Benutzername und Passwort herunter geladen werden."},
        {"ERROR 404", " konnte nicht im angegebenen Pfad gefunden werden."},
        {"ERROR 500", " wurde nicht herunter geladen. Unbekannter Server-Fehler."},
    };
    // The first mark found decides the box. A page without one of the marks passes here, and its
    // status line is left to RESPONSETEST.
    for (const auto& [mark, ending] : marks) {
        if (text.contains(QLatin1String(mark), Qt::CaseInsensitive)) {
            context.ui().information(owner, DOWNLOAD,
                                     QStringLiteral("Die Datei ") + fileName +
                                         QString::fromUtf8(ending));
            return false;
        }
    }
    return true;
}

bool RESPONSETEST(edk::RunContext& context, QWidget* owner, const QByteArray& header,
                  const QByteArray& body, const QString& fileName)
{
    // Without a header there is no status line to judge, so the answer is refused before it is
    // split.
    if (header.trimmed().isEmpty()) {
        context.ui().information(owner, DOWNLOAD,
                                 KEIN_ZUGRIFF + fileName +
                                     QStringLiteral(" ist leer oder nicht vorhanden."));
        return false;
    }
    const QStringList lines =
        STRING2ARRAY(QString::fromLatin1(header), QStringLiteral("\r"), true, true);
    // Guards the first() below, which must not be called on an empty list.
    if (lines.isEmpty())
        return false;
    if (!lines.first().contains(QLatin1String("200 OK"))) {
        context.ui().information(
            owner, DOWNLOAD,
            FILENAME(fileName) + kCrLf +
                QStringLiteral("Die Datei konnte nicht gefunden, bzw. geladen werden") + kCrLf +
                QLatin1Char('>') + wrap50(lines.first().toUpper()) + QLatin1Char('<'));
        return false;
    }
    // The first Content-Length line decides and ends the search. An answer without one is accepted
    // here, since the length is not always announced; DOWNLOAD_DATEI still asks the client whether
    // the transfer was complete.
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1String("Content-Length:")))
            continue;
        // The value starts at the blank: "Content-Length: 2048" has it at index 15, which leaves "
        // 2048" for leadingNumber. A body of 2000 bytes would then be refused.
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const QString value = blank < 0 ? line : line.mid(blank);
        if (static_cast<qint64>(leadingNumber(value)) != body.size()) {
            QVariantList all;
            for (const QString& l : lines)
                all << l;
            context.ui().information(
                owner, DOWNLOAD,
                QStringLiteral("Die Länge der Datei ") + QString::number(body.size()) +
                    QStringLiteral(" entspricht nicht dem Datei-Header ") + value +
                    QStringLiteral("!") + kCrLf + QStringLiteral("Fehlerhafter Download!") + kCrLf +
                    kCrLf + ARRAY2STRINGX(owner, all, kCrLf));
            return false;
        }
        return true;
    }
    return true;
}

bool DOWNLOAD_DATEI(edk::RunContext& context, QWidget* owner, const QString& host,
                    const QString& path, const QString& reserved1, const QString& reserved2,
                    const QString& folder, const QString& fileName)
{
    // Passes the client's default cap, so both forms share one way of loading and storing.
    return DOWNLOAD_DATEI(context, owner, host, path, reserved1, reserved2, folder, fileName,
                          http::WINHTTP::kDefaultMaxBytes);
}

bool DOWNLOAD_DATEI(edk::RunContext& context, QWidget* owner, const QString& host,
                    const QString& path, const QString&, const QString&, const QString& folder,
                    const QString& fileName, qint64 maxBytes)
{
    bool result = true;
    QString timeOut = GETREG_EINZELWERT(context, owner, QStringLiteral("HKCU"), QString(),
                                        QStringLiteral("TimeOut"), false);
    // Without a stored value the text "20" is used and goes through the same conversion as a
    // stored one.
    if (timeOut.isEmpty())
        timeOut = QStringLiteral("20");

    WARTE_WND wait(owner, QStringLiteral("Internetverbindung\r\nPrüfung auf Updates"));
    wait.allowCancel();
    wait.show();
    // Lets the box be drawn before GETURL blocks this function.
    context.ui().processEvents();

    // Declared after the wait box and therefore destroyed before it: the cancel check below holds
    // a reference to the box, which must outlive the client.
    http::WINHTTP client;
    client.USERNAME(QString());
    client.PASSWORD(QString());
    client.IGNORECERT(true); // stored only: certificate checks stay on
    client.HEADER(QStringLiteral("UserAgent: TorvexProgramm\r\n"));
    const double seconds = leadingNumber(timeOut);
    // A zero, negative or too large setting becomes 0, because converting a double outside the
    // range of quint32 is undefined. Fractions are cut off: 7.9 gives 7.
    client.TIMEOUT(seconds > 0 && seconds < 4294968.0 ? static_cast<quint32>(seconds) : 0u);
    client.USESSL(true);
    client.MAXBYTES(maxBytes);
    // Runs after the settings above, so the hook can replace each of them, and before the cancel
    // check, which therefore stays the one set here.
    if (const auto& configure = context.configureHttp)
        configure(client);
    // The box's cancel ends the transfer; the events run while it waits.
    client.CANCELCHECK([&context, &wait] {
        context.ui().processEvents();
        return wait.cancelled();
    });

    // Host and path are asked for in lower case, so the files on a server that tells case apart
    // must be named in lower case. The local file keeps the spelling of `fileName`.
    const QByteArray body = client.GETURL(host.toLower(), path.toLower(), 0);
    const QByteArray header = client.RESPONSEHEADER();
    if (client.CANCELLED()) {
        // The user ended the wait: nothing is stored and nothing more is asked.
        client.CLEANUP();
        wait.ENDDIALOG();
        return false;
    }

    // Files are created new: whatever stands under the name (also a link) goes first.
    const QString responseFile = folder + QStringLiteral("Response.txt");
    // writeNewFile refuses an existing name, so the old file has to go first. The result of the
    // write is not asked: the download does not depend on this file, which is deleted again below.
    QFile::remove(responseFile);
    writeNewFile(responseFile, header);
    context.ui().wait(500);

    // A transfer that broke off is never stored, even where no length was announced.
    const QString target = folder + fileName;
    // Removed before the outcome is known, so after a failure no older file can be mistaken for
    // the new download.
    QFile::remove(target);
    // The order of the tests decides which box appears. Size comes first, so that an answer over
    // the cap is reported as such and not as a wrong length; the || skips RESPONSETEST once
    // PAGETEST has shown its box.
    if (client.BODYTOOLARGE()) {
        context.ui().information(owner, DOWNLOAD,
                                 QStringLiteral("Die Datei ") + fileName +
                                     QStringLiteral(" ist größer als erlaubt (höchstens ") +
                                     QString::number(maxBytes) +
                                     QStringLiteral(" Bytes) und wurde nicht gespeichert."));
        result = false;
    } else if (!PAGETEST(context, owner, body, fileName) ||
               !RESPONSETEST(context, owner, header, body, fileName)) {
        // The test has told why the answer is not the file: that box is the only one.
        result = false;
    } else if (!client.LASTREQUESTOK()) {
        context.ui().information(owner, DOWNLOAD,
                                 QStringLiteral("Die Datei ") + fileName +
                                     QStringLiteral(" wurde nicht vollständig geladen und nicht "
                                                    "gespeichert (Verbindung unterbrochen).") +
                                     kCrLf +
                                     QStringLiteral("Versuchen Sie es später noch einmal."));
        result = false;
    } else if (!writeNewFile(target, body)) {
        context.ui().information(owner, DOWNLOAD,
                                 QStringLiteral("Die Datei ") + target +
                                     QStringLiteral(" kann nicht geschrieben werden."));
        result = false;
    }

    // Success and failure both pass here, so the connection, the header file and the wait box are
    // ended on either way.
    client.CLEANUP();
    removeIfExists(responseFile);
    wait.ENDDIALOG();
    return result;
}

bool INTERNETUPDATE(edk::RunContext& context, QWidget* owner, bool report)
{
    bool result = false;
    // The results are read by position below, so the order of the requests and the indexes 0 to 3
    // must change together.
    const RegWerte values = GETREGISTRY(context, owner, QString(),
                                        {regAnfrage(QStringLiteral("URLKarno"), 150),
                                         regAnfrage(QStringLiteral("DateiVersion"), 35),
                                         regAnfrage(QStringLiteral("DateiEXE"), 35),
                                         regAnfrage(QStringLiteral("UpdateEXE"), 35)});
    const QString url = values[0].text.trimmed();
    const QString versionFile = values[1].text.trimmed();
    const QString setupExe = values[2].text.trimmed();
    const QString updateExe = values[3].text.trimmed();

    // Faults are collected instead of ending at the first, so one box names all entries to
    // correct.
    QString faults;
    if (url.isEmpty() || !url.contains(QLatin1String("WWW."), Qt::CaseInsensitive))
        faults += QStringLiteral("- keine gültige Server-URL (Internetadresse)") + kCrLf;
    // "Version.txt" passes; "Info.txt" lacks the word and "Version.ini" the ending. The name is
    // later joined to the download folder, hence plainFileName.
    if (versionFile.isEmpty() ||
        !versionFile.contains(QLatin1String("VERSION"), Qt::CaseInsensitive) ||
        !endsWithAny(versionFile, {".TXT"}) || !plainFileName(versionFile))
        faults += QStringLiteral("- kein gültiger Versions-Datei-Name") + kCrLf;
    if (setupExe.isEmpty() || !endsWithAny(setupExe, {".EXE", ".MSI"}) || !plainFileName(setupExe))
        faults += QStringLiteral("- kein gültiger Setup-Datei-Name") + kCrLf;
    if (updateExe.isEmpty() || !endsWithAny(updateExe, {".EXE", ".MSI"}) ||
        !plainFileName(updateExe))
        faults += QStringLiteral("- kein gültiger Update-Datei-Name") + kCrLf;
    if (!faults.isEmpty()) {
        context.ui().information(
            owner, QStringLiteral("Fehler Internet-Parameter"),
            QStringLiteral("In den Update-Parametern fehlt:") + kCrLf + faults + kCrLf +
                QStringLiteral("Tragen Sie die Werte im Menü Optionen - "
                               "Internet-Setup-Einstellungen ein oder schalten Sie dort das "
                               "automatische Update aus."));
        return false;
    }

    // The day is stored before the first download, so a check that fails or is cancelled later has
    // noted it too, while faulty settings have returned above without touching it. The copy in the
    // running settings is kept in step.
    SAVEREG_EINZELWERT(context, owner, QStringLiteral("HKCU"), QString(),
                       QStringLiteral("UpdateDatum"), DTOC(heute()));
    context.settings().UpdateDatum = heute();

    // The scheme is dropped because DOWNLOAD_DATEI sets SSL itself. A rest of "host/pfad" is split
    // into "host" and "/pfad/"; the closing slash lets file names be appended directly.
    QString rest = url;
    rest.remove(QStringLiteral("http://"));
    rest.remove(QStringLiteral("https://"));
    QString host;
    QString path;
    if (const qsizetype slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
        host = rest.left(slash);
        path = rest.mid(slash);
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
    }

    QString message;
    QString base =
        !context.tempFolder().isEmpty() ? context.tempFolder() : TEMPPATHREG(context, owner);
    // privateFolder appends its pattern directly and needs the slash.
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString folder = base.isEmpty() ? QString() : privateFolder(base);
    // The check offers either the update or, where that is false, the setup.
    bool offerUpdate = false;
    QString offeredDate;
    QString checksumSetup;
    QString checksumUpdate;

    // Steps that end the check without starting anything jump to the closing report.
    // A step that told its failure in a box of its own (a download, a checksum, the start of
    // the installer) or that the user cancelled leaves the message empty: no second box.
    const auto finish = [&]() {
        // The guard is essential: an empty path means the working directory to QDir, and
        // removeRecursively would delete that. The lambda captures by reference, so it sees
        // `message`, `report` and `result` as they stand at the call.
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
        if (!result && report && !message.isEmpty())
            context.ui().information(owner, QStringLiteral("Internet-Update"),
                                     message + kCrLf + PRUEF_HINWEIS);
        return result;
    };
    if (folder.isEmpty()) {
        message = QStringLiteral("Im Ordner ") + base +
                  QStringLiteral(" kann kein Ordner für den Download angelegt werden.");
        return finish();
    }

    if (!DOWNLOAD_DATEI(context, owner, host, path + versionFile.toLower(), QString(), QString(),
                        folder, versionFile, kVersionFileMaxBytes))
        return finish();
    const QByteArray versionText = READ_STREAM(context, owner, folder + versionFile);
    // The word must appear in the content, so some other text that passed the download tests is
    // not read as a version file.
    if (versionText.isEmpty() ||
        !QString::fromLatin1(versionText).contains(QLatin1String("VERSION"), Qt::CaseInsensitive)) {
        message = QStringLiteral("Die Versions-Datei ") + versionFile +
                  QStringLiteral(" des Servers enthält keine Versions-Angaben.");
        return finish();
    }

    const INIFILE ini(folder + versionFile);
    const QString section = QStringLiteral("VERSION");
    // The dates are brought to one text form here, since `newer` compares them character by
    // character: s for the setup, u for the update, p for the running program and m for the oldest
    // program the update accepts.
    const QString s =
        STRDATE2DATE(context, ini.GETSTRING(section, QStringLiteral("SETUP")).trimmed(), false,
                     QStringLiteral("InternetUpdate 97"), false)
            .text;
    const QString u =
        STRDATE2DATE(context, ini.GETSTRING(section, QStringLiteral("UPDATE")).trimmed(), false,
                     QStringLiteral("InternetUpdate 98"), false)
            .text;
    const QString p = STRDATE2DATE(context, context.VERSIONSDATUM, false,
                                   QStringLiteral("Version des Programms"), true)
                          .text;
    const QString minRaw = ini.GETSTRING(section, QStringLiteral("MINDEST_VERSION")).trimmed();
    const QString m =
        minRaw.isEmpty()
            ? QStringLiteral("20230404")
            : STRDATE2DATE(context, minRaw, false,
                           QStringLiteral("MINDEST_VERSION der Versions-Datei ") + versionFile,
                           true)
                  .text;
    checksumSetup = ini.GETSTRING(section, QStringLiteral("SETUP_SHA256")).trimmed();
    checksumUpdate = ini.GETSTRING(section, QStringLiteral("UPDATE_SHA256")).trimmed();

    // A setup is offered only when it is newer than both the program and the update. With s
    // 20240301, u 20240110 and p 20231201 it is the setup; with s 20230601 the next branch offers
    // the update.
    if (newer(s, p) && newer(s, u)) {
        offeredDate = s;
        message = QStringLiteral("Es liegt ein neues Programm-Setup vom ") + asDate(s) +
                  QStringLiteral(" vor.") + kCrLf +
                  QStringLiteral("Es werden die Programme und die Verzeichnisse upgedatet "
                                 "(bestehende Daten werden nicht überschrieben).");
    } else if (newer(u, s) && newer(u, p)) {
        message = QStringLiteral("Es liegt ein neues Programm-Update vom ") + asDate(u) +
                  QStringLiteral(" vor.") + kCrLf;
        // The update needs a newer base than the program has. With p 20230101, m 20230404, s
        // 20230601 and u 20240110 the setup runs first; the program then stands at 20230601, no
        // longer below m, and the next check offers the update itself.
        if (newer(m, p)) {
            message += kCrLf + QStringLiteral("Das Update setzt die Setup-Version vom ") +
                       asDate(m) + QStringLiteral(" voraus.") + kCrLf +
                       QStringLiteral("Daher wird jetzt zunächst ein Setup gestartet und ggf. in "
                                      "Folge noch das Update ausgeführt.") +
                       kCrLf;
            offeredDate = s;
        } else {
            message += QStringLiteral("Es werden nur die Programme upgedatet, keine Daten.");
            offerUpdate = true;
            offeredDate = u;
        }
    } else {
        // This box appears whatever `report` says, so the branch clears the folder itself instead
        // of going through `finish`.
        context.ui().information(owner, QStringLiteral("Internet-Update"),
                                 QStringLiteral("Die Programm-Version ") + context.VERSIONSDATUM +
                                     QStringLiteral(" ist aktuell.") + kCrLf + PRUEF_HINWEIS);
        QDir(folder).removeRecursively();
        return false;
    }

    const QString step = offerUpdate ? QStringLiteral("Update") : QStringLiteral("Setup");
    if (!context.ui().askYesNo(owner, QStringLiteral("Hinweis"),
                               message + kCrLf + kCrLf + QStringLiteral("Möchten Sie den ") + step +
                                   QStringLiteral("-Vorgang jetzt starten ?"),
                               ui::Reply::Yes)) {
        message = QStringLiteral("Das Programm-") + step + QStringLiteral(" vom ") +
                  asDate(offeredDate) + QStringLiteral(" wurde nicht ausgeführt.") + kCrLf;
        // Forces the closing box, which a caller that left `report` at its default would otherwise
        // not get after a no.
        report = true;
        return finish();
    }
    // From here on every failure tells itself, and a cancelled download needs no word.
    message.clear();

    const QString installer = offerUpdate ? updateExe : setupExe;
    const QString installerPath = folder + installer;
    // The installer's name comes from the settings, not from the version file; the server supplies
    // only the dates and checksums. A file that reads back empty ends the check as well.
    if (!DOWNLOAD_DATEI(context, owner, host, path + installer.toLower(), QString(), QString(),
                        folder, installer) ||
        READ_STREAM(context, owner, installerPath).isEmpty())
        return finish();

    // Only an installer that matches the checksum of the version file is started.
    const QString expected = (offerUpdate ? checksumUpdate : checksumSetup).toLower();
    // toHex gives lower-case digits, so the expected value is lowered too and may stand in either
    // case in the version file.
    const QString actual = sha256Of(installerPath);
    // The empty tests must stay beside the comparison: a missing checksum and an unreadable file
    // would both be empty and thus equal.
    if (expected.isEmpty() || actual.isEmpty() || expected != actual) {
        QFile::remove(installerPath);
        context.ui().error(
            owner, QStringLiteral("Internet-Update"),
            (expected.isEmpty()
                 ? QStringLiteral("Die Versions-Datei des Servers enthält keine Prüfsumme "
                                  "(SHA-256) für die Datei ") +
                       installer + QStringLiteral(".")
                 : QStringLiteral("Die Prüfsumme (SHA-256) der heruntergeladenen Datei ") +
                       installer +
                       QStringLiteral(" stimmt nicht mit der Prüfsumme der Versions-Datei "
                                      "überein.")) +
                kCrLf + QStringLiteral("Die Datei wurde gelöscht und wird nicht gestartet."));
        return finish();
    }

    // The checksum came from the same server as the installer: only a signature by the key
    // that ships with the program lets it start. Otherwise the download folder is kept and
    // opened, and the user decides.
    const QString sigName = installer + QStringLiteral(".sig");
    QFile schluessel(QDir(context.PROGRAMMPFAD).filePath(QLatin1String(kUpdateSchluesselDatei)));
    // A missing key file gives an empty key, which ends in the unsigned branch below. The 1024
    // bytes are ample for 44 base64 characters and bound what is read.
    const QByteArray key =
        schluessel.open(QIODevice::ReadOnly) ? schluessel.read(1024) : QByteArray();
    // The && order matters: without a key no signature is fetched, and without a signature file
    // nothing is verified. A signature is 88 base64 characters long, well under the cap of 1024
    // bytes.
    const bool signiert =
        !key.isEmpty() &&
        DOWNLOAD_DATEI(context, owner, host, path + sigName.toLower(), QString(), QString(), folder,
                       sigName, 1024) &&
        installerSigniert(installerPath, READ_STREAM(context, owner, folder + sigName), key);
    // Returns directly, because `finish` would delete the folder the user is about to look into. A
    // failed or cancelled signature download ends here too.
    if (!signiert) {
        context.ui().information(
            owner, QStringLiteral("Internet-Update"),
            QStringLiteral("Die Datei ") + installer +
                QStringLiteral(" ist nicht mit dem Schlüssel des Programms signiert und wird "
                               "nicht gestartet.") +
                kCrLf + QStringLiteral("Der Download-Ordner wird geöffnet:") + kCrLf + folder);
        context.mainWindow().callExplorer(owner, folder);
        return false;
    }

    context.ui().information(owner, QStringLiteral("Internet-Update"),
                             QStringLiteral("Das Programm wird jetzt beendet.") + kCrLf +
                                 QStringLiteral("Starten Sie es nach dem ") + step +
                                 QStringLiteral(" erneut."));
    // The box above comes first because the program ends as soon as the start succeeds. If the
    // start fails, `finish` removes the folder and, with the message empty, adds no second box.
    if (!context.mainWindow().callExplorer(owner, installerPath)) {
        context.ui().information(owner, QStringLiteral("Internet-Update"),
                                 QStringLiteral("Das Programm-") + step +
                                     QStringLiteral(" konnte nicht gestartet werden !"));
        return finish();
    }
    // Reached only after a successful start. The folder is deliberately left in place, since the
    // installer runs from it, and true tells the caller to end the program.
    context.mainWindow().endWithoutQuestions();
    result = true;
    return result;
}

} // namespace edk
