/*
 * Converts byte strings between code pages and text into and out of XML notation. Each conversion
 * between known code pages passes through UTF-8, so every single-byte page needs only its step to
 * and from UTF-8. For reading values, one helper finds where a reference ends and another turns
 * its name into a code point, while xmlWert joins the pieces. Nothing here keeps state between
 * calls.
 */
#include "examdesk/xhandwerk/Funktionen_XML.h"

#include <QList>

namespace edk::xhw
{

namespace
{

bool singleByte(int cp, sys::CodePage& out)
{
    switch (cp) {
    case CP_ANSI:
    case 1252:
        out = sys::CodePage::Ansi1252;
        return true;
    case 850:
        out = sys::CodePage::Oem850;
        return true;
    case 437:
        out = sys::CodePage::Oem437;
        return true;
    default:
        return false;
    }
}

// UTF-8 is no single-byte page and is accepted by its own test; the dummy only fills the output
// parameter.
bool known(int cp)
{
    sys::CodePage dummy;
    return cp == CP_UTF8 || singleByte(cp, dummy);
}

} // namespace

std::string CODEPAGEKONVERT(std::string_view text, int von, int nach)
{
    // Both numbers are checked before any work, so further down a number that is not single-byte
    // can only mean UTF-8.
    if (!known(von) || !known(nach))
        return std::string(text);
    sys::CodePage from, to;
    // Through UTF-8: a single-byte source by our tables, a UTF-8 source decoded (invalid
    // sequences become U+FFFD, which no single-byte target holds, so they arrive as '?').
    const std::string utf8 =
        singleByte(von, from)
            ? sys::toUtf8(text, from)
            : QString::fromUtf8(text.data(), qsizetype(text.size())).toUtf8().toStdString();
    return singleByte(nach, to) ? sys::fromUtf8(utf8, to) : utf8;
}

std::string ANSI2UTF8(std::string_view text)
{
    return CODEPAGEKONVERT(text, CP_ANSI, CP_UTF8);
}

std::string UTF82ANSI(std::string_view text)
{
    return CODEPAGEKONVERT(text, CP_UTF8, CP_ANSI);
}

QString xmlText(const QString& value)
{
    QString r;
    r.reserve(value.size());
    for (const QChar c : value) {
        // Each character is looked at once, so the "&" of a reference just written is not escaped
        // again.
        switch (c.unicode()) {
        case '&':
            r += QLatin1String("&amp;");
            break;
        case '<':
            r += QLatin1String("&lt;");
            break;
        case '>':
            r += QLatin1String("&gt;");
            break;
        case '"':
            r += QLatin1String("&quot;");
            break;
        default:
            r += c;
        }
    }
    return r;
}

QString xmlKommentar(const QString& value)
{
    QString r = value;
    // One pass is not enough for three hyphens: "---" first becomes "- --", and only the second
    // pass makes it "- - -".
    while (r.contains(QLatin1String("--")))
        r.replace(QLatin1String("--"), QLatin1String("- -"));
    return r;
}

namespace
{

// The end of the reference that begins with the "&" at `i`: the place of its ";" after a name
// (or "#" and a number), or -1 when no reference begins there (a lone "&").
qsizetype verweisEnde(const QString& t, qsizetype i)
{
    qsizetype k = i + 1;
    if (k < t.size() && t.at(k) == QLatin1Char('#'))
        ++k;
    const qsizetype anfang = k;
    while (k < t.size() && (t.at(k).isLetterOrNumber() || t.at(k) == QLatin1Char('_') ||
                            t.at(k) == QLatin1Char('.') || t.at(k) == QLatin1Char('-') ||
                            t.at(k) == QLatin1Char(':')))
        ++k;
    // For "&amp;" at 0 the name begins at 1 and the result is 4; "&;" has an empty name and gives
    // -1.
    return k > anfang && k < t.size() && t.at(k) == QLatin1Char(';') ? k : -1;
}

// Returns 0 for a name without a character, which is unambiguous because the number 0 is itself
// refused below.
char32_t aufgeloest(const QString& name)
{
    if (name == QLatin1String("amp"))
        return '&';
    if (name == QLatin1String("lt"))
        return '<';
    if (name == QLatin1String("gt"))
        return '>';
    if (name == QLatin1String("quot"))
        return '"';
    if (name == QLatin1String("apos"))
        return '\'';
    if (!name.startsWith(QLatin1Char('#')))
        return 0;
    bool ok = false;
    const bool hex =
        name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'));
    // "#xE4" is read as hex E4 and "#228" as decimal, both 228; a bare "#x" leaves no digits, so
    // ok turns false.
    const uint v = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
    return ok && v > 0 && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF) ? char32_t(v) : 0;
}

} // namespace

QString xmlWert(const QString& value, QStringList* offen)
{
    if (!value.contains(QLatin1Char('&')))
        return value;
    QString r;
    r.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        const qsizetype semi = c == QLatin1Char('&') ? verweisEnde(value, i) : -1;
        if (semi < 0) {
            r += c;
            continue;
        }
        const char32_t code = aufgeloest(value.mid(i + 1, semi - i - 1));
        if (code == 0) {
            // An entity of a DTD the reader does not load, or a number that names no character.
            if (offen)
                *offen << value.mid(i, semi - i + 1);
            // Only the "&" is copied and i stays, so the next rounds copy the rest of the
            // reference as it was written.
            r += c;
            continue;
        }
        r += QString::fromUcs4(&code, 1);
        // Continues behind the ";" and never rescans decoded text: "&amp;lt;" yields "&lt;", not
        // "<".
        i = semi;
    }
    return r;
}

} // namespace edk::xhw
