#include "examdesk/tools/Abfrage.h"

#include "common/foundation/CSV_Feld.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "platform/system/codepage.h"
#include "platform/xbase/table.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace edk::tools
{

namespace
{
const QString kCrLf = QStringLiteral("\r\n");
}

QString ergebnisDatei(const QString& tempPfad, bool csv)
{
    return QDir(tempPfad).filePath(QStringLiteral("ProtRechercheListe_Torvex") +
                                   (csv ? QStringLiteral(".CSV") : QStringLiteral(".TXT")));
}

QString feldText(const xbase::Table& t, int i)
{
    const xbase::FieldInfo& f = t.fields()[size_t(i)];
    QVariant v;
    switch (f.type) {
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
    case 'B':
        v = t.getDouble(i);
        break;
    case 'D': {
        const QString d = QString::fromStdString(t.getDate(i));
        v = d.isEmpty() ? QDate() : QDate::fromString(d, QStringLiteral("yyyyMMdd"));
        break;
    }
    case 'L':
        v = t.getBool(i);
        break;
    case 'M': {
        std::string memo;
        xbase::Error err;
        t.getMemo(i, memo, err);
        v = QString::fromStdString(memo);
        break;
    }
    default:
        v = QString::fromStdString(t.getString(i));
    }
    QString s = USUALTYPE2STRING(v);
    s.replace(kCrLf, QStringLiteral(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s.trimmed();
}

namespace
{

// The result text of the current record's fields, written straight into the result's bytes
// (CP1252). It gives exactly what feldText() and toAnsi() give, without a QString per field:
// character fields go byte by byte through a table built from the table's code page (CR LF and
// lone line ends as blanks, trimmed of what QString::trimmed() drops); numbers, dates and
// logicals are turned into text once per distinct stored value; memo fields without a block
// are empty, the others take feldText().
class Feldschreiber
{
  public:
    explicit Feldschreiber(const xbase::Table& t) : t_(t)
    {
        for (int b = 0; b < 256; ++b) {
            const char32_t u = sys::toUnicode(static_cast<unsigned char>(b), t.codePage());
            Zeichen& z = zeichen_[size_t(b)];
            z.leer = u <= 0xFFFF && QChar(char16_t(u)).isSpace();
            z.cr = u == U'\r';
            z.lf = u == U'\n';
            const unsigned char ansi = u < 0x80 ? static_cast<unsigned char>(u)
                                                : sys::fromUnicode(u, sys::CodePage::Ansi1252);
            z.aus = ansi ? char(ansi) : '?';
            z.gleich = z.aus == char(b) && !z.cr && !z.lf;
        }
        for (const xbase::FieldInfo& f : t.fields()) {
            Art art = Art::Einzeln;
            switch (f.type) {
            case 'C':
                art = Art::Zeichen;
                break;
            case 'N':
            case 'F':
            case 'I':
            case 'Y':
            case 'D':
            case 'L':
                art = Art::Gemerkt;
                break;
            case 'B':
                // Binary doubles only; any other length holds a memo pointer.
                art = f.length == 8 ? Art::Gemerkt : Art::Einzeln;
                break;
            case 'M':
                art = Art::Memo;
                break;
            default:
                break;
            }
            arten_.push_back(art);
        }
        gemerkt_.resize(arten_.size());
        letzte_.resize(arten_.size());
    }

    // The text of field `i`, as toAnsi(feldText(t, i)), appended to `out`.
    void text(int i, std::string& out)
    {
        switch (arten_[size_t(i)]) {
        case Art::Zeichen:
            zeichenText(t_.rawBytes(i), out);
            return;
        case Art::Gemerkt: {
            // Neighbouring records mostly share the value: the last one is tried first.
            Letzter& letzter = letzte_[size_t(i)];
            const std::string_view roh = t_.rawBytes(i);
            if (letzter.gilt && roh == letzter.roh) {
                out += letzter.text;
                return;
            }
            auto& merk = gemerkt_[size_t(i)];
            const std::string schluessel(roh);
            const auto it = merk.find(schluessel);
            const std::string t =
                it != merk.end() ? it->second : toAnsi(feldText(t_, i)).toStdString();
            // The stored values of a field repeat; a field of all distinct values is not kept.
            if (it == merk.end() && merk.size() < kHoechstens)
                merk.emplace(schluessel, t);
            letzter = {true, schluessel, t};
            out += t;
            return;
        }
        case Art::Memo: {
            // A memo without a block (blanks or zero bytes; a binary pointer only zero bytes)
            // has no text.
            const std::string_view roh = t_.rawBytes(i);
            const bool binaer = roh.size() == 4;
            if (std::all_of(roh.begin(), roh.end(),
                            [binaer](char c) { return c == '\0' || (!binaer && c == ' '); }))
                return;
            out += toAnsi(feldText(t_, i)).toStdString();
            return;
        }
        case Art::Einzeln:
            out += toAnsi(feldText(t_, i)).toStdString();
            return;
        }
    }

  private:
    enum class Art { Zeichen, Gemerkt, Memo, Einzeln };
    struct Letzter {
        bool gilt = false;
        std::string roh, text;
    };
    struct Zeichen {
        char aus = '?';
        bool leer = false;
        bool cr = false;
        bool lf = false;
        bool gleich = false; // written as it is stored
    };
    static constexpr size_t kHoechstens = 4096;

    void zeichenText(std::string_view roh, std::string& out) const
    {
        size_t a = 0, e = roh.size();
        // The padding of a field is blanks: eight at a time first.
        constexpr uint64_t kAchtBlanks = 0x2020202020202020ULL;
        for (uint64_t acht = 0; e >= 8; e -= 8) {
            std::memcpy(&acht, roh.data() + e - 8, 8);
            if (acht != kAchtBlanks)
                break;
        }
        while (a < e && zeichen_[static_cast<unsigned char>(roh[a])].leer)
            ++a;
        while (e > a && zeichen_[static_cast<unsigned char>(roh[e - 1])].leer)
            --e;
        size_t j = a;
        while (j < e && zeichen_[static_cast<unsigned char>(roh[j])].gleich)
            ++j;
        out.append(roh.substr(a, j - a));
        for (; j < e; ++j) {
            const Zeichen& z = zeichen_[static_cast<unsigned char>(roh[j])];
            if (z.cr || z.lf) {
                // CR LF is one blank, a lone CR or LF one too.
                if (z.cr && j + 1 < e && zeichen_[static_cast<unsigned char>(roh[j + 1])].lf)
                    ++j;
                out += ' ';
            } else {
                out += z.aus;
            }
        }
    }

    const xbase::Table& t_;
    std::array<Zeichen, 256> zeichen_{};
    std::vector<Art> arten_;
    std::vector<std::unordered_map<std::string, std::string>> gemerkt_;
    std::vector<Letzter> letzte_;
};

} // namespace

AbfrageLauf abfrageAusfuehren(RunContext& context, QWidget* owner, xbase::Table& t,
                              const QString& ausdruck, bool csv, const QString& datei,
                              const QDateTime& zeitpunkt)
{
    AbfrageLauf lauf;
    const QString expr = ausdruck.trimmed();
    QString kopf;
    if (csv) {
        kopf = QStringLiteral("Protokoll Datei-Recherche ") +
               zeitpunkt.date().toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') +
               zeitpunkt.time().toString(QStringLiteral("hh:mm:ss")) + kCrLf +
               QStringLiteral("Suche nach ") + expr + kCrLf;
        for (const xbase::FieldInfo& f : t.fields())
            kopf += csvFeldWieEsSteht(QString::fromStdString(f.name)) + QLatin1Char(';');
    }
    // The head alone first: a refused filter leaves it as the whole file.
    if (!WRITE_STREAM(context, owner, kopf + kCrLf, datei, true, true)) {
        lauf.ende = AbfrageLauf::Ende::Schreibfehler;
        return lauf;
    }
    xbase::Error err;
    if (!t.setFilter(expr.toStdString(), err)) {
        lauf.ende = AbfrageLauf::Ende::FilterAbgelehnt;
        lauf.meldung = QString::fromStdString(err.message);
        return lauf;
    }
    const std::string sterne(60, '*');
    const int n = t.fieldCount();
    std::vector<std::string> namen;
    for (const xbase::FieldInfo& f : t.fields())
        namen.push_back(toAnsi(QString::fromStdString(f.name)).toStdString() + ':');
    Feldschreiber schreiber(t);
    std::string rumpf;
    // One pass from top to bottom that writes nothing: the records are read in windows.
    const xbase::Table::ScanAhead pass(t);
    for (t.goTop(&err); !err && !t.eof(); t.skip(1, &err)) {
        for (int i = 0; i < n; ++i) {
            if (csv) {
                const size_t anfang = rumpf.size();
                schreiber.text(i, rumpf);
                csvFeldWieEsStehtBytes(rumpf, anfang);
                rumpf += ';';
            } else {
                rumpf += namen[size_t(i)];
                schreiber.text(i, rumpf);
                rumpf += "\r\n";
            }
        }
        if (!csv)
            rumpf += sterne;
        rumpf += "\r\n";
        ++lauf.anzahl;
    }
    if (err) {
        lauf.ende = AbfrageLauf::Ende::Laufzeitfehler;
        lauf.meldung = QString::fromStdString(err.message);
        return lauf;
    }
    lauf.ergebnis = QString::number(lauf.anzahl) +
                    QStringLiteral(" übereinstimmende Merkmale gefunden.") + kCrLf;
    if (csv)
        rumpf += toAnsi(lauf.ergebnis).toStdString();
    if (!rumpf.empty() && !WRITE_STREAM(context, owner, QByteArray::fromStdString(rumpf), datei)) {
        // Nothing half-written is offered as a result.
        QFile::remove(datei);
        lauf.ende = AbfrageLauf::Ende::Schreibfehler;
    }
    return lauf;
}

} // namespace edk::tools
