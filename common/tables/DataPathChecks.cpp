#include "common/tables/DataPathChecks.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/tables/Reindex.h"
#include "platform/ui/ui.h"
#include "platform/xbase/data_file.h"
#include "platform/xbase/table.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace tables
{

using edk::fileNoCase;
using edk::kCrLf;

QString fileStamp(const QString& file)
{
    return QFileInfo(file).lastModified().toString(QStringLiteral("yyyyMMdd HH:mm:ss"));
}

QString userDateStamp(const QString& dataPath)
{
    const QString table = fileNoCase(dataPath, QStringLiteral("Pruefung.DBF"));
    return table.isEmpty() ? QString() : fileStamp(table);
}

edk::RegWerte userDateValues(const QString& dataPath)
{
    return {{QStringLiteral("UserDate"), userDateStamp(dataPath)},
            {QStringLiteral("UserDatePath"), dataPath}};
}

void recordUserDate(edk::RunContext& context, const QString& dataPath)
{
    const edk::RegWerte values = userDateValues(dataPath);
    context.settings().UserDate = values[0].text;
    // A failed write is not reported: the next start then compares with an older stamp.
    (void)edk::SAVEREGISTRY(context, nullptr, QStringLiteral("HKCU"), QString(), values, false);
}

bool PRUEFUSERDATE(edk::RunContext& context, QWidget* oOwner, const QString& dataPath,
                   const QString& userDate)
{
    if (userDate.isEmpty())
        return false;
    const QString userDatePath = edk::GETREG_EINZELWERT(
        context, nullptr, QStringLiteral("HKCU"), QString(), QStringLiteral("UserDatePath"), false);
    if (!userDatePath.isEmpty() && !edk::samePath(userDatePath, dataPath))
        return false;
    const QString table = fileNoCase(dataPath, QStringLiteral("Pruefung.DBF"));
    if (table.isEmpty())
        return false;
    const QDateTime changed = QFileInfo(table).lastModified();
    if (userDate == fileStamp(table))
        return false;

    // The stored stamp shown as dd.mm.yyyy and its time part (the last eight characters).
    const QDate stored = QDate::fromString(userDate.left(8), QStringLiteral("yyyyMMdd"));
    const QString storedDate = stored.isValid() ? stored.toString(QStringLiteral("dd.MM.yyyy"))
                                                : QStringLiteral("  .  .    ");
    context.ui().tone(1000, 2 * 1000 / 18);
    context.ui().warning(
        oOwner, QStringLiteral("Warnung und Hinweis"),
        QStringLiteral("Die im aktuell gewählten Pfad") + kCrLf + dataPath + kCrLf +
            QStringLiteral("vorhandene Prüflingsdatenbank wurde zuletzt am ") +
            changed.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') +
            changed.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" bearbeitet.") + kCrLf +
            QStringLiteral("Gespeichert wurde auf diesem Rechner aber ein letztes "
                           "Änderungsdatum vom ") +
            storedDate + QLatin1Char(' ') + userDate.right(8) + kCrLf + kCrLf +
            QStringLiteral("Prüfen Sie, ob eine passendere Datenbank vorliegt."));
    return true;
}

namespace
{
// The first bytes of the candidate table's header, read without waiting on what is no regular
// file; empty when it is missing or cannot be read.
QByteArray candidateHeader(const QString& table)
{
    QByteArray head;
    if (table.isEmpty())
        return head;
    const int fd = xbase::openDataFile(QFile::encodeName(table).toStdString(), O_RDONLY);
    if (fd < 0)
        return head;
    head.resize(32);
    const ssize_t n = ::pread(fd, head.data(), size_t(head.size()), 0);
    ::close(fd);
    head.resize(n > 0 ? qsizetype(n) : 0);
    return head;
}
} // namespace

namespace
{
// The first note of `table` that its memo file does not hold (a note that begins outside the
// file or runs past its end), as "Satz <n>: <reason>"; empty when every note is there, when the
// table has no memo field, or when it cannot be opened (its open names that itself).
QString noteOutsideMemoFile(const QString& table)
{
    xbase::Table t;
    xbase::Error err;
    if (!t.open(QFile::encodeName(table).toStdString(), xbase::ShareMode::Shared, true, err))
        return {};
    std::vector<int> memoFields;
    for (int f = 0; f < t.fieldCount(); ++f)
        if (t.fields()[size_t(f)].type == 'M')
            memoFields.push_back(f);
    if (memoFields.empty())
        return {};
    const xbase::Table::ScanAhead pass(t);
    const uint32_t count = t.recordCount();
    std::string note;
    for (uint32_t r = 1; r <= count; ++r) {
        if (!t.go(r, &err))
            return QStringLiteral("Satz %1: %2").arg(r).arg(QString::fromStdString(err.message));
        for (const int f : memoFields)
            if (!t.getMemo(f, note, err))
                return QStringLiteral("Satz %1: %2")
                    .arg(r)
                    .arg(QString::fromStdString(err.message));
    }
    return {};
}
} // namespace

