#include "common/foundation/Funktionen_Low_Datei.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Tempordner.h"
#include "platform/system/codepage.h"
#include "platform/ui/ui.h"
#include "platform/xbase/data_file.h"
#include "platform/xbase/durable_files.h"
#include "platform/xbase/durable_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace edk
{

namespace
{

using edk::kCrLf;

QByteArray recode(const QByteArray& in, sys::CodePage from, sys::CodePage to)
{
    const std::string out =
        sys::convert(std::string_view(in.constData(), size_t(in.size())), from, to);
    return QByteArray(out.data(), qsizetype(out.size()));
}

std::atomic<quint64> aufrufe{0}; // see protokollAufrufe()

void gezaehlt(quint64 n = 1)
{
    aufrufe.fetch_add(n, std::memory_order_relaxed);
}

// Opens with POSIX so that the errno of a failure is known; -1 on failure. Never waits on a pipe
// at the name: a file that is only read must be a regular file (xbase::openDataFile); one that is
// written is opened without waiting (a pipe nobody reads is refused) and blocks as usual only when
// it is a regular file, so that a write to a pipe or device in its place fails instead of waiting.
int openFile(const QString& name, int flags, int* err, mode_t mode = 0666)
{
    const QByteArray n = QFile::encodeName(name);
    int fd = -1;
    if ((flags & O_ACCMODE) == O_RDONLY) {
        fd = xbase::openDataFile(n.toStdString(), flags);
    } else {
        fd = ::open(n.constData(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
        struct stat st {
        };
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        gezaehlt(fd >= 0 ? 3 : 0); // the stat and the two calls on the flags
        if (fd < 0 && errno == ENXIO)
            errno = xbase::kNotRegularFile; // a pipe that nobody reads
    }
    *err = fd < 0 ? errno : 0;
    return fd;
}

// Writes all of `text` at the file's position; false after an error or a short write, with the
// system's error number in `err` (0 for a short write without one).
bool allesSchreiben(int fd, const QByteArray& text, int* err)
{
    qint64 done = 0;
    *err = 0;
    while (done < text.size()) {
        gezaehlt();
        const ssize_t n =
            ::write(fd, text.constData() + done, static_cast<size_t>(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *err = n < 0 ? errno : 0;
            return false;
        }
        done += n;
    }
    return true;
}

// Only a regular file is narrowed to its owner: a device or pipe in the file's place is not ours.
void nurFuerBesitzer(int fd)
{
    struct stat st {
    };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        (void)::fchmod(fd, 0600); // a file that was there keeps no wider mode
    gezaehlt();
}

} // namespace

QByteArray toAnsi(const QString& text)
{
    // ASCII, nearly all of a protocol or an export, is the same in the code page and is taken
    // over character by character; every other run of characters goes through the code page.
    QByteArray out;
    out.reserve(text.size());
    const QChar* d = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        qsizetype j = i;
        while (j < n && d[j].unicode() < 0x80)
            ++j;
        if (j > i) {
            const qsizetype at = out.size();
            out.resize(at + (j - i));
            char* p = out.data() + at;
            for (qsizetype k = i; k < j; ++k)
                *p++ = char(d[k].unicode());
        }
        i = j;
        while (j < n && d[j].unicode() >= 0x80)
            ++j;
        if (j > i) {
            const QByteArray utf8 = QStringView(d + i, j - i).toUtf8();
            const std::string ansi = sys::fromUtf8(
                std::string_view(utf8.constData(), size_t(utf8.size())), sys::CodePage::Ansi1252);
            out.append(ansi.data(), qsizetype(ansi.size()));
        }
        i = j;
    }
    return out;
}

QByteArray protokollAnsi(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    const QChar* d = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t u = d[i].unicode();
        if (u < 0x80) {
            out += char(u);
            continue;
        }
        if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate()) {
            u = QChar::surrogateToUcs4(d[i], d[i + 1]);
            ++i;
        }
        if (const unsigned char b = sys::fromUnicode(u, sys::CodePage::Ansi1252); b != 0)
            out += char(b);
        else
            out += "[U+" + QByteArray::number(uint(u), 16).toUpper().rightJustified(4, '0') + "]";
    }
    return out;
}

QString fromAnsi(const QByteArray& bytes)
{
    return QString::fromStdString(sys::toUtf8(
        std::string_view(bytes.constData(), size_t(bytes.size())), sys::CodePage::Ansi1252));
}

int dosFehlerAusErrno(int err, const QString& path)
{
    switch (err) {
    case 0:
        return 0;
    case ENOENT:
        if (!path.isEmpty() && !QFileInfo(QFileInfo(path).absolutePath()).isDir())
            return 3;
        return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
        return 3;
    case EACCES:
    case EPERM:
    case EISDIR:
    case xbase::kNotRegularFile:
        return 5;
    case EMFILE:
    case ENFILE:
        return 4;
    case EBADF:
        return 6;
    case ENOMEM:
        return 8;
    case EROFS:
        return 19;
    case ENODEV:
    case ENXIO:
        return 15;
    case EBUSY:
    case ETXTBSY:
        return 32;
    case ENOLCK:
        return 33;
    case EIO:
        return 29;
    case ENOSPC:
    case EDQUOT:
        return 39;
    case EEXIST:
        return 80;
    case EINVAL:
        return 87;
    default:
        return 1000 + err; // no Windows code: shown with the fallback sentence
    }
}

QString dosFehlerText(int error)
{
    static const char* const table[] = {
        "Der Vorgang wurde erfolgreich beendet",
        "Unzulässige Funktion",
        "Die angegebene Datei wurde nicht gefunden",
        "Der Pfad wurde nicht gefunden",
        "Die Datei kann nicht geöffnet werden",
        "Der Zugriff auf die Datei wurde verweigert",
        "unzulässiges Handle",
        "die Speichersteuerblöcke wurden zerstört",
        "Für diesen Befehl ist nicht genügend Speicher verfügbar",
        "die Adresse des Speichersteuerblocks ist unzulässig",
        "die Umgebung (Environment) stimmt nicht",
        "ungültiges Dateiformat",
        "ungültiger Zugriffscode",
        "ungültige Daten",
        "Für diesen Vorgang ist nicht genügend Speicher verfügbar",
        "Das angegebene Laufwerk wurde nicht gefunden",
        "Das angegebene Verzeichnis(Pfad) kann nicht entfernt werden",
        "Die Datei kann nicht auf ein anderes Laufwerk verschoben werden",
        "Es sind keine weiteren Dateien vorhanden",
        "Das Medium ist schreibgeschützt",
        "Das angegebene Medium kann nicht gefunden werden",
        "Das Medium ist nicht bereit",
        "Das Medium erkennt den Befehl nicht",
        "Datenfehler (CRC-Prüfung)",
        "Befehls-/Strukturlänge ist falsch",
        "Das Laufwerk kann einen bestimmten Bereich oder eine bestimmte Spur nicht adressieren",
        "Das Medium ist kein Windows(DOS)-Laufwerk",
        "Das Laufwerk kann den angeforderten Sektor nicht finden",
        "Der Drucker hat kein Papier mehr",
        "Schreibfehler auf dem angegebenen Medium",
        "Lesefehler auf dem angegebenen Medium",
        "Das angeschlossene Gerät funktioniert nicht",
        "Der Prozess kann nicht auf die Datei zugreifen, da sie von einem anderen Prozess "
        "verwendet wird",
        "Der Prozess kann nicht auf die Datei zugreifen, da ein anderer Prozess einen Teil der "
        "Datei gesperrt hat",
        "Falsches Laufwerk",
        "FCB (File Control Block) nicht verfügbar",
        "zu viele Dateien zur gemeinsamen Verwendung geöffnet",
        nullptr, // 37 has no sentence of its own
        "Ende Der DATEI (EOF) erreicht",
        "Der Datenträger ist voll",
    };
    if (error >= 0 && error < static_cast<int>(std::size(table)) && table[error])
        return QString::fromUtf8(table[error]);
    // Outside the table: the system's description of the code, then the number.
    QString description;
    switch (error) {
    case 50:
        description = QStringLiteral("Die Anforderung wird nicht unterstützt.");
        break;
    case 80:
        description = QStringLiteral("Die Datei ist vorhanden.");
        break;
    case 87:
        description = QStringLiteral("Falscher Parameter.");
        break;
    case 112:
        description =
            QStringLiteral("Auf dem Datenträger ist nicht genügend Speicherplatz vorhanden.");
        break;
    default:
        description = error >= 1000 ? QString::fromLocal8Bit(strerror(error - 1000))
                                    : QStringLiteral("Unbekannter Fehler.");
    }
    const QString number =
        error >= 1000 || error < 0 ? QStringLiteral("***") : QStringLiteral("%1").arg(error, 3);
    return description + kCrLf + QStringLiteral("DOS Fehler ") + number;
}

void DOS_ERRORBOX(edk::RunContext& context, QWidget* owner, int error, const QString& fileName,
                  const QString& text)
{
    QString message;
    if (!text.trimmed().isEmpty())
        message += text + kCrLf;
    if (!fileName.trimmed().isEmpty())
        message += fileName + kCrLf;
    message += dosFehlerText(error);
    context.ui().error(owner, QStringLiteral("Fehler"), message);
}

namespace
{
// The box of a file that cannot be opened for writing; a missing right is named with the file's
// owner and what to do.
void schreibFehler(edk::RunContext& context, QWidget* owner, int err, const QString& fileName)
{
    QString text = QStringLiteral("Schreib-Fehler in Binär-Datei !");
    if (err == EACCES || err == EPERM)
        if (const QString recht = fehlendesRecht({}, fileName); !recht.isEmpty())
            text += kCrLf + recht;
    DOS_ERRORBOX(context, owner, dosFehlerAusErrno(err, fileName), fileName, text);
}

// The box of a write that did not take all its bytes: the file and, where the system gave one,
// the reason (a full disk, a lost connection). The box is the only word of the failure.
void zuWenigGeschrieben(edk::RunContext& context, QWidget* owner, int err, const QString& fileName)
{
    const QString text = QStringLiteral("Die Anzahl der geschriebenen Bytes ist fehlerhaft !");
    if (err != 0) {
        DOS_ERRORBOX(context, owner, dosFehlerAusErrno(err, fileName),
                     QDir::toNativeSeparators(fileName), text);
        return;
    }
    context.ui().error(owner, QStringLiteral("Fehler"),
                       text + kCrLf + QDir::toNativeSeparators(fileName));
}
} // namespace

bool WRITE_STREAM(edk::RunContext& context, QWidget* owner, const QByteArray& textIn,
                  const QString& fileName, bool asIs, bool newFile)
{
    int err = 0;
    const bool create = newFile || !QFileInfo::exists(fileName);
    // Files in the program's temp folder hold candidates' data (protocols, exports, working
    // tables): only their owner may read them, also when the setting names a shared folder.
    const bool privat = imTempOrdner(context.tempFolder(), fileName);
    // A file this call makes elsewhere takes the rights and group of its folder: in the data path
    // or a group's folder every user of the folder may write it.
    const bool neu = create && !privat && !QFileInfo::exists(fileName);
    const int fd = openFile(fileName, create ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDWR, &err,
                            privat ? 0600 : 0666);
    gezaehlt(newFile ? 1 : 2); // the open, and the stat before it
    if (fd < 0) {
        schreibFehler(context, owner, err, fileName);
        return false;
    }
    if (neu)
        ausgabeWieSeinOrdner(context, fileName);
    if (privat && create)
        nurFuerBesitzer(fd);
    const QByteArray text =
        asIs ? textIn : recode(textIn, sys::CodePage::Ansi1252, sys::CodePage::Oem850);
    gezaehlt(2); // the seek and the close
    bool complete = ::lseek(fd, 0, SEEK_END) >= 0 && allesSchreiben(fd, text, &err);
    if (::close(fd) != 0 && complete) {
        complete = false;
        err = errno;
    }
    if (!complete) {
        zuWenigGeschrieben(context, owner, err, fileName);
        return false;
    }
    return true;
}

bool WRITE_STREAM(edk::RunContext& context, QWidget* owner, const QString& text,
                  const QString& fileName, bool asIs, bool newFile)
{
    return WRITE_STREAM(context, owner, toAnsi(text), fileName, asIs, newFile);
}

QString arbeitsname(const QString& fileName)
{
    const QFileInfo ziel(fileName);
    return ziel.path() + QStringLiteral("/~") + ziel.fileName() + QStringLiteral(".tmp");
}

int arbeitsdateiAbschliessen(const QString& arbeit, const QString& ziel, bool uebergeben)
{
    if (uebergeben) {
        // The bytes are on the disk before the file takes its name, and the name is on the disk
        // before the run reports the file handed over: a power cut leaves the file whole under
        // its name or no file under it (the working file is named, never handed out).
        const std::string von = QFile::encodeName(arbeit).toStdString();
        const std::string nach = QFile::encodeName(ziel).toStdString();
        if (xbase::syncFile(von, "handover") && xbase::renameDurably(von, nach, "handover.rename"))
            return 0;
        const int err = errno ? errno : EIO;
        QFile::remove(arbeit);
        return err;
    }
    QFile::remove(arbeit);
    return 0;
}

bool DATEI_ERSETZEN(edk::RunContext& context, QWidget* owner, const QByteArray& text,
                    const QString& fileName)
{
    const QString arbeit = arbeitsname(fileName);
    const bool privat = imTempOrdner(context.tempFolder(), fileName);
    // Written beside under the working name, brought to the disk, renamed over the file and the
    // folder's names brought to the disk: a power cut leaves the old file or the whole new one.
    xbase::FileStepFailure f;
    int schreibErr = -1; // the write's own error number once the content was written to
    gezaehlt(4);         // the open, the write, the sync and the close
    const bool ok = xbase::putFileInPlace(
        QFile::encodeName(fileName).toStdString(), QFile::encodeName(arbeit).toStdString(),
        "replace", privat ? 0600 : 0666,
        [&](int fd) {
            const bool alles = allesSchreiben(fd, text, &schreibErr);
            errno = schreibErr; // 0 for a short write without a reason
            return alles;
        },
        [&](int fd) {
            if (privat)
                nurFuerBesitzer(fd);
            else
                ausgabeWieSeinOrdner(context, arbeit);
        },
        &f);
    gezaehlt(2); // the rename and the folder's sync
    if (ok)
        return true;
    // The box of the step that failed, naming the file and why; a working file that could not
    // be removed again is named as well.
    if (f.step == "replace.write" && f.leftover.empty() && schreibErr < 0)
        schreibFehler(context, owner, f.error, fileName);
    else if (f.step == "replace.write" && f.leftover.empty())
        zuWenigGeschrieben(context, owner, f.error, fileName);
    else
        DOS_ERRORBOX(context, owner, dosFehlerAusErrno(f.error, fileName),
                     QDir::toNativeSeparators(fileName), dateiSchrittText(f));
    return false;
}

Protokolldatei::Protokolldatei(edk::RunContext& context, QWidget* owner)
    : context_(context), owner_(owner)
{
}

Protokolldatei::~Protokolldatei()
{
    schliessen();
}

bool Protokolldatei::anlegen(const QString& fileName, const QString& kopf)
{
    schliessen();
    fehler_ = false;
    fileName_ = fileName;
    int err = 0;
    // Files in the program's temp folder hold candidates' data: only their owner may read them.
    const bool privat = imTempOrdner(context_.tempFolder(), fileName);
    const bool neu = !privat && !QFileInfo::exists(fileName);
    fd_ = openFile(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, &err, privat ? 0600 : 0666);
    gezaehlt();
    if (fd_ < 0) {
        fehler_ = true;
        vorDerBox();
        schreibFehler(context_, owner_, err, fileName);
        return false;
    }
    if (neu)
        ausgabeWieSeinOrdner(context_, fileName);
    if (privat)
        nurFuerBesitzer(fd_);
    return schreiben(kopf) && flush();
}

bool Protokolldatei::schreiben(const QString& text)
{
    // Entries are written in blocks of this size: one write per entry cost more than the entry.
    constexpr qsizetype kBlock = 1 << 16;
    if (fehler_ || fd_ < 0)
        return false;
    puffer_ += protokollAnsi(text);
    return puffer_.size() < kBlock || flush();
}

bool Protokolldatei::flush()
{
    if (fehler_ || fd_ < 0)
        return !fehler_; // a closed writer holds nothing to write
    if (puffer_.isEmpty())
        return true;
    int err = 0;
    const bool ok = allesSchreiben(fd_, puffer_, &err);
    puffer_.clear();
    if (!ok) {
        fehler_ = true;
        vorDerBox();
        zuWenigGeschrieben(context_, owner_, err, fileName_);
    }
    return ok;
}

bool Protokolldatei::schliessen()
{
    if (fd_ < 0)
        return !fehler_;
    bool ok = flush();
    gezaehlt();
    if (::close(fd_) != 0 && ok) {
        const int err = errno;
        fehler_ = true;
        ok = false;
        vorDerBox();
        zuWenigGeschrieben(context_, owner_, err, fileName_);
    }
    fd_ = -1;
    return ok;
}

void Protokolldatei::vorDerBox()
{
    if (vorDerBox_)
        vorDerBox_();
}

quint64 protokollAufrufe()
{
    return aufrufe.load(std::memory_order_relaxed);
}

QByteArray READ_STREAM(edk::RunContext& context, QWidget* owner, const QString& fileName,
                       qint64 count, bool oem)
{
    int err = 0;
    const int fd = openFile(fileName, O_RDONLY, &err);
    if (fd < 0) {
        DOS_ERRORBOX(context, owner, dosFehlerAusErrno(err, fileName), fileName,
                     QStringLiteral("Datei-Öffnungsfehler !"));
        return {};
    }
    if (count < 0) {
        const off_t end = ::lseek(fd, 0, SEEK_END);
        count = end < 0 ? 0 : end;
    }
    ::lseek(fd, 0, SEEK_SET);
    QByteArray data;
    data.resize(count);
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, data.data() + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = errno;
            ::close(fd);
            DOS_ERRORBOX(context, owner, dosFehlerAusErrno(err), fileName,
                         QStringLiteral("Datei-Lesefehler !"));
            return {};
        }
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    data.truncate(done);
    return oem ? recode(data, sys::CodePage::Oem850, sys::CodePage::Ansi1252) : data;
}

