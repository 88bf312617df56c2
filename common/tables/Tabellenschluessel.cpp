/*
 * Builds, splits and converts the file names of candidates' task tables, and looks such files up
 * on the disk. parseTaskTableName does the splitting; the conversions and look-ups go through it
 * and put the name together again with the forms of TaskTableName. retireFormerTaskTable may run
 * only after the table was written under its current name, since it then deletes the file with the
 * old one.
 */
#include "common/tables/Tabellenschluessel.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"

#include "platform/xbase/data_file.h"
#include "platform/xbase/durable_files.h"
#include "platform/xbase/durable_names.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace tables
{

namespace
{

const QString kTab = QStringLiteral(".TAB");

} // namespace

QString taskTableKey(const QString& name, const QString& avnr)
{
    return edk::DATEINAMENTEXT(nullptr, name.trimmed()) + kTaskTableKeySeparator +
           edk::DATEINAMENTEXT(nullptr, avnr.trimmed());
}

QString TaskTableName::current() const
{
    return head + kTaskTableKeySeparator + avnr + kTab;
}

QString TaskTableName::old() const
{
    return head + kOldTaskTableKeySeparator + avnr + kTab;
}

QString TaskTableName::withoutAvnr() const
{
    return head + kTab;
}

std::optional<TaskTableName> parseTaskTableName(const QString& fileName)
{
    if (!fileName.endsWith(kTab, Qt::CaseInsensitive))
        return std::nullopt;
    const QString ohne = fileName.left(fileName.size() - kTab.size());
    const int neu = ohne.lastIndexOf(kTaskTableKeySeparator);
    const int alt = ohne.lastIndexOf(kOldTaskTableKeySeparator);
    const int at = std::max(neu, alt);
    if (at < 0)
        return std::nullopt;
    return TaskTableName{ohne.left(at), ohne.mid(at + 1), at == alt};
}

QString currentTaskTableName(const QString& fileName)
{
    const std::optional<TaskTableName> n = parseTaskTableName(fileName);
    return n && n->oldSeparator ? n->current() : fileName;
}

bool isTaskTableOf(const QString& fileName, const QString& key, Qt::CaseSensitivity cs)
{
    QString k = key;
    k.replace(kOldTaskTableKeySeparator, kTaskTableKeySeparator);
    return currentTaskTableName(fileName).endsWith(QLatin1Char('_') + k + kTab, cs);
}

QStringList taskTableNameForms(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so the folder is empty and the whole path is the name.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString ordner = path.left(slash + 1);
    const std::optional<TaskTableName> n = parseTaskTableName(path.mid(slash + 1));
    if (!n)
        return {path};
    return {ordner + n->current(), ordner + n->old(), ordner + n->withoutAvnr()};
}

QString keyedTaskTableOnDisk(const QString& path)
{
    const QStringList forms = taskTableNameForms(path);
    // The min leaves out the third form and also holds for the one-element list of a name without
    // a key.
    for (qsizetype i = 0; i < std::min<qsizetype>(forms.size(), 2); ++i)
        if (QFileInfo::exists(forms[i]))
            return forms[i];
    return {};
}

QString formerTaskTable(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const std::optional<TaskTableName> n = parseTaskTableName(path.mid(slash + 1));
    if (!n || n->oldSeparator)
        return {};
    const QString old = path.left(slash + 1) + n->old();
    return QFileInfo(old).isFile() ? old : QString();
}

bool retireFormerTaskTable(const QString& path)
{
    const QString old = formerTaskTable(path);
    if (old.isEmpty())
        return true;
    // The new file's bytes, then its name, reach the disk before the old one goes: a power cut
    // in between leaves at least one whole table.
    const std::string neu = QFile::encodeName(path).toStdString();
    return xbase::syncFile(neu, "tasktable") && xbase::syncFolder(xbase::folderOf(neu)) &&
           xbase::removeFileDurably(QFile::encodeName(old).toStdString(), "tasktable");
}

} // namespace tables