QString memoFormatDisagreement(const QString& table)
{
    const QFileInfo fi(table);
    const QByteArray head = candidateHeader(table);
    if (head.isEmpty())
        return {};
    const QString own = edk::memoEndungAusKopf(head);
    const QString stem = fi.completeBaseName();
    const QDir dir = fi.dir();
    const auto beside = [&](const QString& ext) {
        return !fileNoCase(dir.path(), stem + ext).isEmpty();
    };
    const bool dbt = beside(QStringLiteral(".DBT"));
    const bool fpt = beside(QStringLiteral(".FPT"));
    // The header's memo kind against the other kind's memo file beside it; a header that names
    // none leaves the memo file beside it to decide, which it cannot when both lie there.
    const bool disagrees = own == QLatin1String(".DBT")   ? fpt
                           : own == QLatin1String(".FPT") ? dbt
                                                          : dbt && fpt;
    // The stems of the table's index files: its own and those its definition opens.
    QStringList indexStems{stem};
    for (const std::string& f : definedIndexFiles(table))
        indexStems << QFileInfo(QFile::decodeName(f.c_str())).completeBaseName();
    // Index files of the other format beside a table whose memo file is of its own kind: the
    // start would switch the data path's format on the byte's word. It does so only when that
    // memo file holds the table's notes; a memo file of the other format put there under the
    // table's name (its own one moved away) does not, and the table is refused instead.
    QString outside;
    if (!disagrees && !own.isEmpty()) {
        const QString otherIndex =
            own == QLatin1String(".DBT") ? QStringLiteral("CDX") : QStringLiteral("NTX");
        bool switching = false;
        for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QFileInfo e(entry);
            switching =
                switching || (e.suffix().compare(otherIndex, Qt::CaseInsensitive) == 0 &&
                              indexStems.contains(e.completeBaseName(), Qt::CaseInsensitive));
        }
        if (switching)
            outside = noteOutsideMemoFile(table);
    }
    if (!disagrees && outside.isEmpty())
        return {};
    // What lies beside it of the table: its memo files and its index files, as on disk.
    QStringList found;
    for (const QString& entry :
         dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase)) {
        const QFileInfo e(entry);
        const QString ext = e.suffix().toUpper();
        const bool memo = (ext == QLatin1String("DBT") || ext == QLatin1String("FPT")) &&
                          e.completeBaseName().compare(stem, Qt::CaseInsensitive) == 0;
        const bool index = (ext == QLatin1String("CDX") || ext == QLatin1String("NTX")) &&
                           indexStems.contains(e.completeBaseName(), Qt::CaseInsensitive);
        if (memo || index)
            found << entry;
    }
    const QString kind = own == QLatin1String(".DBT")   ? QStringLiteral("DBT (dBase/Clipper)")
                         : own == QLatin1String(".FPT") ? QStringLiteral("FPT (FoxPro)")
                                                        : QStringLiteral("keine");
    return QStringLiteral("Die Tabelle ") + table +
           QStringLiteral(" passt nicht zu den Dateien neben ihr: ihr Versionsbyte 0x") +
           QStringLiteral("%1")
               .arg(uint(static_cast<unsigned char>(head[0])), 2, 16, QLatin1Char('0'))
               .toUpper() +
           QStringLiteral(" nennt als Memodatei ") + kind + QStringLiteral(", neben ihr liegen ") +
           found.join(QStringLiteral(", ")) + QLatin1Char('.') + kCrLf +
           (outside.isEmpty()
                ? QString()
                : QStringLiteral("Die Memodatei ") + fileNoCase(dir.path(), stem + own) +
                      QStringLiteral(" enthält die Notizen der Tabelle nicht (") + outside +
                      QStringLiteral(").") + kCrLf) +
           QStringLiteral("Das Format des Datenpfads wird nicht auf eine Vermutung hin "
                          "gewechselt: es wird keine Datei entfernt und keine Indexdatei "
                          "aufgebaut. Lassen Sie von Ihrem Systembetreuer prüfen, welche "
                          "Memodatei zur Tabelle gehört.");
}

QString indexTreiber(const QString& dataPath)
{
    const QString table = fileNoCase(dataPath, QStringLiteral("PRUEFUNG.DBF"));
    const QString memo = edk::memoEndungAusKopf(candidateHeader(table));
    const bool ntx = memo.isEmpty()
                         ? !fileNoCase(dataPath, QStringLiteral("PRUEFUNG.DBT")).isEmpty()
                         : memo == QLatin1String(".DBT");
    return ntx ? QStringLiteral("DBFNTX") : QStringLiteral("DBFCDX");
}

QString INDEXFORMAT(const QString& dataPath)
{
    const QString driver = indexTreiber(dataPath);
    const QString other =
        driver == QLatin1String("DBFNTX") ? QStringLiteral(".CDX") : QStringLiteral(".NTX");
    QStringList eigene{QStringLiteral("INPERSNR")};
    for (const IndexOrder& o : indexOrders())
        eigene << o.order;
    // Index files are erased on the word of a candidate table that opens right only and agrees
    // with the memo files beside it: a damaged header (a version byte that names another memo
    // file among them) decides nothing.
    const QString table = fileNoCase(dataPath, QStringLiteral("PRUEFUNG.DBF"));
    xbase::Table probe;
    xbase::Error err;
    if (!dataPath.isEmpty() && !table.isEmpty() && memoFormatDisagreement(table).isEmpty() &&
        probe.open(QFile::encodeName(table).toStdString(), xbase::ShareMode::Shared, true, err)) {
        probe.closeUnchanged();
        const QDir dir(dataPath);
        for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (entry.endsWith(other, Qt::CaseInsensitive) &&
                eigene.contains(QFileInfo(entry).completeBaseName(), Qt::CaseInsensitive))
                QFile::remove(dir.filePath(entry));
    }
    return driver;
}

void useDataPathDriver(edk::RunContext& context, const QString& dataPath, OtherIndexFiles other)
{
    context.STANDARDTREIBER =
        other == OtherIndexFiles::Erase ? INDEXFORMAT(dataPath) : indexTreiber(dataPath);
}

} // namespace tables
