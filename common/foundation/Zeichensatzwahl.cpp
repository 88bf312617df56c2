#include "common/foundation/Zeichensatzwahl.h"

#include "common/foundation/Importzeile.h"

#include "platform/xbase/table.h"

#include <QFile>
#include <QStringView>
#include <algorithm>

namespace edk
{

namespace
{

bool deutscherBuchstabe(char32_t u)
{
    return QStringView(u"äöüÄÖÜß").contains(QChar(char16_t(u)));
}

bool vokal(char32_t u)
{
    return QStringView(u"aeiouyäöüAEIOUYÄÖÜ").contains(QChar(char16_t(u)));
}

// A character no name or address holds: a C1 control (a byte the code page leaves undefined), a
// line or block of a box drawing, a sign of the DOS code pages' mathematics, or a sign that stands
// where other single-byte code pages have letters ("§" is the "ß" of a Mac file, "¦" and "´" are
// the "Š" and "Ž" of ISO-8859-15, "¤" its "€", "…" and "†" the "Ö" and "Ü" of a Mac file, "÷" and
// "³" the "ö" and "ü" of an ANSI file read as OEM, "ª" and "º" stand where OEM has "ä" and "ö").
bool keinNamenszeichen(char32_t u)
{
    if ((u >= 0x80 && u <= 0x9F) || (u >= 0x2500 && u <= 0x25A0) || u >= 0x2200)
        return true;
    return QStringView(u"¤¦§¨¬¯´¸¹²³¼½¾×÷…†‡‰Ÿƒªº¶µ±·").contains(QChar(char16_t(u)));
}

int deutscheBuchstaben(const QString& t)
{
    return int(std::count_if(t.cbegin(), t.cend(),
                             [](QChar c) { return deutscherBuchstabe(c.unicode()); }));
}

bool nurAscii(QByteArrayView b)
{
    return std::all_of(b.begin(), b.end(), [](char c) { return uchar(c) < 0x80; });
}

} // namespace

QString zeichensatzName(sys::CodePage cp)
{
    switch (cp) {
    case sys::CodePage::Oem850:
        return QStringLiteral("OEM (CP850)");
    case sys::CodePage::Oem437:
        return QStringLiteral("OEM (CP437)");
    case sys::CodePage::Ansi1252:
        break;
    }
    return QStringLiteral("ANSI (CP1252)");
}

bool dbfOhneZeichensatz(const QString& datei, sys::CodePage engine)
{
    xbase::DbfHeader kopf;
    xbase::Error fehler;
    return engine != sys::CodePage::Oem437 &&
           xbase::Table::readHeader(QFile::encodeName(datei).toStdString(), kopf, fehler) &&
           kopf.codePageMark == 0;
}

void Zeichensatzbeleg::dazu(const Zeichensatzbeleg& b)
{
    nurEigene += b.nurEigene;
    nurAndere += b.nurAndere;
    weder += b.weder;
}

QByteArray zeichensatzBytes(const QString& text, sys::CodePage cp)
{
    QByteArray roh;
    roh.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const unsigned char b = u < 0x80 ? uchar(u) : sys::fromUnicode(u, cp);
        roh += b ? char(b) : '?';
    }
    return roh;
}

Zeichensatzwahl::Zeichensatzwahl(sys::CodePage eigene)
    : eigene_(eigene),
      andere_(eigene == sys::CodePage::Ansi1252 ? sys::CodePage::Oem850 : sys::CodePage::Ansi1252)
{
}

bool Zeichensatzwahl::passt(QByteArrayView bytes, qsizetype i, sys::CodePage cp) const
{
    const auto zeichen = [&](qsizetype k) -> char32_t {
        return k < 0 || k >= bytes.size() ? U' ' : sys::toUnicode(uchar(bytes[k]), cp);
    };
    const char32_t u = zeichen(i);
    if (keinNamenszeichen(u))
        return false;
    const QChar c{char16_t(u)};
    if (!c.isLetter())
        return true; // a no-break space, a quotation mark, a dash, "€": neutral
    // "ß" follows a vowel ("Straße", "Strauß", "Weiß"), never a consonant or a word's start.
    if (u == U'ß')
        return vokal(zeichen(i - 1));
    // A capital between a capital and a small letter is a letter of another code page.
    if (c.isUpper()) {
        const QChar vor{char16_t(zeichen(i - 1))}, nach{char16_t(zeichen(i + 1))};
        if (vor.isLetter() && vor.isUpper() && nach.isLetter() && nach.isLower())
            return false;
    }
    return true;
}

