#include "common/foundation/Importzeile.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"

#include <QStringDecoder>
#include <algorithm>

namespace edk
{

namespace
{
// The earliest day an import takes: a day before it is a misread text, not a date.
constexpr int kFruehestesJahr = 1900;
// The youngest age a candidate may have: born before the year this many years back.
constexpr int kMindestalter = 14;
} // namespace

ImportDatum importDatum(const QString& text, const QDate& nichtNach)
{
    const QString t = text.trimmed();
    // The blank mask of an empty date ("  .  .    ") is an empty date too.
    if (std::none_of(t.cbegin(), t.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
        return {};
    // An XML date's time or zone after yyyy-mm-dd ("-01:00" included) is read by XSTRING2DATE;
    // any other character after the day makes the text no date.
    const QDate d = XSTRING2DATE(t, nichtNach);
    if (!d.isValid() || d < fruehesterTag())
        return {QDate(), false};
    return {d, true};
}

QString datumBefund(const QString& feldText, const QString& text)
{
    return feldText + QStringLiteral(" >") + text.trimmed() +
           QStringLiteral("< ist kein gültiges Datum");
}

QDate fruehesterTag()
{
    return QDate(kFruehestesJahr, 1, 1);
}

QString befundDatum(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.")) +
           QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
}

QDate fruehestesGeburtsdatum()
{
    return fruehesterTag();
}

QDate spaetestesGeburtsdatum(const QDate& heute)
{
    return QDate(heute.year() - kMindestalter - 1, 12, 31);
}

QString geburtsdatumRegel(const QDate& heute)
{
    return QStringLiteral("erlaubt: ") + DTOC(fruehestesGeburtsdatum()) + QStringLiteral(" bis ") +
           DTOC(spaetestesGeburtsdatum(heute)) + QStringLiteral(", mindestens ") +
           QString::number(kMindestalter) + QStringLiteral(" Jahre alt");
}

QString geburtsdatumBefund(const QDate& d, const QDate& heute)
{
    if (d.isNull() || (d >= fruehestesGeburtsdatum() && d <= spaetestesGeburtsdatum(heute)))
        return {};
    return QStringLiteral("Geburtsdatum >") + befundDatum(d) +
           QStringLiteral("< ist nicht plausibel (") + geburtsdatumRegel(heute) + QLatin1Char(')');
}

QString geburtsdatumBefund(const QString& text, const QDate& heute)
{
    const ImportDatum d = importDatum(text, heute);
    if (!d.lesbar)
        return datumBefund(QStringLiteral("Geburtsdatum"), text);
    return geburtsdatumBefund(d.datum, heute);
}

bool istGeburtsdatumsfeld(const QString& feld)
{
    return feld.compare(QLatin1String("GEBDATUM"), Qt::CaseInsensitive) == 0;
}

bool nameFehlt(const QString& name)
{
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

QString nameBefund()
{
    return QStringLiteral("kein Name angegeben");
}

QString laufEndeTitel(int nichtGespeichert)
{
    return nichtGespeichert > 0 ? QStringLiteral("NICHT alles gespeichert !")
                                : QStringLiteral("FERTIG !");
}

QString nichtGespeichertZeile(int nichtGespeichert)
{
    if (nichtGespeichert <= 0)
        return {};
    return QString::number(nichtGespeichert) +
           QStringLiteral(" Datensätze konnten nicht gespeichert werden (siehe Protokoll) !") +
           kCrLf;
}

Zeichenart zeichenart(char32_t u)
{
    if (u == 0xFFFD)
        return Zeichenart::Unlesbar;
    if (u == '\r' || u == '\n' || u == 0x2028 || u == 0x2029)
        return Zeichenart::Umbruch;
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
        return Zeichenart::Steuer;
    return Zeichenart::Text;
}

QString zeichenCode(char32_t u)
{
    const QString ziffern =
        QStringLiteral("%1").arg(uint(u), u < 0x100 ? 2 : 4, 16, QLatin1Char('0')).toUpper();
    return (u < 0x100 ? QStringLiteral("0x") : QStringLiteral("U+")) + ziffern;
}

QString gezeigterWert(const QString& wert, qsizetype hoechstens)
{
    QString out;
    qsizetype gezeigt = 0;
    bool gekuerzt = false;
    jedesZeichen(wert, [&](char32_t u, qsizetype i, qsizetype laenge) {
        if (gezeigt == hoechstens) {
            gekuerzt = true;
            return false;
        }
        ++gezeigt;
        out += zeichenart(u) == Zeichenart::Text
                   ? wert.mid(i, laenge)
                   : QLatin1Char('[') + zeichenCode(u) + QLatin1Char(']');
        return true;
    });
    return gekuerzt ? out + QStringLiteral("...") : out;
}

Textmarke textmarke(QByteArrayView b)
{
    if (b.startsWith("\xEF\xBB\xBF"))
        return Textmarke::Utf8;
    if (b.startsWith("\xFF\xFE"))
        return Textmarke::Utf16LE;
    if (b.startsWith("\xFE\xFF"))
        return Textmarke::Utf16BE;
    // Without a mark: text in UTF-16 has a zero byte beside nearly every character of Latin
    // script, a text file of a single-byte code page or UTF-8 has none.
    const qsizetype n = std::min<qsizetype>(b.size(), 1024);
    qsizetype nullen[2] = {0, 0};
    for (qsizetype i = 0; i < n; ++i)
        if (b[i] == '\0')
            ++nullen[i % 2];
    return n >= 2 && std::max(nullen[0], nullen[1]) * 4 >= n ? Textmarke::Utf16OhneMarke
                                                             : Textmarke::Keine;
}

QString utf16Text(QByteArrayView b, Textmarke m)
{
    QStringDecoder d(m == Textmarke::Utf16BE ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE);
    QString text = d.decode(b.sliced(std::min<qsizetype>(2, b.size())));
    // Half of a surrogate pair is no character: it comes out as the mark of an unreadable one,
    // which every import names, never as the "?" a later conversion would make of it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar(QChar::ReplacementCharacter);
    }
    if (b.size() % 2 != 0)
        text += QChar(QChar::ReplacementCharacter); // a byte left over of a cut-off character
    return text;
}

QString utf16OhneMarkeText()
{
    return QStringLiteral("Die Datei ist in UTF-16 ohne Byte-Reihenfolge-Markierung (BOM) "
                          "geschrieben und kann so nicht gelesen werden. Speichern Sie sie als "
                          "UTF-8 oder als UTF-16 mit Markierung.");
}

QString zusammengesetzt(const QString& text)
{
    // Combining marks start at U+0300; a text below that has nothing to compose.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x300; }))
        return text;
    return text.normalized(QString::NormalizationForm_C);
}

int utf8Laenge(QByteArrayView bytes, qsizetype i)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    const unsigned char b = p[i];
    if (b < 0x80)
        return 1;
    int folge = 0;
    unsigned char min = 0x80, max = 0xBF; // the allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        folge = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        folge = 2;
        if (b == 0xE0)
            min = 0xA0; // no overlong form
        else if (b == 0xED)
            max = 0x9F; // no surrogate
    } else if (b >= 0xF0 && b <= 0xF4) {
        folge = 3;
        if (b == 0xF0)
            min = 0x90;
        else if (b == 0xF4)
            max = 0x8F; // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    if (i + folge >= n || p[i + 1] < min || p[i + 1] > max)
        return 0;
    for (int k = 2; k <= folge; ++k)
        if ((p[i + k] & 0xC0) != 0x80)
            return 0;
    return folge + 1;
}

Utf8Bild utf8Bild(QByteArrayView bytes)
{
    Utf8Bild b;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size();) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int l = utf8Laenge(bytes, i);
        if (l == 0) {
            ++b.fremd;
            ++i;
            continue;
        }
        // U+0590 to U+07FF: lead bytes 0xD6 (from its second half) to 0xDF; or a letter "Ä"
        // to "ß" of CP1252 followed by its no-break space, closing quotation mark or dash
        // ("CAFÉ“", "KÄ" + no-break space, "Ä–"). The leads 0xC2 and 0xC3 ("Â", "Ã") are left
        // out: they begin the Latin-1 letters of UTF-8 ("Ö" is C3 96, "à" C3 A0).
        const auto zeichenfolge = [](unsigned char c) {
            return c == 0xA0 || c == 0x92 || c == 0x93 || c == 0x94 || c == 0x96 || c == 0x97;
        };
        if (l == 2 && (p[i] > 0xD6 || (p[i] == 0xD6 && p[i + 1] >= 0x90) ||
                       (p[i] >= 0xC4 && zeichenfolge(p[i + 1])))) {
            ++b.zufall;
        } else {
            if (b.zeichen++ == 0)
                b.erstesZeichen = i;
        }
        i += l;
    }
    return b;
}

