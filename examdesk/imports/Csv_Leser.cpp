#include "examdesk/imports/Csv_Leser.h"

#include "platform/system/codepage.h"

#include <QIODevice>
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
    if (c == QLatin1Char('"') && (quote_ || feldAnfang_ || geschlossen_)) {
        quote_ = !quote_;
        geschlossen_ = !quote_;
    } else {
        geschlossen_ = false;
    }
    feldAnfang_ = !quote_ && c == QLatin1Char(';');
    satz += c;
    return false;
}

QStringList csvSaetze(const QString& text)
{
    QStringList out;
    QString cur;
    SatzTeiler teiler;
    for (const QChar c : text)
        if (teiler.zeichen(c, cur))
            out << std::exchange(cur, QString());
    if (!cur.isEmpty())
        out << cur;
    return out;
}

CsvLeser::CsvLeser(QIODevice& in, bool oem, qint64 maxBytes)
    : in_(in), oem_(oem), maxBytes_(maxBytes)
{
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
    const QByteArray bytes = in_.read(kBlock);
    if (bytes.isEmpty())
        return false;
    gelesen_ += bytes.size();
    if (gelesen_ > maxBytes_) {
        zuGross_ = true;
        return false;
    }
    qsizetype von = 0;
    if (erster_) {
        erster_ = false;
        utf8_ = bytes.startsWith("\xEF\xBB\xBF");
        von = utf8_ ? 3 : 0;
    }
    if (utf8_) {
        puffer_ = decoder_.decode(QByteArrayView(bytes).sliced(von));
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
