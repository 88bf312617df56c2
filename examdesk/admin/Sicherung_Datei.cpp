#include "examdesk/admin/Sicherung_Datei.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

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

QByteArray sha256Datei(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return {};
    return h.result().toHex();
}

bool FileOperations::copyHashed(const QString& from, const QString& to, QByteArray& hash,
                                qint64& size) const
{
    QDir().mkpath(QFileInfo(to).absolutePath());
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
    QFile quelle(from);
    QFile ziel(to);
    if (!quelle.open(QIODevice::ReadOnly))
        return false;
    // Folders are made only when the first file in them fails to open.
    if (!ziel.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        !(QDir().mkpath(QFileInfo(to).absolutePath()) &&
          ziel.open(QIODevice::WriteOnly | QIODevice::Truncate)))
        return false;
    QCryptographicHash h(QCryptographicHash::Sha256);
    char puffer[1 << 16];
    groesse = 0;
    for (qint64 n; (n = quelle.read(puffer, sizeof puffer)) != 0;) {
        if (n < 0 || ziel.write(puffer, n) != n)
            return false;
        h.addData(QByteArrayView(puffer, n));
        groesse += n;
    }
    if (!ziel.flush())
        return false;
    ziel.close();
    std::error_code ec;
    fs::last_write_time(to.toStdString(), fs::last_write_time(from.toStdString(), ec), ec);
    hash = h.result().toHex();
    return true;
}

bool kopiereGeprueft(const QString& from, const QString& to, QByteArray* hash,
                     const FileOperations& files)
{
    QByteArray source;
    qint64 groesse = -1;
    const bool copied = files.copyHashed(from, to, source, groesse);
    const bool ok =
        copied && !source.isEmpty() && QFileInfo(to).size() == groesse && sha256Datei(to) == source;
    if (!ok) {
        QFile::remove(to);
        return false;
    }
    if (hash)
        *hash = source;
    return true;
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
    fs::remove_all(folder.toStdString(), ec);
    return !QFileInfo::exists(folder);
}

} // namespace edk::admin
