#include "platform/wordproc/package.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QDir>

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace wordproc
{

namespace
{
QString zipMessage(int code)
{
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    QString s = QString::fromUtf8(zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return s;
}
} // namespace

bool Package::read(const QString& path, QString* error)
{
    parts.clear();
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("Die Datei ist nicht vorhanden: ") + path;
        return false;
    }
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!z) {
        if (error)
            *error = QStringLiteral("Die Datei ist kein gültiges Dokument (") + zipMessage(code)
                + QStringLiteral("): ") + path;
        return false;
    }
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            continue;
        }
        std::string name = st.name;
        if (!name.empty() && name.back() == '/')
            continue; // folder entry
        zip_file_t* f = zip_fopen_index(z, i, 0);
        if (!f) {
            if (error)
                *error = QStringLiteral("Der Teil %1 des Dokuments ist nicht lesbar: %2")
                             .arg(QString::fromStdString(name), path);
            zip_discard(z);
            parts.clear();
            return false;
        }
        std::string data;
        if (st.valid & ZIP_STAT_SIZE)
            data.reserve(static_cast<size_t>(st.size));
        char buf[65536];
        zip_int64_t got = 0;
        while ((got = zip_fread(f, buf, sizeof buf)) > 0)
            data.append(buf, static_cast<size_t>(got));
        const bool bad = got < 0;
        zip_fclose(f);
        if (bad) {
            if (error)
                *error = QStringLiteral("Der Teil %1 des Dokuments ist beschädigt: %2")
                             .arg(QString::fromStdString(name), path);
            zip_discard(z);
            parts.clear();
            return false;
        }
        parts[name] = std::move(data);
    }
    zip_discard(z);
    return true;
}

bool Package::write(const QString& path, bool replace, QString* error) const
{
    const QFileInfo target(path);
    if (!replace && target.exists()) {
        if (error)
            *error = QStringLiteral("Die Datei ist bereits vorhanden: ") + path;
        return false;
    }
    const QString dir = target.absolutePath();
    if (!QDir(dir).exists()) {
        if (error)
            *error = QStringLiteral("Der Ordner ist nicht vorhanden: ") + dir;
        return false;
    }
    QString tmpPath;
    {
        QTemporaryFile tmp(dir + QStringLiteral("/.wp_XXXXXX.tmp"));
        tmp.setAutoRemove(false);
        if (!tmp.open()) {
            if (error)
                *error = QStringLiteral("In den Ordner kann nicht geschrieben werden: ") + dir;
            return false;
        }
        tmpPath = tmp.fileName();
    }
    auto fail = [&](const QString& why) {
        QFile::remove(tmpPath);
        if (error)
            *error = why;
        return false;
    };
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(tmpPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z)
        return fail(QStringLiteral("Die Datei kann nicht angelegt werden (") + zipMessage(code)
                    + QStringLiteral("): ") + path);
    std::vector<std::string> order;
    if (has("[Content_Types].xml"))
        order.push_back("[Content_Types].xml");
    for (const auto& [name, data] : parts)
        if (name != "[Content_Types].xml")
            order.push_back(name);
    for (const std::string& name : order) {
        const std::string& data = parts.at(name);
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (src)
                zip_source_free(src);
            zip_discard(z);
            return fail(QStringLiteral("Die Datei kann nicht geschrieben werden: ") + path);
        }
    }
    if (zip_close(z) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(z));
        zip_discard(z);
        return fail(QStringLiteral("Die Datei kann nicht geschrieben werden (") + why
                    + QStringLiteral("): ") + path);
    }
    const QByteArray from = QFile::encodeName(tmpPath);
    const QByteArray to = QFile::encodeName(target.absoluteFilePath());
    if (replace) {
        if (std::rename(from.constData(), to.constData()) != 0)
            return fail(QStringLiteral("Die Datei kann nicht gespeichert werden: ") + path);
    } else {
        // link() refuses an existing name, so a file that appeared meanwhile is never replaced.
        // Folders without hard links (network shares) fall back to a test and a rename.
        if (::link(from.constData(), to.constData()) != 0) {
            const bool noLinks = errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV;
            if (!noLinks || target.exists()
                || std::rename(from.constData(), to.constData()) != 0)
                return fail(QStringLiteral("Die Datei kann nicht gespeichert werden: ") + path);
            return true;
        }
        QFile::remove(tmpPath);
    }
    return true;
}

} // namespace wordproc
