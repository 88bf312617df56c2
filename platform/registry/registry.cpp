#include "platform/registry/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace registry {

namespace {

struct Config {
    QString organisation = QStringLiteral("KARNO");
    QString application = QStringLiteral("Torvex");
    QString userFile;    // empty: the default location
    QString machineFile; // empty: the default location
};

Config& config()
{
    static Config c;
    return c;
}

// Splits a key path at its backslashes (slashes count alike) and drops the product prefix.
QStringList groupPath(const QString& keyPath)
{
    QString p = keyPath;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    QStringList parts = p.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (QString& s : parts)
        s = s.trimmed();
    parts.removeAll(QString());
    const QStringList prefix{QStringLiteral("Software"), config().organisation, config().application};
    bool hasPrefix = parts.size() >= prefix.size();
    for (int i = 0; hasPrefix && i < prefix.size(); ++i)
        hasPrefix = parts[i].compare(prefix[i], Qt::CaseInsensitive) == 0;
    if (hasPrefix)
        parts = parts.mid(prefix.size());
    return parts;
}

QString findCaseless(const QStringList& names, const QString& wanted)
{
    for (const QString& n : names)
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return n;
    return {};
}

// Enters the groups of `parts` inside `s`, matching names without regard to case. With
// `create` false a missing group ends the walk with false; with true the given spelling is used.
bool enterGroups(QSettings& s, const QStringList& parts, bool create)
{
    for (const QString& part : parts) {
        const QString existing = findCaseless(s.childGroups(), part);
        if (existing.isEmpty() && !create)
            return false; // the caller drops `s`; the groups entered so far do not matter
        s.beginGroup(existing.isEmpty() ? part : existing);
    }
    return true;
}

QString valueText(const QVariant& v)
{
    // A hand-written value with unquoted commas reads back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

} // namespace

void setLocations(const QString& userFile, const QString& machineFile)
{
    config().userFile = userFile;
    config().machineFile = machineFile;
}

void setProduct(const QString& organisation, const QString& application)
{
    config().organisation = organisation;
    config().application = application;
}

QString fileOf(Hive hive)
{
    const Config& c = config();
    const QString& set = hive == Hive::CurrentUser ? c.userFile : c.machineFile;
    if (!set.isEmpty())
        return set;
    const QSettings def(QSettings::IniFormat,
                        hive == Hive::CurrentUser ? QSettings::UserScope : QSettings::SystemScope,
                        c.organisation, c.application);
    return def.fileName();
}

namespace {

bool readable(const QString& file)
{
    const QFileInfo fi(file);
    return fi.exists() && fi.isFile() && fi.isReadable();
}

} // namespace

bool keyExists(Hive hive, const QString& keyPath)
{
    const QString file = fileOf(hive);
    if (!readable(file))
        return false;
    QSettings s(file, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return false;
    return enterGroups(s, groupPath(keyPath), false);
}

bool createKey(Hive hive, const QString& keyPath)
{
    Q_UNUSED(keyPath);
    const QString file = fileOf(hive);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings s(file, QSettings::IniFormat);
    return s.isWritable() && s.status() == QSettings::NoError;
}

std::optional<QString> readString(Hive hive, const QString& keyPath, const QString& name,
                                  Status* status)
{
    Status dummy;
    Status& st = status ? *status : dummy;
    const QString file = fileOf(hive);
    if (!readable(file)) {
        st = Status::NoKey;
        return std::nullopt;
    }
    QSettings s(file, QSettings::IniFormat);
    if (s.status() != QSettings::NoError || !enterGroups(s, groupPath(keyPath), false)) {
        st = Status::NoKey;
        return std::nullopt;
    }
    const QString key = findCaseless(s.childKeys(), name);
    if (key.isEmpty()) {
        st = Status::NoValue;
        return std::nullopt;
    }
    st = Status::Ok;
    return valueText(s.value(key));
}

Status writeString(Hive hive, const QString& keyPath, const QString& name, const QString& value)
{
    const QString file = fileOf(hive);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings s(file, QSettings::IniFormat);
    if (!s.isWritable() || s.status() != QSettings::NoError)
        return Status::WriteFailed;
    enterGroups(s, groupPath(keyPath), true);
    const QString existing = findCaseless(s.childKeys(), name);
    if (!existing.isEmpty() && existing != name)
        s.remove(existing);
    s.setValue(name, value);
    s.sync();
    return s.status() == QSettings::NoError ? Status::Ok : Status::WriteFailed;
}

Status deleteValue(Hive hive, const QString& keyPath, const QString& name)
{
    const QString file = fileOf(hive);
    if (!readable(file))
        return Status::NoKey;
    QSettings s(file, QSettings::IniFormat);
    if (s.status() != QSettings::NoError || !enterGroups(s, groupPath(keyPath), false))
        return Status::NoKey;
    const QString existing = findCaseless(s.childKeys(), name);
    if (existing.isEmpty())
        return Status::NoValue;
    if (!s.isWritable())
        return Status::WriteFailed;
    s.remove(existing);
    s.sync();
    return s.status() == QSettings::NoError ? Status::Ok : Status::WriteFailed;
}

QStringList valueNames(Hive hive, const QString& keyPath)
{
    const QString file = fileOf(hive);
    if (!readable(file))
        return {};
    QSettings s(file, QSettings::IniFormat);
    if (!enterGroups(s, groupPath(keyPath), false))
        return {};
    return s.childKeys();
}

} // namespace registry
