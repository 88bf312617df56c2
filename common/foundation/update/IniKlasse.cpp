/*
 * Looks up and changes single entries of an INI file by treating the file as a list of text lines.
 * The object keeps the full path and an optional decipher function but no file content, so a
 * lookup reads the file afresh and sees what others have saved. Typed getters convert the text
 * that GETSTRING finds; setters and deleters end in write(), which loads the lines, edits them and
 * stores the whole file again. Both directions share findSection and keyOf, so they agree on what
 * counts as a section or key. The path must be set through bind() before any access.
 */
#include "common/foundation/update/IniKlasse.h"

#include "common/foundation/Funktionen_Low_Datei.h"
#include "platform/system/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <array>

namespace edk
{

namespace
{

// Indexed by byte minus 0x80; bytes below 0x80 are the same in both code pages and have no entry.
// ansiToOem searches the same table backwards, so the order of the entries matters for both
// directions.
constexpr std::array<char16_t, 128> CP850 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// The ANSI byte of a character read from the file (characters outside the code page: 0).
unsigned char ansiByte(QChar c)
{
    return c.unicode() < 0x80 ? static_cast<unsigned char>(c.unicode())
                              : sys::fromUnicode(c.unicode(), sys::CodePage::Ansi1252);
}

// A value whose bytes are OEM text, read through the ANSI code page, to the characters the
// OEM bytes stand for.
QString oemToAnsi(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        // The character is turned back into the byte it had in the file, and that byte is then
        // looked up as OEM. Byte 0x84, for example, selects entry 4, U+00E4. A character without
        // an ANSI byte gives 0 and so passes through unchanged.
        const unsigned char b = ansiByte(c);
        out += b >= 0x80 ? QChar(CP850[b - 0x80]) : c;
    }
    return out;
}

// Characters to the OEM bytes that stand for them, carried as the characters the file's ANSI
// code page gives those bytes.
QString ansiToOem(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        // Stays in place when the table has no such character, as with the euro sign U+20AC, so
        // that character cannot be recovered when the value is read back.
        QChar mapped = QLatin1Char('?');
        for (int i = 0; i < 128; ++i)
            if (CP850[i] == c.unicode()) {
                // Table position back to byte, then to the ANSI character of that byte: U+00E4 is
                // found at i = 4, giving byte 0x84. The later toAnsi in writeLines is what puts
                // the OEM byte into the file.
                mapped = QChar(static_cast<char16_t>(
                    sys::toUnicode(static_cast<unsigned char>(0x80 + i), sys::CodePage::Ansi1252)));
                break;
            }
        out += mapped;
    }
    return out;
}

// Capitalises the first letter of each word and lowers the rest. Any character that is neither
// letter nor digit starts a new word, so "o'neil" becomes "O'Neil", while a letter after a digit
// stays small: "3RD STREET" gives "3rd Street".
QString proper(const QString& s)
{
    QString out = s.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (c.isLetter()) {
            if (start)
                c = c.toUpper();
            start = false;
        } else {
            start = !c.isDigit();
        }
    }
    return out;
}

// The file as lines; ANSI text (Windows-1252).
QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = fromAnsi(f.readAll());
    // Pairs must go first; replacing the single CR before them would turn every CR LF into two
    // line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The break that ends the last line leaves an empty piece after the split. Without dropping
    // it, each read and write cycle would add a blank line to the file.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void writeLines(const QString& path, const QStringList& lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return; // the profile functions report nothing either
    for (const QString& l : lines)
        f.write(toAnsi(l) + "\r\n");
}

// "[name]" -> name, else a null string.
QString sectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return {};
    // Text after the closing bracket is ignored, and a header that lacks the bracket takes the
    // rest of the line as its name.
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    return close < 0 ? t.mid(1).trimmed() : t.mid(1, close - 1).trimmed();
}

bool isComment(const QString& line)
{
    return line.trimmed().startsWith(QLatin1Char(';'));
}

bool keyOf(const QString& line, QString* key, QString* value)
{
    // The first "=" divides the line, so the value may contain more of them: "a=b=c" gives key "a"
    // and value "b=c". On a false return neither output is touched.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0 || isComment(line))
        return false;
    *key = line.left(eq).trimmed();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Line ranges [first, end) of the section's body, or -1 when missing.
std::pair<int, int> findSection(const QStringList& lines, const QString& section)
{
    // The first number returned is the index of the header line itself, so callers start at head +
    // 1; end is the next header or the number of lines. Only the first section of a given name is
    // found, and later duplicates are ignored.
    for (int i = 0; i < lines.size(); ++i) {
        const QString name = sectionName(lines[i]);
        if (!name.isNull() && same(name, section)) {
            int end = i + 1;
            while (end < lines.size() && sectionName(lines[end]).isNull())
                ++end;
            return {i, end};
        }
    }
    return {-1, -1};
}

} // namespace

