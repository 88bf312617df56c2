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

namespace
{
bool plainCopy(const QString& from, const QString& to)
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

bool plainRename(const QString& from, const QString& to)
{
    std::error_code ec;
    fs::rename(from.toStdString(), to.toStdString(), ec);
    return !ec;
}
} // namespace

std::function<bool(const QString&, const QString&)>& sicherungKopie()
{
    static std::function<bool(const QString&, const QString&)> f = plainCopy;
    return f;
}

std::function<bool(const QString&, const QString&)>& sicherungUmbenennen()
{
    static std::function<bool(const QString&, const QString&)> f = plainRename;
    return f;
}

QString slash(const QString& path)
{
    QString p = QDir::fromNativeSeparators(path.trimmed());
    if (!p.isEmpty() && !p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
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

bool kopiereGeprueft(const QString& from, const QString& to, QByteArray* hash)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    const bool copied = sicherungKopie()(from, to);
    const QByteArray source = sha256Datei(from);
    const bool ok = copied && !source.isEmpty() && QFileInfo(from).size() == QFileInfo(to).size()
                    && sha256Datei(to) == source;
    if (!ok) {
        QFile::remove(to);
        return false;
    }
    if (hash)
        *hash = source;
    return true;
}

QStringList baumEintraege(const QString& folder)
{
    QStringList out;
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        if (fi.isSymLink())
            continue;
        QString rel = base.relativeFilePath(fi.filePath());
        if (fi.isDir())
            rel += QLatin1Char('/');
        out << rel;
    }
    out.sort();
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
