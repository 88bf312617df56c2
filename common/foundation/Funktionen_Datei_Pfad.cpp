/*
 * Takes paths and file names apart, cleans them and compares them. PFADNAME, PFADNAMEEX and the
 * character functions work on the text alone, while imPfad, samePath and fileNoCase ask the file
 * system, so their answers hold for the moment of the call. pfadInnerhalb relies on imPfad, which
 * compares two paths brought to one form by resolved(). PFADPRUEF is the function here that has
 * folders created.
 */
#include "common/foundation/Funktionen_Datei_Pfad.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFileInfo>

namespace edk
{

namespace
{

using edk::kCrLf;

bool isSep(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

int lastSep(const QString& p)
{
    return std::max(p.lastIndexOf(QLatin1Char('/')), p.lastIndexOf(QLatin1Char('\\')));
}

// The characters that other programs may refuse in file names, in the order they are reported.
QString suspectCharacters(bool path)
{
    QString set = QStringLiteral(" |!.'ß*+?/;,-@äüöÄÖÜ");
    if (path)
        set.remove(QLatin1Char('/')); // the separator of this platform
    else
        set += QStringLiteral(":\\");
    return set;
}

// An absolute, cleaned path whose existing part has its links resolved.
QString resolved(const QString& p)
{
    QString abs = QDir::cleanPath(QFileInfo(p).absoluteFilePath());
    QString existing = abs;
    QString rest;
    // canonicalFilePath() is empty for a path that does not exist, so the missing end is set aside
    // first. If only /daten exists and links to /mnt/d, /daten/neu/a.txt leaves "neu/a.txt" in
    // `rest` and becomes /mnt/d/neu/a.txt. The walk up stops at "/" at the latest.
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        const QFileInfo fi(existing);
        rest = rest.isEmpty() ? fi.fileName() : fi.fileName() + QLatin1Char('/') + rest;
        existing = fi.path();
    }
    QString canon = QFileInfo(existing).canonicalFilePath();
    if (canon.isEmpty())
        canon = existing;
    return QDir::cleanPath(rest.isEmpty() ? canon : canon + QLatin1Char('/') + rest);
}

} // namespace

QString PFADNAME(const QString& pathIn, bool noSeparator)
{
    QString path = pathIn.trimmed();
    // Without this step "/a/b/" would only lose its separator; with it the result is "/a". When
    // the separator is kept, "/a/b/" comes back unchanged and "/a/b/c.txt" gives "/a/b/".
    if (noSeparator && !path.isEmpty() && isSep(path.back()))
        path.chop(1);
    const int at = lastSep(path);
    if (at < 0)
        return path;
    return path.left(noSeparator ? at : at + 1);
}

QString PFADNAMEEX(edk::RunContext& context, const QString& pathIn, const QString& append,
                   const QString& sepIn, bool addSep, bool stripOnly, int levels, bool trace)
{
    const QString sep = sepIn.isEmpty() ? QStringLiteral("/") : sepIn;
    QString path = pathIn.trimmed();
    // A path without `sep` returns here, before `append` and `addSep` are looked at.
    if (!path.contains(sep))
        return path;
    QString log = QStringLiteral("Pfadname Start >") + path;
    auto show = [&](const QString& caption) {
        if (trace && !log.isEmpty())
            context.ui().information(nullptr, caption, log);
    };
    if (path.endsWith(sep)) {
        path.chop(sep.size());
        if (stripOnly) {
            show(QStringLiteral("Function Pfadname LastSeparator >"));
            return path;
        }
    }
    // Levels before the last drop the separator too, or the next search would find the same one
    // again and get no further. With two levels "/a/b/c.txt" becomes "/a/b", then "/a/". With
    // `levels` 0 the path only loses a trailing separator.
    for (int level = 1; level <= levels; ++level) {
        const int at = lastSep(path);
        if (at >= 0)
            path = path.left(level == levels ? at + 1 : at);
        log += QStringLiteral("\r\nPfadname Ebene ") + QString::number(level) +
               QStringLiteral(" >") + path;
    }
    if (!append.isEmpty()) {
        if (!path.endsWith(sep))
            path += sep;
        path += append;
        log += QStringLiteral("\r\nPfadname Anhang >") + path;
    }
    if (addSep) {
        if (!path.endsWith(sep))
            path += sep;
        log += QStringLiteral("\r\nPfadname LastSeparator >") + path;
    }
    show(QStringLiteral("Function Pfadname Ende >"));
    return path;
}

bool PFADPRUEF(edk::RunContext& context, QWidget* owner, const QString& pathIn)
{
    const QString path = pathIn.trimmed();
    if (!path.isEmpty() && QFileInfo(path).isDir())
        return true;
    if (!path.startsWith(QLatin1Char('/'))) {
        context.ui().information(
            owner, QStringLiteral("Daten-Laufwerk"),
            QStringLiteral("Kann nicht auf das Laufwerk ") + path.left(2) +
                QStringLiteral(" zugreifen") + kCrLf +
                QStringLiteral("Das Laufwerk gibt es nicht, oder bei einem Netzwerk") + kCrLf +
                QStringLiteral("sind Sie nicht mit dem Server verbunden. Ggf. neu einloggen !"));
        return false;
    }
    // Starts behind the root and goes from parent to child, since each folder is made inside the
    // one before. "/a/b/c" makes /a and /a/b, "/a/b/c/" also c. After a failure the levels already
    // made stay on the disk.
    for (int i = 1; i < path.size(); ++i) {
        if (!isSep(path[i]))
            continue;
        const QString folder = path.left(i);
        if (QFileInfo(folder).isDir())
            continue;
        // A folder made takes the rights and group of the folder it is made in, and its name is
        // on the disk before anything is put into it.
        if (!ausgabeOrdnerAnlegen(context, folder)) {
            context.ui().information(owner, QStringLiteral("Benutzer-Datenpfad"),
                                     QStringLiteral("akt.Laufwerk /") + kCrLf +
                                         QStringLiteral("Das Verzeichnis") + kCrLf + folder +
                                         kCrLf + QStringLiteral("konnte nicht erstellt werden !"));
            return false;
        }
    }
    return true;
}

QString DATEINAMENTEXT(QWidget* owner, const QString& text, bool path)
{
    Q_UNUSED(owner);
    const QString set = suspectCharacters(path);
    QString out;
    out.reserve(text.size());
    // Umlauts are dropped, not rewritten: "Müller, A/B" becomes "MllerAB", or "MllerA/B" with
    // `path`. Different texts can end in the same name ("A-1" and "A1"), and a text of nothing but
    // such characters ends empty.
    for (QChar c : text) {
        if (set.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('"') ||
            c == QLatin1Char('<') || c == QLatin1Char('>'))
            continue;
        out += c;
    }
    return out;
}

QString umlauteUmschreiben(const QString& text)
{
    static const std::pair<QChar, const char*> spelt[] = {
        {QChar(0xE4), "ae"}, {QChar(0xF6), "oe"}, {QChar(0xFC), "ue"}, {QChar(0xC4), "Ae"},
        {QChar(0xD6), "Oe"}, {QChar(0xDC), "Ue"}, {QChar(0xDF), "ss"}};
    // Only single-character umlauts are replaced; a letter followed by a combining mark stays.
    // Capitals get a small second letter: "ÜBUNG" becomes "UeBUNG".
    QString out = text;
    for (const auto& [letter, replacement] : spelt)
        out.replace(letter, QLatin1String(replacement));
    return out;
}

bool DATEINAMENTEXT_PRUEFEN(edk::RunContext& context, QWidget* owner, const QString& text,
                            bool path)
{
    QString found;
    // Walks the set instead of the text, so a character that occurs several times is reported
    // once.
    for (QChar c : suspectCharacters(path))
        if (text.contains(c))
            found += c;
    if (found.isEmpty())
        return true;
    context.ui().information(
        owner, QStringLiteral("Pfad/Dateiname"),
        QStringLiteral("** Warnung ** Möglicherweise unzulässige Zeichen >") + found +
            QStringLiteral("< wurden im Pfad oder Dateinamen gefunden.") + kCrLf + kCrLf + text +
            kCrLf + kCrLf +
            QStringLiteral("Pfade/Dateien die solche Zeichen beinhalten, können "
                           "möglicherweise von einigen Windows-Programmen nicht "
                           "aufgerufen/bearbeitet werden.") +
            QStringLiteral("\r\nÄndern Sie den Text vorsichtshalber."));
    return false;
}

QString DELEXPRESSION(const QString& text)
{
    // Only the last '.' counts: "a.tar.gz" gives "a.tar", and ".profile" gives an empty text.
    const int at = text.lastIndexOf(QLatin1Char('.'));
    return at < 0 ? QStringLiteral("!") : text.left(at);
}

bool imPfad(const QString& base, const QString& path)
{
    if (base.trimmed().isEmpty() || path.trimmed().isEmpty())
        return false;
    const QString b = resolved(base);
    const QString p = resolved(path);
    if (p == b)
        return true;
    // The added '/' keeps /daten2 from counting as inside /daten. The root already ends with one,
    // and "//" would match no cleaned path.
    return p.startsWith(b == QLatin1String("/") ? b : b + QLatin1Char('/'));
}

QString pfadInnerhalb(const QString& base, const QString& relative)
{
    if (base.trimmed().isEmpty() || relative.startsWith(QLatin1Char('/')) ||
        relative.startsWith(QLatin1Char('\\')))
        return {};
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString joined = base;
    if (!joined.endsWith(QLatin1Char('/')))
        joined += QLatin1Char('/');
    joined += rel;
    // Backslashes are converted by now, so "..\x" is judged as a step up. With base "/d", "../x"
    // is refused and "a/../b/" gives "/d/b/". Links are resolved only for this check, not in the
    // returned path.
    if (!imPfad(base, joined))
        return {};
    // Keep a trailing separator the caller asked for.
    QString clean = QDir::cleanPath(joined);
    if (rel.endsWith(QLatin1Char('/')) && !clean.endsWith(QLatin1Char('/')))
        clean += QLatin1Char('/');
    return clean;
}

QString withSlash(const QString& path)
{
    // An empty path stays empty, because a lone '/' would turn "no folder" into the root.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
    return path + QLatin1Char('/');
}

bool samePath(const QString& a, const QString& b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    // If either one is missing only the texts are compared: "a\b\" equals "a/b", but case counts
    // and a relative path never equals its absolute form.
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    const auto cleaned = [](QString p) {
        p.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return QDir::cleanPath(p);
    };
    return cleaned(a) == cleaned(b);
}

QString fileNoCase(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || name.isEmpty())
        return {};
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    // The whole list is searched for the exact name first, so another spelling listed earlier
    // cannot win.
    if (entries.contains(name))
        return dir.filePath(name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

} // namespace edk