Zeichensatzbeleg Zeichensatzwahl::beleg(QByteArrayView bytes) const
{
    Zeichensatzbeleg b;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (p[i] < 0x80)
            continue;
        const bool e = passt(bytes, i, eigene_), a = passt(bytes, i, andere_);
        if (!e && b.erstesUnpassend < 0)
            b.erstesUnpassend = i;
        if (e && !a)
            ++b.nurEigene;
        else if (a && !e)
            ++b.nurAndere;
        else if (!a && !e)
            ++b.weder;
    }
    return b;
}

Zeichensatzbeleg Zeichensatzwahl::text(QByteArrayView bytes)
{
    const Zeichensatzbeleg b = beleg(bytes);
    if (erstesFremd_.isEmpty() && b.erstesUnpassend >= 0)
        erstesFremd_ = QChar(char16_t(sys::toUnicode(uchar(bytes[b.erstesUnpassend]), eigene_)));
    ganz_.dazu(b);
    return b;
}

Zeichensatzwahl::Urteil Zeichensatzwahl::urteil() const
{
    if (ganz_.nurAndere == 0 && ganz_.weder == 0)
        return Urteil::Eigene;
    if (ganz_.nurEigene > 0 && ganz_.nurAndere > 0)
        return Urteil::Gemischt;
    return Urteil::Andere;
}

QString Zeichensatzwahl::lesung(QByteArrayView bytes, sys::CodePage cp) const
{
    return gezeigterWert(QString::fromStdString(
                             sys::toUtf8(std::string_view(bytes.data(), size_t(bytes.size())), cp))
                             .trimmed());
}

QString Zeichensatzwahl::befund(QByteArrayView bytes) const
{
    if (nurAscii(bytes))
        return {};
    const QString eigen = zeichensatzName(eigene_), ander = zeichensatzName(andere_);
    const QString beide = QStringLiteral("als ") + eigen + QStringLiteral(" gelesen >") +
                          lesung(bytes, eigene_) + QStringLiteral("<, als ") + ander +
                          QStringLiteral(" gelesen >") + lesung(bytes, andere_) + QLatin1Char('<');
    const Zeichensatzbeleg b = beleg(bytes);
    switch (urteil()) {
    case Urteil::Gemischt:
        return QStringLiteral("Die Datei mischt die Zeichensätze ") + eigen +
               QStringLiteral(" und ") + ander + QStringLiteral(": ") + beide;
    case Urteil::Andere: {
        const QString zeichen =
            b.erstesUnpassend >= 0
                ? QString(QChar(char16_t(sys::toUnicode(uchar(bytes[b.erstesUnpassend]), eigene_))))
                : erstesFremd_;
        return QStringLiteral("Zeichen >") + gezeigterWert(zeichen) +
               QStringLiteral("< kommt in keinem Namen vor in der als ") + eigen +
               QStringLiteral(" gelesenen Datei (ist sie in einem anderen Zeichensatz "
                              "geschrieben?) >") +
               lesung(bytes, eigene_) + QStringLiteral("<, als ") + ander +
               QStringLiteral(" gelesen >") + lesung(bytes, andere_) + QLatin1Char('<');
    }
    case Urteil::Eigene:
        break;
    }
    if (b.nurEigene > 0)
        return {};
    const auto text = [&](sys::CodePage cp) {
        return QString::fromStdString(
            sys::toUtf8(std::string_view(bytes.data(), size_t(bytes.size())), cp));
    };
    if (deutscheBuchstaben(text(andere_)) <= deutscheBuchstaben(text(eigene_)))
        return {};
    return QStringLiteral("Der Text passt zu den Zeichensätzen ") + eigen +
           QStringLiteral(" und ") + ander +
           QStringLiteral(" gleich gut und die Datei nennt ihren Zeichensatz nicht: ") + beide +
           QStringLiteral(" (speichern Sie die Datei als UTF-8)");
}

} // namespace edk
