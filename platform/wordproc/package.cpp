/*
 * Reads a ZIP package into the map of parts and writes that map back as a new ZIP file. Reading
 * unpacks one entry after another, checking the bytes against the limits as they arrive, and a
 * read that fails leaves the map empty. Writing builds the archive under a temporary name in the
 * target's folder and gives it the final name as the last step; up to then a failure removes only
 * the temporary file. Both directions return false and fill the optional error text.
 */
#include "platform/wordproc/package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace wordproc
{

namespace
{
// Turns the plain error code that zip_open hands back into text; there is no archive handle to ask
// at that point. The string belongs to `ze`, so it is copied into `s` before zip_error_fini
// releases it.
QString zipMessage(int code)
{
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    QString s = QString::fromUtf8(zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return s;
}
} // namespace

bool Package::read(const QString& path, QString* error, const Limits& limits)
{
    // Cleared first, so parts of an earlier read never mix with those of this file.
    parts.clear();
    try {
        if (readParts(path, error, limits))
            return true;
    } catch (const std::bad_alloc&) {
        // Caps keep real and hostile files far below this; a machine short of memory still gets
        // a refusal instead of an aborted program.
        if (error)
            *error =
                QStringLiteral("Die Datei ist kein gültiges Dokument (zu wenig Speicher): ") + path;
    }
    // Reached after a refusal as well as after the catch: entries stored before the failing one
    // are dropped, so callers never see half a package.
    parts.clear();
    return false;
}

bool Package::readParts(const QString& path, QString* error, const Limits& limits)
{
    // A folder fails this test too and gets the same message as a missing file.
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("Die Datei ist nicht vorhanden: ") + path;
        return false;
    }
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!z) {
        if (error)
            *error = QStringLiteral("Die Datei ist kein gültiges Dokument (") + zipMessage(code) +
                     QStringLiteral("): ") + path;
        return false;
    }
    // The archive is closed on every way out, also when an allocation throws.
    const std::unique_ptr<zip_t, decltype(&zip_discard)> owner(z, &zip_discard);
    // Shared refusal for a part that is over a cap or cannot be opened. Both values go into one
    // arg() call, so a "%2" inside a part name is not taken for a placeholder.
    const auto unreadable = [&](const std::string& name) {
        if (error)
            *error = QStringLiteral("Der Teil %1 des Dokuments ist nicht lesbar: %2")
                         .arg(QString::fromStdString(name), path);
        return false;
    };
    const zip_int64_t n = zip_get_num_entries(z, 0);
    if (n > zip_int64_t(limits.parts)) {
        if (error)
            *error =
                QStringLiteral("Die Datei ist kein gültiges Dokument (zu viele Teile): ") + path;
        return false;
    }
    // Unpacked bytes of the finished parts. It never exceeds limits.totalBytes, which keeps the
    // unsigned subtractions below from wrapping.
    size_t total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        // `st` is uninitialised until the call succeeds, so its result is tested before `valid`.
        // An entry without a name could not be keyed in the map and is passed over.
        if (zip_stat_index(z, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            continue;
        }
        std::string name = st.name;
        if (!name.empty() && name.back() == '/')
            continue; // folder entry
        // The declared size is only a claim of the file: it refuses early, it never sizes a
        // buffer. The bytes actually unpacked are counted against the caps below.
        if ((st.valid & ZIP_STAT_SIZE) &&
            (st.size > limits.partBytes || st.size > limits.totalBytes - total))
            return unreadable(name);
        zip_file_t* f = zip_fopen_index(z, i, 0);
        if (!f)
            return unreadable(name);
        std::string data;
        char buf[65536];
        zip_int64_t got = 0;
        bool tooBig = false;
        while ((got = zip_fread(f, buf, sizeof buf)) > 0) {
            // Compared with the room left instead of adding up, so nothing can overflow. With 100
            // bytes left a chunk of 100 is accepted and one of 101 stops the part; a part of
            // exactly partBytes therefore passes.
            if (size_t(got) > limits.partBytes - data.size() ||
                size_t(got) > limits.totalBytes - total - data.size()) {
                tooBig = true;
                break;
            }
            data.append(buf, static_cast<size_t>(got));
        }
        // A negative count is a read error, zero the normal end. After a break for size `got` is
        // still positive, so the two failures stay apart, and the entry is closed before either is
        // reported.
        const bool bad = got < 0;
        zip_fclose(f);
        if (tooBig)
            return unreadable(name);
        if (bad) {
            if (error)
                *error = QStringLiteral("Der Teil %1 des Dokuments ist beschädigt: %2")
                             .arg(QString::fromStdString(name), path);
            return false;
        }
        total += data.size();
        // If two entries carry the same name, the later one replaces the earlier, though both have
        // counted towards the total.
        parts[name] = std::move(data);
    }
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
    // The temporary file has to be in this folder: rename and link work only within one file
    // system.
    const QString dir = target.absolutePath();
    if (!QDir(dir).exists()) {
        if (error)
            *error = QStringLiteral("Der Ordner ist nicht vorhanden: ") + dir;
        return false;
    }
    QString tmpPath;
    {
        QTemporaryFile tmp(dir + QStringLiteral("/.wp_XXXXXX.tmp"));
        // The file must outlive the QTemporaryFile object, which goes at the end of this block and
        // closes its descriptor; from then on `fail` is responsible for removing it.
        tmp.setAutoRemove(false);
        if (!tmp.open()) {
            if (error)
                *error = QStringLiteral("In den Ordner kann nicht geschrieben werden: ") + dir;
            return false;
        }
        tmpPath = tmp.fileName();
    }
    // Common exit for failures once the temporary file exists; an open archive has to be discarded
    // before it is called.
    auto fail = [&](const QString& why) {
        QFile::remove(tmpPath);
        if (error)
            *error = why;
        return false;
    };
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(tmpPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z)
        return fail(QStringLiteral("Die Datei kann nicht angelegt werden (") + zipMessage(code) +
                    QStringLiteral("): ") + path);
    // Map order alone would not put the content types first: "Custom/a.xml" sorts before
    // "[Content_Types].xml" because 'C' is less than '['.
    std::vector<std::string> order;
    if (has("[Content_Types].xml"))
        order.push_back("[Content_Types].xml");
    for (const auto& [name, data] : parts)
        if (name != "[Content_Types].xml")
            order.push_back(name);
    for (const std::string& name : order) {
        // A reference into the map, not a copy: the last argument 0 leaves the buffer with the
        // caller, and libzip reads it only in zip_close, so the bytes must stay in place until
        // then.
        const std::string& data = parts.at(name);
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        // zip_file_add takes over the source only when it succeeds; after a failure it still has
        // to be freed here.
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (src)
                zip_source_free(src);
            zip_discard(z);
            return fail(QStringLiteral("Die Datei kann nicht geschrieben werden: ") + path);
        }
    }
    // The archive is actually written here. When that fails the handle stays open, so the message
    // is copied out before zip_discard frees it.
    if (zip_close(z) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(z));
        zip_discard(z);
        return fail(QStringLiteral("Die Datei kann nicht geschrieben werden (") + why +
                    QStringLiteral("): ") + path);
    }
    const QByteArray from = QFile::encodeName(tmpPath);
    const QByteArray to = QFile::encodeName(target.absoluteFilePath());
    if (replace) {
        // rename replaces an existing target in one step, so another process sees either the old
        // file or the new one.
        if (std::rename(from.constData(), to.constData()) != 0)
            return fail(QStringLiteral("Die Datei kann nicht gespeichert werden: ") + path);
    } else {
        // link() refuses an existing name, so a file that appeared meanwhile is never replaced.
        // Folders without hard links (network shares) fall back to a test and a rename.
        if (::link(from.constData(), to.constData()) != 0) {
            // Read straight after link(), before another call can change errno. Other errors, such
            // as EEXIST for a name already taken, are final.
            const bool noLinks = errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV;
            if (!noLinks || target.exists() || std::rename(from.constData(), to.constData()) != 0)
                return fail(QStringLiteral("Die Datei kann nicht gespeichert werden: ") + path);
            // The rename has used up the temporary name, so there is nothing left to remove.
            return true;
        }
        // After link() the file has two names; removing the temporary one leaves the document
        // under its target name.
        QFile::remove(tmpPath);
    }
    return true;
}

} // namespace wordproc
