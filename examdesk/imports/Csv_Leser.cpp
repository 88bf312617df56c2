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
    kodierung_ = KodierungsPruefung(roh_, k, oem);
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

bool nurAscii(const QString& t)
{
    return std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

KodierungsPruefung::KodierungsPruefung(QByteArrayView bytes, const CsvKodierung& k, bool oem)
    : wahl_(oem ? sys::CodePage::Oem850 : sys::CodePage::Ansi1252)
{
    utf8_ = k.utf8;
    utf16_ = k.marke == Textmarke::Utf16LE || k.marke == Textmarke::Utf16BE;
    gemischt_ = k.gemischt;
    name_ = kodierungsName(k, oem);
    if (!utf8_)
        wahl_.text(bytes); // the one decision between the single-byte code pages (Zeichensatzwahl)
}

QString KodierungsPruefung::befund(const QString& satz) const
{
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
            b +=
                QStringLiteral(", als UTF-8 gelesen >") +
                gezeigterWert(QString::fromUtf8(zeichensatzBytes(satz.trimmed(), wahl_.eigene()))) +
                QLatin1Char('<');
        }
        return b;
    }
    if (utf8_) {
        if (!satz.contains(QChar(0xFFFD)))
            return {};
        if (utf16_)
            return QStringLiteral("Unlesbares Zeichen (ein halbes UTF-16-Zeichenpaar) in der "
                                  "als UTF-16 gelesenen Datei >") +
                   zeile + QLatin1Char('<');
        return QStringLiteral("Byte ohne Zeichen in der als ") + name_ +
               QStringLiteral(" gelesenen Datei (die Datei mischt Zeichensätze) >") + zeile +
               QLatin1Char('<');
    }
    return wahl_.befundGelesen(satz);
}

QString csvDateiText(QByteArrayView bytes, const CsvKodierung& k, bool oem)
{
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
