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

namespace
{

// The length of the valid UTF-8 sequence that begins at `i` (1 for ASCII), or 0 when none does
// (no overlong form, no surrogate, nothing beyond U+10FFFF, nothing cut off at the end).
int utf8Laenge(const unsigned char* p, qsizetype n, qsizetype i)
{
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

} // namespace

bool gueltigesUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size();) {
        const int l = utf8Laenge(p, bytes.size(), i);
        if (l == 0)
            return false;
        i += l;
    }
    return true;
}

bool utf8Zeichen(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size();) {
        const int l = utf8Laenge(p, bytes.size(), i);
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
    // A file with a UTF-8 character is UTF-8, also with stray bytes of another code page: those
    // become U+FFFD, whose rows are held back with the encoding named (kodierungsBefund), and
    // every other row arrives as written. Read as a single-byte code page, each UTF-8 character
    // would arrive as two or three wrong ones.
    k.utf8 = k.marke == Textmarke::Utf8 || k.marke == Textmarke::Utf16LE ||
             k.marke == Textmarke::Utf16BE || (k.marke == Textmarke::Keine && utf8Zeichen(bytes));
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
// line or block of a box drawing.
bool rahmenOderSteuer(char16_t u)
{
    return (u >= 0x80 && u <= 0x9F) || (u >= 0x2500 && u <= 0x25A0);
}

} // namespace

KodierungsPruefung::KodierungsPruefung(QByteArrayView bytes, bool oem)
    : eigene_(oem ? sys::CodePage::Oem850 : sys::CodePage::Ansi1252),
      andere_(oem ? sys::CodePage::Ansi1252 : sys::CodePage::Oem850)
{
    const CsvKodierung k = csvKodierung(bytes);
    utf8_ = k.utf8;
    name_ = kodierungsName(k, oem);
    if (utf8_)
        return;
    // A file with a German letter of its code page is written in it: its other letters beyond
    // ASCII are what they read as.
    for (const QChar c : QString::fromStdString(
             sys::toUtf8(std::string_view(bytes.data(), size_t(bytes.size())), eigene_)))
        if (deutscherBuchstabe(c)) {
            deutsch_ = true;
            break;
        }
}

QString KodierungsPruefung::befund(const QString& satz) const
{
    const auto gelesen = [&] {
        return QStringLiteral(" in der als ") + name_ + QStringLiteral(" gelesenen Datei");
    };
    if (utf8_) {
        if (!satz.contains(QChar(0xFFFD)))
            return {};
        return QStringLiteral("Byte ohne Zeichen") + gelesen() +
               QStringLiteral(" (die Datei mischt Zeichensätze) >") +
               gezeigterWert(satz.trimmed()) + QLatin1Char('<');
    }
    for (const QChar c : satz) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            continue;
        bool fremd = rahmenOderSteuer(u);
        if (!fremd && !deutsch_) {
            // The byte of this character is a German letter in the other code page: the file is
            // likely written in that one ("á" in ANSI is "ß" in OEM).
            const unsigned char b = sys::fromUnicode(u, eigene_);
            const std::string anders =
                b == 0
                    ? std::string()
                    : sys::toUtf8(std::string_view(reinterpret_cast<const char*>(&b), 1), andere_);
            const QString a = QString::fromStdString(anders);
            fremd = a.size() == 1 && deutscherBuchstabe(a[0]);
        }
        if (fremd)
            return QStringLiteral("Zeichen >") + gezeigterWert(QString(c)) +
                   QStringLiteral("< kommt in keinem Namen vor") + gelesen() +
                   QStringLiteral(" (ist sie in einem anderen Zeichensatz geschrieben?) >") +
                   gezeigterWert(satz.trimmed()) + QLatin1Char('<');
    }
    return {};
}

QString csvDateiText(QByteArrayView bytes, bool oem)
{
    const CsvKodierung k = csvKodierung(bytes);
    switch (k.marke) {
    case Textmarke::Utf8:
        return QString::fromUtf8(bytes.sliced(3));
    case Textmarke::Utf16LE:
    case Textmarke::Utf16BE:
        return utf16Text(bytes, k.marke);
    case Textmarke::Utf16OhneMarke:
        return {};
    case Textmarke::Keine:
        break;
    }
    if (k.utf8)
        return QString::fromUtf8(bytes);
    return QString::fromStdString(
        sys::toUtf8(std::string_view(bytes.data(), size_t(bytes.size())),
                    oem ? sys::CodePage::Oem850 : sys::CodePage::Ansi1252));
}

bool CsvLeser::naechster(QString& satz, qsizetype grenze)
{
    satz.clear();
    for (;;) {
        if (pos_ == puffer_.size() && !nachfuellen())
            return !satz.isEmpty() && !zuGross_;
        while (pos_ < puffer_.size()) {
            if (teiler_.zeichen(puffer_[pos_++], satz))
                return true;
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