bool USUAL2LOGIC(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble() == 1.0;
    case QMetaType::QString: {
        // The underscores force a match of the whole word: "ja" is sought as "_ja_", whereas a
        // bare "e" would otherwise be found inside "true". An empty text gives "__", which is not
        // in the list, so a missing entry counts as false.
        const QString probe = QLatin1Char('_') + value.toString().toLower() + QLatin1Char('_');
        return QStringLiteral("_ein_/_on_/_ja_/_yes_/_true_/_j_/_y_/_1_").contains(probe);
    }
    default:
        return false;
    }
}

QStringList PSZ2ARRAY(const char* list)
{
    QStringList out;
    if (!list)
        return out;
    // Each step skips one string and its terminator, so "a\0bc\0\0" yields "a" and "bc". The list
    // must end with the extra zero, since nothing else stops the loop.
    while (*list) {
        const QByteArray s(list);
        out << fromAnsi(s);
        list += s.size() + 1;
    }
    return out;
}

INIFILE::INIFILE(const QString& fileName)
{
    bind(fileName);
}

void INIFILE::bind(const QString& fileName)
{
    QString name = fileName;
    if (!name.contains(QLatin1Char('.')))
        name += QStringLiteral(".INI");
    const bool hasFolder = name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
                           name.contains(QLatin1Char(':'));
    // The current folder is taken at this moment; changing it later does not move the object to
    // another file. "SETUP" becomes SETUP.INI in that folder.
    fullPath_ = hasFolder ? name : QDir::currentPath() + QLatin1Char('/') + name;
}

QString INIFILE::PATH() const
{
    return QFileInfo(fullPath_).path();
}