QString FILENAME(const QString& path)
{
    const int at =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (at >= 0)
        return path.mid(at + 1);
    return path.trimmed();
}

QString BACKSLASH2PFAD(const QString& path)
{
    return withSlash(path.trimmed());
}

QString memoEndungAusKopf(const QByteArray& kopf)
{
    if (kopf.isEmpty())
        return {};
    switch (static_cast<unsigned char>(kopf[0])) {
    case 0x83:
    case 0x8B:
    case 0xCB:
        return QStringLiteral(".DBT");
    case 0xF5:
        return QStringLiteral(".FPT");
    case 0x30:
    case 0x31:
    case 0x32: {
        constexpr int flags = 28, memoFlag = 0x02;
        return kopf.size() > flags && (static_cast<unsigned char>(kopf[flags]) & memoFlag)
                   ? QStringLiteral(".FPT")
                   : QString();
    }
    default:
        return {};
    }
}

bool CHECKMEMFILE(edk::RunContext& context, QWidget* owner, const QString& file)
{
    int err = 0;
    const int fd = openFile(file, O_RDONLY, &err);
    if (fd < 0) {
        DOS_ERRORBOX(context, owner, dosFehlerAusErrno(err, file), file,
                     QStringLiteral("Datei-Öffnungs-Fehler !"));
        return false;
    }
    char header[32];
    const ssize_t n = ::read(fd, header, sizeof header);
    err = errno;
    ::close(fd);
    if (n < 0) {
        DOS_ERRORBOX(context, owner, dosFehlerAusErrno(err, file), file,
                     QStringLiteral("Lese-Fehler der Datenbankstruktur !"));
        return false;
    }
    return !memoEndungAusKopf(QByteArray(header, int(n))).isEmpty();
}

