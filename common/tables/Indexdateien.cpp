/*
 * Compares an index file on disk with the order that its file name promises, and words the
 * difference as a German sentence. indexFileMismatch drives the check: it looks the name up among
 * the defined orders, then tests the link count, and only then has the file described and compares
 * key, condition and direction. An empty answer also covers undefined names and files that yield
 * no description, so it does not prove that a comparison took place.
 */
#include "common/tables/Indexdateien.h"

#include "platform/xbase/index.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace tables
{

namespace
{

bool statOf(const QString& path, struct stat& st)
{
    // lstat does not follow a symbolic link, so one fails the S_ISREG tests of the callers and
    // counts as having no second name.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// An expression as it is compared: letter case and blanks do not count ("Upper(NAME)" is
// "UPPER( NAME )").
QString normalExpr(const std::string& text)
{
    QString out = QString::fromStdString(text).toUpper();
    out.remove(QLatin1Char(' '));
    return out;
}

// How a box names an order as the file holds it; an NTX file keeps no name that counts.
QString describeOrder(const xbase::IndexOptions& o, bool cdx)
{
    QString text = (cdx ? QStringLiteral("den Index ") + QString::fromStdString(o.tagName) +
                              QStringLiteral(" (Schlüssel ")
                        : QStringLiteral("einen Index (Schlüssel ")) +
                   QString::fromStdString(o.keyExpr);
    if (!o.forExpr.empty())
        text += QStringLiteral(", nur Sätze mit ") + QString::fromStdString(o.forExpr);
    if (o.descending)
        text += QStringLiteral(", absteigend");
    if (o.unique)
        text += QStringLiteral(", jeder Schlüssel nur einmal");
    return text + QLatin1Char(')');
}

} // namespace

const IndexOrder* definedOrderOf(const QString& path)
{
    // Only the last extension is cut off: "INNR.OLD.CDX" gives "INNR.OLD" and so does not stand
    // for INNR.
    const QString stem = QFileInfo(path).completeBaseName().toUpper();
    for (const IndexOrder& o : indexOrders())
        if (o.order == stem)
            return &o;
    return stem == persnrOrder().order ? &persnrOrder() : nullptr;
}

QStringList otherNamesOf(const QString& path)
{
    struct stat st {
    };
    // A link count of 1 ends the search before the folder is listed.
    if (!statOf(path, st) || !S_ISREG(st.st_mode) || st.st_nlink < 2)
        return {};
    const QFileInfo self(path);
    QStringList out;
    const QDir folder = self.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name == self.fileName())
            continue;
        struct stat other {
        };
        const QString candidate = folder.filePath(name);
        // Inode numbers are unique only within one file system, so the device has to agree as
        // well.
        if (statOf(candidate, other) && S_ISREG(other.st_mode) && other.st_ino == st.st_ino &&
            other.st_dev == st.st_dev)
            out << candidate;
    }
    return out;
}

bool hasSecondName(const QString& path)
{
    struct stat st {
    };
    return statOf(path, st) && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

QString indexFileMismatch(const QString& path)
{
    const IndexOrder* defined = definedOrderOf(path);
    if (!defined)
        return {};
    // This comes before the contents are read, because a file holding exactly the right order is
    // still refused while a second name shares it.
    if (hasSecondName(path)) {
        const QStringList others = otherNamesOf(path);
        return QStringLiteral("Die Indexdatei ") + path +
               (others.isEmpty()
                    ? QStringLiteral(" hat einen zweiten Namen außerhalb ihres Ordners")
                    : QStringLiteral(" ist dieselbe Datei wie ") +
                          others.join(QStringLiteral(", "))) +
               QStringLiteral(" (eine harte Verknüpfung): was unter dem einen Namen geschrieben "
                              "wird, ändert auch die Datei unter dem anderen.");
    }
    xbase::Error err;
    const std::vector<xbase::IndexOptions> held =
        xbase::Index::describe(QFile::encodeName(path).toStdString(), err);
    // Apart from ending the check for a file that cannot be described, this keeps held.front()
    // below from meeting an empty vector.
    if (held.empty())
        return {};
    const bool cdx = !path.endsWith(QLatin1String(".NTX"), Qt::CaseInsensitive);
    const xbase::IndexOptions& only = held.front();
    // The tag name counts only for CDX. A file with the right order and one more fails on the
    // size, and the sentence below then lists both.
    if (held.size() == 1 &&
        (!cdx || QString::fromStdString(only.tagName).toUpper() == defined->order) &&
        normalExpr(only.keyExpr) == normalExpr(defined->keyExpr.toStdString()) &&
        only.forExpr.empty() && !only.descending && !only.unique)
        return {};
    QStringList holds;
    for (const xbase::IndexOptions& o : held)
        holds << describeOrder(o, cdx);
    return QStringLiteral("Die Indexdatei ") + path + QStringLiteral(" enthält nicht den Index ") +
           defined->order + QStringLiteral(" (Schlüssel ") + defined->keyExpr +
           QStringLiteral("), den ihr Name bezeichnet, sondern ") +
           holds.join(QStringLiteral(" und ")) + QLatin1Char('.');
}

} // namespace tables