QByteArrayView wortUm(QByteArrayView bytes, qsizetype at)
{
    const auto grenze = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'' ||
               c == '<' || c == '>' || c == ';';
    };
    qsizetype von = at, bis = at;
    while (von > 0 && at - von < 30 && !grenze(bytes[von - 1]))
        --von;
    while (bis < bytes.size() && bis - at < 30 && !grenze(bytes[bis]))
        ++bis;
    return bytes.sliced(von, bis - von);
}

void Zurueckgehaltene::merken(const QString& wer, const QString& befund)
{
    for (auto& [name, befunde] : zeilen_)
        if (name == wer) {
            if (!befunde.contains(befund))
                befunde << befund;
            return;
        }
    zeilen_.push_back({wer, {befund}});
}

QString Zurueckgehaltene::satz(int n, const QString& avnr)
{
    return QStringLiteral("Satz >") + QString::number(n) + QLatin1Char('<') +
           (avnr.trimmed().isEmpty() ? QString()
                                     : QStringLiteral(" (Ausb.VertragNr. >") +
                                           gezeigterWert(avnr.trimmed()) + QStringLiteral("<)"));
}

QString Zurueckgehaltene::kastenText(const QString& protokoll) const
{
    if (zeilen_.empty())
        return {};
    const QString crlf = QStringLiteral("\r\n");
    const int n = anzahl();
    QString text = crlf + crlf + QString::number(n) +
                   (n == 1 ? QStringLiteral(" Datensatz wurde nicht übernommen:")
                           : QStringLiteral(" Datensätze wurden nicht übernommen:"));
    for (int i = 0; i < n && i < kImKasten; ++i)
        text += crlf + QStringLiteral("- ") + zeilen_[size_t(i)].first + QStringLiteral(": ") +
                zeilen_[size_t(i)].second.join(QStringLiteral(", "));
    if (n > kImKasten)
        text += crlf + QStringLiteral("- und ") + QString::number(n - kImKasten) +
                QStringLiteral(" weitere");
    if (!protokoll.isEmpty())
        text +=
            crlf + QStringLiteral("Das Protokoll nennt alle mit ihrem Grund:") + crlf + protokoll;
    return text;
}

} // namespace edk
