#include "examdesk/imports/Csv_Leser.h"

#include "common/foundation/Importzeile.h"
#include "platform/system/codepage.h"

#include <QIODevice>
#include <algorithm>
#include <utility>

namespace edk::imports
{

namespace
{

// The read block: one is held decoded beside the record in work.
constexpr qint64 kBlock = 64 * 1024;

QString rtrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

} // namespace

bool SatzTeiler::zeichen(QChar c, QString& satz)
{
    if (lfFolgt_) {
        lfFolgt_ = false;
        if (c == QLatin1Char('\n'))
            return false;
    }
    if (!quote_ && (c == QLatin1Char('\r') || c == QLatin1Char('\n'))) {
        lfFolgt_ = c == QLatin1Char('\r');
        feldAnfang_ = true;
        geschlossen_ = false;
        return true;
    }
    // A doubled quote inside a quoted field closes and at once reopens it.
    if (anfuehrung_ && c == QLatin1Char('"') && (quote_ || feldAnfang_ || geschlossen_)) {
        quote_ = !quote_;
        geschlossen_ = !quote_;
    } else {
        geschlossen_ = false;
    }
    feldAnfang_ = !quote_ && c == QLatin1Char(';');
    satz += c;
    return false;
}

QStringList csvSaetze(const QString& text, bool anfuehrung)
{
    QStringList out;
    QString cur;
    SatzTeiler teiler(anfuehrung);
    for (const QChar c : text)
        if (teiler.zeichen(c, cur))
            out << std::exchange(cur, QString());
    if (!cur.isEmpty())
        out << cur;
    return out;
}

bool gueltigesUtf8(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const int l = utf8Laenge(bytes, i);
        if (l == 0)
            return false;
        i += l;
    }
    return true;
}

bool utf8Zeichen(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const int l = utf8Laenge(bytes, i);
        if (l > 1)
            return true;
        i += l == 0 ? 1 : l;
    }
    return false;
}

CsvLeser::CsvLeser(QIODevice& in, bool oem, qint64 maxBytes) : oem_(oem)
{
    // The whole file first (a pipe as far as the cap): its encoding is one for all its lines.
    while (roh_.size() <= maxBytes) {
        const QByteArray block = in.read(std::min<qint64>(kBlock, maxBytes + 1 - roh_.size()));
        if (block.isEmpty())
            break;
        roh_ += block;
    }
    if (roh_.size() > maxBytes) {
        abgeschnitten_ = true;
        roh_.truncate(maxBytes);
    }
    const CsvKodierung k = csvKodierung(roh_);
    utf8_ = k.utf8;
    kodierung_ = KodierungsPruefung(roh_, oem);
    if (k.marke == Textmarke::Utf8) {
        rohPos_ = 3;
    } else if (k.marke == Textmarke::Utf16LE || k.marke == Textmarke::Utf16BE) {
        // A spreadsheet's "Unicode text": decoded once, then read like a UTF-8 file.
        roh_ = utf16Text(roh_, k.marke).toUtf8();
    } else if (k.marke == Textmarke::Utf16OhneMarke) {
        utf16OhneMarke_ = true;
        roh_.clear();
    }
}

CsvKodierung csvKodierung(QByteArrayView bytes)
{
    CsvKodierung k;
    k.marke = textmarke(bytes);
    switch (k.marke) {
    case Textmarke::Utf16LE:
    case Textmarke::Utf16BE:
        k.utf8 = true;
        return k;
    case Textmarke::Utf16OhneMarke:
        return k;
    case Textmarke::Utf8:
        // The mark decides; bytes that are no UTF-8 beside it make the file one that mixes.
        k.utf8 = true;
        k.gemischt = utf8Bild(bytes.sliced(3)).fremd > 0;
        return k;
    case Textmarke::Keine:
        break;
    }
    // Without a mark: UTF-8 when every byte beyond ASCII belongs to a valid UTF-8 sequence and
    // at least one of them is a character a name holds. Valid pairs of the Hebrew to NKo range
    // are letters of the single-byte code page followed by a no-break space or a quotation mark
    // or dash ("ß“"): a file with nothing else beyond ASCII is read in that code page. A file
    // with bytes that are no UTF-8 is read in the single-byte code page too, and with other
    // UTF-8 characters beside them the file mixes code pages, which KodierungsPruefung refuses
    // row by row.
    const Utf8Bild u = utf8Bild(bytes);
    k.utf8 = u.fremd == 0 && u.zeichen > 0;
    k.gemischt = u.fremd > 0 && u.zeichen > 0;
    return k;
}