QString INIFILE::GETSTRING(const QString& section, const QString& key) const
{
    const QStringList lines = readLines(fullPath_);
    const auto [head, end] = findSection(lines, section);
    if (head < 0)
        return {};
    for (int i = head + 1; i < end; ++i) {
        QString k;
        QString v;
        if (keyOf(lines[i], &k, &v) && same(k, key)) {
            // keyOf has already trimmed the value, so blanks inside the quotes survive. The length
            // test keeps a lone quote character from being taken for a pair. The cut to MAX_VALUE
            // comes after the quotes are gone, so they do not count towards it.
            if (v.size() >= 2 &&
                (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
                v.back() == v.front())
                v = v.mid(1, v.size() - 2);
            return v.left(MAX_VALUE);
        }
    }
    return {};
}

QString INIFILE::GETSTRINGOEM(const QString& section, const QString& key) const
{
    return oemToAnsi(GETSTRING(section, key));
}

QString INIFILE::GETSTRINGPROPER(const QString& section, const QString& key) const
{
    return proper(GETSTRING(section, key));
}

QString INIFILE::GETSTRINGUPPER(const QString& section, const QString& key) const
{
    return GETSTRING(section, key).toUpper();
}

QString INIFILE::GETSTRINGCRYPT(const QString& section, const QString& key) const
{
    return decipher_ ? decipher_(GETSTRING(section, key)) : QString();
}

quint32 INIFILE::GETINT(const QString& section, const QString& key) const
{
    const QString v = GETSTRING(section, key);
    qsizetype n = 0;
    // Only leading digits count: "12abc" gives 12, while "-5" and "abc" give 0. A number too large
    // for 32 bits also gives 0, because toUInt fails.
    while (n < v.size() && v[n].isDigit())
        ++n;
    return n == 0 ? 0u : v.left(n).toUInt();
}

bool INIFILE::GETLOGIC(const QString& section, const QString& key) const
{
    return USUAL2LOGIC(GETSTRING(section, key));
}

QString INIFILE::GETPATH(const QString& section, const QString& key) const
{
    QString v = GETSTRING(section, key).toUpper();
    // A slash is used only if the value has slashes and no backslash: "c:/data" becomes
    // "C:/DATA/". Every other value, a missing one included, ends with a backslash.
    const QChar sep = v.contains(QLatin1Char('/')) && !v.contains(QLatin1Char('\\'))
                          ? QLatin1Char('/')
                          : QLatin1Char('\\');
    if (!v.endsWith(sep))
        v += sep;
    return v;
}

QStringList INIFILE::GETSECTION(const QString& section) const
{
    const QStringList lines = readLines(fullPath_);
    const auto [head, end] = findSection(lines, section);
    QStringList keys;
    // The head test is needed because a missing section returns -1, which would otherwise start
    // the loop at index 0. Keys come in file order, with duplicates kept.
    for (int i = head + 1; head >= 0 && i < end; ++i) {
        QString k;
        if (keyOf(lines[i], &k, nullptr) && !k.isEmpty())
            keys << k;
    }
    return keys;
}

void INIFILE::write(const QString& section, const QString* key, const QString* value)
{
    QStringList lines = readLines(fullPath_);
    auto [head, end] = findSection(lines, section);
    if (!key) {
        if (head >= 0) {
            // Removes from the bottom up, header included, so that the indexes still to be visited
            // stay valid.
            for (int i = end - 1; i >= head; --i)
                lines.removeAt(i);
            writeLines(fullPath_, lines);
        }
        return;
    }
    if (head < 0) {
        if (!value)
            return;
        lines << QLatin1Char('[') + section + QLatin1Char(']');
        lines << *key + QLatin1Char('=') + *value;
        writeLines(fullPath_, lines);
        return;
    }
    for (int i = head + 1; i < end; ++i) {
        QString k;
        // Only the first matching key is changed or removed. Returning right after it also matters
        // because a removal makes end out of date. The key keeps the spelling found in the file,
        // but blanks around "=" are lost.
        if (keyOf(lines[i], &k, nullptr) && same(k, *key)) {
            if (value)
                lines[i] = k + QLatin1Char('=') + *value;
            else
                lines.removeAt(i);
            writeLines(fullPath_, lines);
            return;
        }
    }
    if (!value)
        return;
    // After the section's last non-empty line.
    int at = end;
    // Keeps the blank lines that separate this section from the next below the new entry. The
    // limit head + 1 stops the search under the header, so an empty section gets its entry
    // directly after it.
    while (at > head + 1 && lines[at - 1].trimmed().isEmpty())
        --at;
    lines.insert(at, *key + QLatin1Char('=') + *value);
    writeLines(fullPath_, lines);
}

INIFILE& INIFILE::WRITESTRING(const QString& section, const QString& key, const QString& value)
{
    // Passing an address marks the value as present even when it is empty, so an empty value
    // writes "key=" and does not delete the entry.
    write(section, &key, &value);
    return *this;
}

INIFILE& INIFILE::WRITESTRINGOEM(const QString& section, const QString& key, const QString& value)
{
    return WRITESTRING(section, key, ansiToOem(value));
}

INIFILE& INIFILE::WRITESTRINGPROPER(const QString& section, const QString& key,
                                    const QString& value)
{
    return WRITESTRING(section, key, proper(value));
}

INIFILE& INIFILE::WRITESTRINGUPPER(const QString& section, const QString& key, const QString& value)
{
    return WRITESTRING(section, key, value.toUpper());
}

INIFILE& INIFILE::WRITESTRINGCRYPT(const QString&, const QString&, const QString&)
{
    return *this;
}

INIFILE& INIFILE::WRITEINT(const QString& section, const QString& key, qint64 value)
{
    return WRITESTRING(section, key, QString::number(value));
}

INIFILE& INIFILE::WRITELOGIC(const QString& section, const QString& key, bool value)
{
    // USUAL2LOGIC ignores case, so GETLOGIC reads "TRUE" back as true; "FALSE" is not in its list
    // and reads as false.
    return WRITESTRING(section, key, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

INIFILE& INIFILE::DELETEENTRY(const QString& section, const QString& key)
{
    write(section, &key, nullptr);
    return *this;
}

INIFILE& INIFILE::DELETESECTION(const QString& section)
{
    write(section, nullptr, nullptr);
    return *this;
}

WININIFILE::WININIFILE()
{
    QString folder = qEnvironmentVariable("SYSTEMROOT").trimmed();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The name has both a folder and a dot, so bind() takes it unchanged. The path is known only
    // here, which is why this class starts from the protected default constructor.
    bind(folder + QStringLiteral("/win.ini"));
}

} // namespace edk
