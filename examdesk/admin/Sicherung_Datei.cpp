#include "examdesk/admin/Sicherung_Datei.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/RunContext.h"
#include "platform/ui/ui.h"
#include "platform/xbase/data_file.h"
#include "platform/xbase/file_swap.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace edk::admin
{

bool DiskFiles::copy(const QString& from, const QString& to) const
{
    std::error_code ec;
    const fs::path src = from.toStdString();
    const fs::path dst = to.toStdString();
    if (!fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec))
        return false;
    const auto when = fs::last_write_time(src, ec);
    if (!ec)
        fs::last_write_time(dst, when, ec);
    return true;
}

bool DiskFiles::rename(const QString& from, const QString& to) const
{
    std::error_code ec;
    fs::rename(from.toStdString(), to.toStdString(), ec);
    return !ec;
}

QString ohneSlash(const QString& path)
{
    QString p = QDir::fromNativeSeparators(path.trimmed());
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

namespace
{

// SHA-256 through libcrypto, which uses the processor's hash instructions where there are any
// (several times the speed of a portable implementation on the large tables).
class Sha256
{
  public:
    Sha256() : ctx_(EVP_MD_CTX_new())
    {
        ok_ = ctx_ && EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) == 1;
    }
    void add(const char* data, size_t n)
    {
        ok_ = ok_ && EVP_DigestUpdate(ctx_.get(), data, n) == 1;
    }
    // Lower-case hex; empty when any step failed.
    QByteArray hex()
    {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        if (!ok_ || EVP_DigestFinal_ex(ctx_.get(), md, &n) != 1)
            return {};
        return QByteArray(reinterpret_cast<const char*>(md), int(n)).toHex();
    }

  private:
    struct Frei {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    std::unique_ptr<EVP_MD_CTX, Frei> ctx_;
    bool ok_ = false;
};

// A file descriptor that is closed when it goes.
class Datei
{
  public:
    explicit Datei(int fd = -1) : fd_(fd) {}
    ~Datei()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Datei(const Datei&) = delete;
    Datei& operator=(const Datei&) = delete;
    int fd() const { return fd_; }
    bool offen() const { return fd_ >= 0; }
    // Closes now and tells whether the close succeeded (a write error may show only here).
    bool schliessen()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_;
};

} // namespace

int dateiOeffnen(const QString& path, int flags)
{
    const QByteArray name = QFile::encodeName(path);
    if ((flags & O_ACCMODE) == O_RDONLY)
        return xbase::openDataFile(name.toStdString(), flags);
    int fd;
    do
        fd = ::open(name.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENXIO) // a pipe that nobody reads
            errno = xbase::kNotRegularFile;
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = xbase::kNotRegularFile;
        return -1;
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

namespace
{

// Reads up to `n` bytes; 0 at the end, -1 on an error.
ssize_t lesen(int fd, char* puffer, size_t n)
{
    ssize_t r;
    do
        r = ::read(fd, puffer, n);
    while (r < 0 && errno == EINTR);
    return r;
}

bool schreiben(int fd, const char* daten, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, daten, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        daten += w;
        n -= size_t(w);
    }
    return true;
}

// The read buffer of the copies and checksums: large enough that a table is read in few steps.
std::vector<char>& puffer()
{
    thread_local std::vector<char> p(size_t(1) << 20);
    return p;
}

// SHA-256 of what remains to be read from `fd`, and the number of bytes; empty hash on a read
// error.
QByteArray sha256Rest(int fd, qint64* groesse = nullptr)
{
    std::vector<char>& p = puffer();
    Sha256 h;
    qint64 gelesen = 0;
    for (ssize_t n; (n = lesen(fd, p.data(), p.size())) != 0;) {
        if (n < 0)
            return {};
        h.add(p.data(), size_t(n));
        gelesen += n;
    }
    if (groesse)
        *groesse = gelesen;
    return h.hex();
}

} // namespace

QByteArray sha256Datei(const QString& path)
{
    Datei f(dateiOeffnen(path, O_RDONLY));
    if (!f.offen())
        return {};
    return sha256Rest(f.fd());
}

bool FileOperations::copyHashed(const QString& from, const QString& to, QByteArray& hash,
                                qint64& size) const
{
    ordnerAnlegen(QFileInfo(to).absolutePath());
    if (!copy(from, to))
        return false;
    hash = sha256Datei(from);
    size = QFileInfo(from).size();
    return true;
}

// The source is read once, hashed while it is written.
bool DiskFiles::copyHashed(const QString& from, const QString& to, QByteArray& hash,
                           qint64& groesse) const
{
    // Without waiting: a pipe or device is refused instead of being read for ever.
    Datei quelle(dateiOeffnen(from, O_RDONLY));
    struct stat st;
    if (!quelle.offen() || ::fstat(quelle.fd(), &st) != 0)
        return false;
    constexpr int kZiel = O_WRONLY | O_CREAT | O_TRUNC;
    const QString ordner = QFileInfo(to).absolutePath();
    struct stat vorher;
    const bool neu = ::lstat(QFile::encodeName(to).constData(), &vorher) != 0;
    int fd = dateiOeffnen(to, kZiel);
    // Folders are made only when the first file in them fails to open.
    if (fd < 0 && ordnerAnlegen(ordner))
        fd = dateiOeffnen(to, kZiel);
    Datei ziel(fd);
    if (!ziel.offen())
        return false;
    // A copy the run makes takes the rights and group of the folder it is made in; a file it
    // replaces keeps its own.
    if (neu)
        xbase::giveModeOf(ziel.fd(), QFile::encodeName(to).toStdString(),
                          QFile::encodeName(ordner).toStdString());
    std::vector<char>& p = puffer();
    Sha256 h;
    groesse = 0;
    for (ssize_t n; (n = lesen(quelle.fd(), p.data(), p.size())) != 0;) {
        if (n < 0 || !schreiben(ziel.fd(), p.data(), size_t(n)))
            return false;
        h.add(p.data(), size_t(n));
        groesse += n;
    }
    // The copy keeps the source's modification time.
    const struct timespec zeiten[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ::futimens(ziel.fd(), zeiten);
    if (!ziel.schliessen())
        return false;
    hash = h.hex();
    return !hash.isEmpty();
}

bool kopiereGeprueft(const QString& from, const QString& to, QByteArray* hash,
                     const FileOperations& files)
{
    QByteArray source;
    qint64 groesse = -1;
    bool ok = files.copyHashed(from, to, source, groesse) && !source.isEmpty();
    if (ok) {
        // The copy read back from the disk: same size and same checksum as the source.
        Datei kopie(dateiOeffnen(to, O_RDONLY));
        qint64 gelesen = -1;
        ok = kopie.offen() && sha256Rest(kopie.fd(), &gelesen) == source && gelesen == groesse;
    }
    if (!ok) {
        QFile::remove(to);
        return false;
    }
    if (hash)
        *hash = source;
    return true;
}

QString kopierfehlerGrund(const Kopierauftrag& a)
{
    struct stat st;
    if (::lstat(QFile::encodeName(a.von).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return QStringLiteral("Die Datei ") + QDir::toNativeSeparators(a.von) +
               QStringLiteral(" kann nicht kopiert werden: ") +
               QString::fromStdString(xbase::errorText(xbase::kNotRegularFile)) + QLatin1Char('.');
    const QString recht = fehlendesRecht(a.von, a.nach);
    return !recht.isEmpty() ? recht
                            : QStringLiteral("Die Kopie stimmt nicht mit der Quelle überein oder "
                                             "konnte nicht geschrieben werden.");
}

QString ordnerfehlerGrund(const QString& ordner)
{
    const QString recht = fehlendesRecht({}, ordner);
    return !recht.isEmpty() ? recht : QStringLiteral("Der Ordner konnte nicht angelegt werden.");
}

std::function<bool()> ohneAbbruch(RunContext& context, const CancelToken& abbruch)
{
    return [&context, &abbruch, uhr = QElapsedTimer()]() mutable {
        if (!uhr.isValid() || uhr.elapsed() >= 25) {
            context.ui().processEvents();
            uhr.start();
        }
        return !abbruch.requested();
    };
}

std::vector<int> inReihe(size_t n, bool parallel, const std::function<int(size_t)>& eine,
                         const std::function<bool()>& weiter,
                         const std::function<void(size_t)>& nachDatei, bool* abgebrochen)
{
    std::vector<std::atomic<int>> stand(n);
    auto ergebnis = [&](bool abbruch) {
        if (abgebrochen)
            *abgebrochen = abbruch;
        std::vector<int> out(n);
        for (size_t i = 0; i < n; ++i)
            out[i] = stand[i].load();
        return out;
    };
    const unsigned faeden = std::min<size_t>(4, std::max(1u, std::thread::hardware_concurrency()));
    if (!parallel || faeden < 2 || n < 2) {
        for (size_t i = 0; i < n; ++i) {
            if (weiter && !weiter())
                return ergebnis(true);
            stand[i] = eine(i);
            if (stand[i].load() != 1)
                return ergebnis(false);
            if (nachDatei)
                nachDatei(i + 1);
        }
        return ergebnis(false);
    }

    // The threads take the items in list order; after a failure or a cancel they take no more,
    // and what was taken is finished before the result is read.
    std::atomic<size_t> naechste{0};
    std::atomic<size_t> erledigt{0};
    std::atomic<bool> halt{false};
    std::mutex m;
    std::condition_variable cv;
    auto arbeiter = [&] {
        for (;;) {
            if (halt.load())
                break;
            const size_t i = naechste.fetch_add(1);
            if (i >= n)
                break;
            const int s = eine(i);
            stand[i] = s;
            // The calling thread is woken for a failure and for the last item only; the
            // progress it reads on its own beat.
            const bool letzte = erledigt.fetch_add(1) + 1 >= n;
            if (s != 1)
                halt = true;
            if (s != 1 || letzte) {
                std::lock_guard<std::mutex> l(m);
                cv.notify_one();
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < faeden; ++t)
        pool.emplace_back(arbeiter);
    bool abbruch = false;
    size_t gemeldet = 0;
    auto melden = [&] {
        // The leading items done, for the progress.
        size_t vorn = gemeldet;
        while (vorn < n && stand[vorn].load() == 1)
            ++vorn;
        if (vorn > gemeldet && nachDatei)
            nachDatei(vorn);
        gemeldet = vorn;
    };
    for (;;) {
        {
            std::unique_lock<std::mutex> l(m);
            cv.wait_for(l, std::chrono::milliseconds(20),
                        [&] { return halt.load() || erledigt.load() >= n; });
        }
        melden();
        if (erledigt.load() >= n || halt.load())
            break;
        if (weiter && !weiter()) {
            abbruch = true;
            halt = true;
            break;
        }
    }
    for (std::thread& t : pool)
        t.join();
    melden();
    return ergebnis(abbruch);
}

Kopierlauf kopiereAlle(const std::vector<Kopierauftrag>& auftraege, const FileOperations& files,
                       const std::function<bool()>& weiter,
                       const std::function<void(size_t)>& nachDatei)
{
    Kopierlauf lauf;
    const size_t n = auftraege.size();
    lauf.summen.resize(n);
    // 1 copied and checked, 2 copy failed, 3 wrong checksum
    bool abbruch = false;
    const std::vector<int> stand = inReihe(
        n, files.parallel(),
        [&](size_t i) {
            const Kopierauftrag& a = auftraege[i];
            QByteArray summe;
            int s = kopiereGeprueft(a.von, a.nach, &summe, files) ? 1 : 2;
            if (s == 1 && !a.soll.isEmpty() && summe != a.soll)
                s = 3;
            lauf.summen[i] = summe;
            return s;
        },
        weiter, nachDatei, &abbruch);
    size_t i = 0;
    while (i < n && stand[i] == 1)
        ++i;
    lauf.fertig = i;
    lauf.summen.resize(i);
    if (i < n && stand[i] == 2)
        lauf.ende = Kopierlauf::Ende::Kopierfehler;
    else if (i < n && stand[i] == 3)
        lauf.ende = Kopierlauf::Ende::Pruefsummenfehler;
    else if (i < n && abbruch)
        lauf.ende = Kopierlauf::Ende::Abbruch;
    return lauf;
}

QStringList baumEintraege(const QString& folder, QStringList* verweise)
{
    QStringList out;
    if (verweise)
        verweise->clear();
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        QString rel = base.relativeFilePath(fi.filePath());
        if (fi.isSymLink()) {
            if (verweise)
                *verweise << rel;
            continue;
        }
        if (fi.isDir())
            rel += QLatin1Char('/');
        out << rel;
    }
    out.sort();
    if (verweise)
        verweise->sort();
    return out;
}

bool verweisUebernehmen(const QString& from, const QString& to)
{
    std::error_code ec;
    const fs::path ziel = fs::read_symlink(from.toStdString(), ec);
    if (ec)
        return false;
    fs::create_symlink(ziel, to.toStdString(), ec);
    return !ec;
}

QString namenZeilen(const QStringList& namen, int hoechstens)
{
    QString out = namen.mid(0, hoechstens).join(QStringLiteral("\r\n"));
    if (namen.size() > hoechstens)
        out += QStringLiteral("\r\n... und %1 weitere").arg(namen.size() - hoechstens);
    return out;
}

bool baumEntfernen(const QString& folder)
{
    if (folder.isEmpty())
        return true;
    std::error_code ec;
    const fs::path pfad = folder.toStdString();
    // The entries of the top folder go on several threads (a data path keeps its thousands of
    // files in a few folders); a link is removed, never followed.
    std::vector<fs::path> teile;
    if (fs::is_directory(fs::symlink_status(pfad, ec)))
        for (fs::directory_iterator it(pfad, ec); !ec && it != fs::directory_iterator();
             it.increment(ec))
            teile.push_back(it->path());
    inReihe(teile.size(), teile.size() > 1, [&](size_t i) {
        std::error_code e;
        fs::remove_all(teile[i], e);
        return 1;
    });
    fs::remove_all(pfad, ec);
    return !QFileInfo::exists(folder);
}

OrdnerTausch ordnerTauschen(const QString& ziel, const QString& neu, const QString& alt,
                            const FileOperations& files,
                            const std::function<void()>& vorDemEntfernen, QString& grund)
{
    // A second name that stands before the swap is no leftover to clear away: no record of a
    // swap names it (ours is not written yet, another one would refuse ours), so whether it
    // holds the only copy of the data nobody can tell. It stays, and nothing is renamed.
    if (const QFileInfo steht(alt); steht.exists() || steht.isSymLink()) {
        grund = QStringLiteral("Neben ") + QDir::toNativeSeparators(ziel) +
                QStringLiteral(" liegt noch der Ordner ") + QDir::toNativeSeparators(alt) +
                QStringLiteral(" eines früheren, nicht beendeten Austauschs. Er kann die einzige "
                               "Kopie von Daten enthalten und wird nicht entfernt; es wurde "
                               "nichts verändert.") +
                kCrLf +
                QStringLiteral("Was zu tun ist: Lassen Sie den Systembetreuer prüfen, was der "
                               "Ordner enthält, und ihn umbenennen oder entfernen; wiederholen "
                               "Sie den Vorgang danach.");
        return OrdnerTausch::Protokoll;
    }
    const bool vorher = QFileInfo::exists(ziel);
    const std::vector<xbase::SwapPair> paare{
        {ziel.toStdString(), neu.toStdString(), alt.toStdString(), vorher}};
    xbase::SwapRecord protokoll;
    xbase::Error err;
    if (!protokoll.create(ziel.toStdString(), err, xbase::SwapSubject::Folder) ||
        !protokoll.write(xbase::SwapRecord::Stage::Swapping, paare, err)) {
        protokoll.remove();
        grund = QString::fromStdString(err.message);
        return OrdnerTausch::Protokoll;
    }
    if (vorher && !files.rename(ziel, alt)) {
        protokoll.remove();
        return OrdnerTausch::Beiseite;
    }
    if (!files.rename(neu, ziel)) {
        if (!vorher || files.rename(alt, ziel))
            protokoll.remove();
        return OrdnerTausch::Einsetzen;
    }
    if (vorDemEntfernen)
        vorDemEntfernen();
    if (!protokoll.write(xbase::SwapRecord::Stage::Done, paare, err))
        protokoll.remove(); // never undo a swap whose old folder is being removed
    baumEntfernen(alt);
    protokoll.remove();
    return OrdnerTausch::Fertig;
}

} // namespace edk::admin