QString kodierungsName(const CsvKodierung& k, bool oem)
{
    switch (k.marke) {
    case Textmarke::Utf16LE:
    case Textmarke::Utf16BE:
        return QStringLiteral("UTF-16");
    default:
        break;
    }
    if (k.utf8)
        return QStringLiteral("UTF-8");
    return oem ? QStringLiteral("OEM (CP850)") : QStringLiteral("ANSI (CP1252)");
}

namespace
{

bool deutscherBuchstabe(QChar c)
{
    return QStringView(u"äöüÄÖÜß").contains(c);
}

// A character no name or address holds: a C1 control (a byte the code page leaves undefined), a
// line or block of a box drawing, or a sign that stands where other single-byte code pages
// have letters ("§" is the "ß" of a Mac file, "¦" and "´" are the "Š" and "Ž" of ISO-8859-15, "¤"
// its "€", "…" and "†" the "Ö" and "Ü" of a Mac file, "÷" and "³" the "ö" and "ü" of an ANSI file
// read as OEM).
bool keinNamenszeichen(char16_t u)
{
    if ((u >= 0x80 && u <= 0x9F) || (u >= 0x2500 && u <= 0x25A0))
        return true;
    return QStringView(u"¤¦§¨¬¯´¸¹²³¼½¾×÷…†‡‰Ÿ").contains(QChar(u));
}

bool nurAscii(const QString& t)
{
    return std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

KodierungsPruefung::KodierungsPruefung(QByteArrayView bytes, bool oem)
    : eigene_(oem ? sys::CodePage::Oem850 : sys::CodePage::Ansi1252),
      andere_(oem ? sys::CodePage::Ansi1252 : sys::CodePage::Oem850)
{
    const CsvKodierung k = csvKodierung(bytes);
    utf8_ = k.utf8;
    gemischt_ = k.gemischt;
    name_ = kodierungsName(k, oem);
    if (utf8_)
        return;
    // A file with a German letter of its code page is written in it: its other letters beyond
    // ASCII are what they read as.
    const QString text = QString::fromStdString(
        sys::toUtf8(std::string_view(bytes.data(), size_t(bytes.size())), eigene_));
    deutsch_ = std::any_of(text.cbegin(), text.cend(), deutscherBuchstabe);
    // One character of another code page anywhere tells how the whole file is written: every
    // row beyond ASCII is held back, not only the rows where it shows.
    for (const QChar c : text)
        if (fremd(c)) {
            fremdesZeichen_ = QString(c);
            break;
        }
}

bool KodierungsPruefung::fremd(QChar c) const
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return false;
    if (keinNamenszeichen(u))
        return true;
    if (deutsch_)
        return false;
    // The byte of this character is a German letter in the other code page: the file is likely
    // written in that one ("á" in ANSI is "ß" in OEM).
    const unsigned char b = sys::fromUnicode(u, eigene_);
    if (b == 0)
        return false;
    const QString a = QString::fromStdString(
        sys::toUtf8(std::string_view(reinterpret_cast<const char*>(&b), 1), andere_));
    return a.size() == 1 && deutscherBuchstabe(a[0]);
}

QString KodierungsPruefung::befund(const QString& satz) const
{
    const auto gelesen = [&] {
        return QStringLiteral(" in der als ") + name_ + QStringLiteral(" gelesenen Datei");
    };
    const QString zeile = gezeigterWert(satz.trimmed());
    if (gemischt_) {
        // Neither reading holds for the whole file: no row beyond ASCII is stored in either.
        if (nurAscii(satz))
            return {};
        QString b = QStringLiteral("Die Datei mischt Zeichensätze (UTF-8-Zeichen und Bytes, "
                                   "die kein UTF-8 sind), als ") +
                    name_ + QStringLiteral(" gelesen >") + zeile + QLatin1Char('<');
        if (!utf8_) {
            // The row's bytes again, read as UTF-8: the other reading the user can compare.
            QByteArray roh;
            for (const QChar c : satz.trimmed())
                roh += char(sys::fromUnicode(c.unicode(), eigene_));
            b += QStringLiteral(", als UTF-8 gelesen >") + gezeigterWert(QString::fromUtf8(roh)) +
                 QLatin1Char('<');
        }
        return b;
    }
    if (utf8_) {
        if (!satz.contains(QChar(0xFFFD)))
            return {};
        return QStringLiteral("Byte ohne Zeichen") + gelesen() +
               QStringLiteral(" (die Datei mischt Zeichensätze) >") + zeile + QLatin1Char('<');
    }
    if (fremdesZeichen_.isEmpty() || nurAscii(satz))
        return {};
    QString zeichen = fremdesZeichen_;
    for (const QChar c : satz)
        if (fremd(c)) {
            zeichen = QString(c);
            break;
        }
    return QStringLiteral("Zeichen >") + gezeigterWert(zeichen) +
           QStringLiteral("< kommt in keinem Namen vor") + gelesen() +
           QStringLiteral(" (ist sie in einem anderen Zeichensatz geschrieben?) >") + zeile +
           QLatin1Char('<');
}

QString csvDateiText(QByteArrayView bytes, bool oem)
{
    const CsvKodierung k = csvKodierung(bytes);
    switch (k.marke) {
    case Textmarke::Utf8:
        return zusammengesetzt(QString::fromUtf8(bytes.sliced(3)));
    case Textmarke::Utf16LE:
    case Textmarke::Utf16BE:
        return zusammengesetzt(utf16Text(bytes, k.marke));
    case Textmarke::Utf16OhneMarke:
        return {};
    case Textmarke::Keine:
        break;
    }
    if (k.utf8)
        return zusammengesetzt(QString::fromUtf8(bytes));
    return QString::fromStdString(
        sys::toUtf8(std::string_view(bytes.data(), size_t(bytes.size())),
                    oem ? sys::CodePage::Oem850 : sys::CodePage::Ansi1252));
}

bool CsvLeser::naechster(QString& satz, qsizetype grenze)
{
    satz.clear();
    for (;;) {
        if (pos_ == puffer_.size() && !nachfuellen()) {
            satz = zusammengesetzt(satz);
            return !satz.isEmpty() && !zuGross_;
        }
        while (pos_ < puffer_.size()) {
            if (teiler_.zeichen(puffer_[pos_++], satz)) {
                // A letter written with a combining mark is the letter it shows.
                satz = zusammengesetzt(satz);
                return true;
            }
            if (satz.size() > grenze) {
                zuLang_ = true;
                return true;
            }
        }
    }
}

bool CsvLeser::nachfuellen()
{
    puffer_.clear();
    pos_ = 0;
    if (zuGross_)
        return false;
    if (rohPos_ >= roh_.size()) {
        // A file that went on past the cap is refused once its bytes up to the cap are read.
        zuGross_ = abgeschnitten_;
        return false;
    }
    qsizetype n = std::min<qsizetype>(kBlock, roh_.size() - rohPos_);
    if (utf8_) {
        // A block ends before a character that its last bytes only begin: every block decodes
        // alone, and a sequence broken off at the end of the file becomes U+FFFD.
        const auto folgeByte = [&](qsizetype i) {
            return (static_cast<unsigned char>(roh_[i]) & 0xC0) == 0x80;
        };
        qsizetype ende = rohPos_ + n;
        while (ende < roh_.size() && ende > rohPos_ + n - 3 && folgeByte(ende))
            --ende;
        n = ende - rohPos_;
    }
    const QByteArrayView bytes = QByteArrayView(roh_).sliced(rohPos_, n);
    rohPos_ += n;
    if (utf8_) {
        puffer_ = QString::fromUtf8(bytes);
    } else {
        // One byte is one character in the single-byte code pages: blocks decode alone.
        puffer_ = QString::fromStdString(
            sys::toUtf8(std::string_view(bytes.constData(), size_t(bytes.size())),
                        oem_ ? sys::CodePage::Oem850 : sys::CodePage::Ansi1252));
    }
    return true;
}

QStringList csvTeile(const QString& zeileIn)
{
    const QString zeile = rtrim(zeileIn);
    QStringList out;
    QString feld;
    bool inQuote = false, gequotet = false;
    for (qsizetype i = 0; i < zeile.size(); ++i) {
        const QChar c = zeile[i];
        if (inQuote) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < zeile.size() && zeile[i + 1] == QLatin1Char('"')) {
                    feld += c;
                    ++i;
                } else {
                    inQuote = false;
                }
            } else {
                feld += c;
            }
        } else if (c == QLatin1Char(';')) {
            out << feld;
            feld.clear();
            gequotet = false;
        } else if (c == QLatin1Char('"') && feld.isEmpty() && !gequotet) {
            inQuote = gequotet = true;
        } else {
            feld += c;
        }
    }
    out << feld;
    return out;
}

} // namespace edk::imports
