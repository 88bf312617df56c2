#include "platform/registry/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>
#include <map>

namespace registry
{

namespace
{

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
    const QStringList prefix{QStringLiteral("Software"), config().organisation,
                             config().application};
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

// ---------------------------------------------------------------------------------------------
// The file format. Plain INI as people write it by hand: "[Key\Sub]" section lines,
// "Name=Value" lines, whole-line comments beginning with ';' or '#'. A value is the rest of its
// line, so ';' and ',' inside values are kept (command lines, lists). Values with blanks at
// either end, quotes at both ends or line breaks are written in double quotes with \" \\ \r \n
// escapes. Files are UTF-8; a file that is not valid UTF-8 is read as Latin-1.

QString unquote(const QString& v)
{
    if (v.size() < 2 || !v.startsWith(QLatin1Char('"')) || !v.endsWith(QLatin1Char('"')))
        return v;
    QString out;
    for (int i = 1; i < v.size() - 1; ++i) {
        QChar c = v[i];
        if (c == QLatin1Char('\\') && i + 1 < v.size() - 1) {
            const QChar n = v[++i];
            c = n == QLatin1Char('r') ? QChar('\r') : n == QLatin1Char('n') ? QChar('\n') : n;
        }
        out += c;
    }
    return out;
}

QString quoteIfNeeded(const QString& v)
{
    const bool needs =
        (!v.isEmpty() && (v.front().isSpace() || v.back().isSpace())) ||
        v.contains(QLatin1Char('\r')) || v.contains(QLatin1Char('\n')) ||
        (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')));
    if (!needs)
        return v;
    QString out = QStringLiteral("\"");
    for (QChar c : v) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

bool readIni(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    QString section;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
            continue;
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            QString name = t.mid(1, t.size() - 2).trimmed();
            name.replace(QLatin1Char('\\'), QLatin1Char('/'));
            section = name;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        if (name.isEmpty())
            continue;
        const QString value = unquote(line.mid(eq + 1).trimmed());
        map.insert(section.isEmpty() ? name : section + QLatin1Char('/') + name, value);
    }
    return true;
}

bool writeIni(QIODevice& device, const QSettings::SettingsMap& map)
{
    // Values grouped by their section, sections in the order of their names.
    std::map<QString, std::vector<std::pair<QString, QString>>> sections;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const int slash = it.key().lastIndexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QString() : it.key().left(slash);
        sections[section].emplace_back(it.key().mid(slash + 1), it.value().toString());
    }
    QString out;
    for (const auto& [section, values] : sections) {
        if (!section.isEmpty()) {
            if (!out.isEmpty())
                out += QLatin1Char('\n');
            QString name = section;
            name.replace(QLatin1Char('/'), QLatin1Char('\\'));
            out += QLatin1Char('[') + name + QStringLiteral("]\n");
        }
        for (const auto& [name, value] : values)
            out += name + QLatin1Char('=') + quoteIfNeeded(value) + QLatin1Char('\n');
    }
    const QByteArray bytes = out.toUtf8();
    return device.write(bytes) == bytes.size();
}

QSettings::Format iniFormat()
{
    static const QSettings::Format f =
        QSettings::registerFormat(QStringLiteral("ini"), readIni, writeIni, Qt::CaseSensitive);
    return f;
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

namespace
{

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
    QSettings s(file, iniFormat());
    if (s.status() != QSettings::NoError)
        return false;
    return enterGroups(s, groupPath(keyPath), false);
}

bool createKey(Hive hive, const QString& keyPath)
{
    Q_UNUSED(keyPath);
    const QString file = fileOf(hive);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings s(file, iniFormat());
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
    QSettings s(file, iniFormat());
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
    QSettings s(file, iniFormat());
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
    QSettings s(file, iniFormat());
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
    QSettings s(file, iniFormat());
    if (!enterGroups(s, groupPath(keyPath), false))
        return {};
    return s.childKeys();
}

} // namespace registry