std::unique_ptr<QFile> BIN_CREATE(edk::RunContext& context, QWidget* owner, const QString& file,
                                  int /*unused*/, bool dontCreate)
{
    if (dontCreate)
        return nullptr;
    int err = 0;
    const int fd = openFile(file, O_RDWR | O_CREAT | O_TRUNC, &err);
    if (fd < 0) {
        DOS_ERRORBOX(context, owner, dosFehlerAusErrno(err, file), file,
                     QStringLiteral("Fehler bei Datei-Neuanlage !"));
        return nullptr;
    }
    auto handle = std::make_unique<QFile>(file);
    if (!handle->open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered,
                      QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        DOS_ERRORBOX(context, owner, 4, file, QStringLiteral("Fehler bei Datei-Neuanlage !"));
        return nullptr;
    }
    return handle;
}

bool BIN_W(edk::RunContext& context, QWidget* owner, QFile* handle, const QByteArray& text,
           qint64 length, bool oem, CancelToken* cancel)
{
    if (length <= 0)
        length = text.size();
    const QByteArray bytes =
        oem ? recode(text, sys::CodePage::Ansi1252, sys::CodePage::Oem850) : text;
    errno = 0;
    const qint64 written = handle && handle->isOpen() ? handle->write(bytes) : -1;
    const int err = errno;
    if (written == length)
        return true;
    if (cancel)
        cancel->request();
    if (written < 0 || (written < bytes.size())) {
        DOS_ERRORBOX(context, owner, err != 0 ? dosFehlerAusErrno(err) : (handle ? 29 : 6),
                     QString(), QStringLiteral("Schreib-Fehler in Binär-Datei !"));
        return false;
    }
    const QString shown = fromAnsi(text);
    context.ui().error(owner, QStringLiteral("Fehler"),
                       QStringLiteral("Satz-Längen-Fehler") + kCrLf + shown.left(64) + kCrLf +
                           shown.mid(64) + kCrLf + QString::number(text.size()) +
                           QStringLiteral(" Bytes"));
    return false;
}

QByteArray BIN_LES(edk::RunContext& context, QWidget* owner, QFile* handle, qint64 length,
                   bool oemToAnsi)
{
    QByteArray buffer(qsizetype(std::max<qint64>(length, 0)), ' ');
    errno = 0;
    const qint64 n = handle && handle->isOpen() ? handle->read(buffer.data(), buffer.size()) : -1;
    const int err = errno;
    if (n < 0) {
        DOS_ERRORBOX(context, owner, err != 0 ? dosFehlerAusErrno(err) : (handle ? 29 : 6),
                     QString(), QStringLiteral("Datei-Lesefehler !"));
        return QByteArray();
    }
    if (n < buffer.size())
        std::fill(buffer.begin() + n, buffer.end(), ' ');
    return oemToAnsi ? recode(buffer, sys::CodePage::Oem850, sys::CodePage::Ansi1252) : buffer;
}

} // namespace edk
