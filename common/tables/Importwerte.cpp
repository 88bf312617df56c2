#include "common/tables/Importwerte.h"

#include "common/foundation/Funktionen_Datum.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace tables
{

using edk::gezeigterWert;
using edk::jedesZeichen;
using edk::Zeichenart;
using edk::zeichenart;
using edk::zeichenCode;

namespace
{

qsizetype ohneEndblanks(const QString& t)
{
    qsizetype n = t.size();
    while (n > 0 && t[n - 1] == QLatin1Char(' '))
        --n;
    return n;
}

// The value without the blanks around it, for a finding: a line break or control character at
// either end stays in sight.
QString gezeigt(const QString& t)
{
    qsizetype a = 0;
    const qsizetype e = ohneEndblanks(t);
    while (a < e && t[a] == QLatin1Char(' '))
        ++a;
    return gezeigterWert(t.mid(a, e - a));
}

// The first character of `t` that a text of this kind may not hold: line breaks count in a
// one-line field, CR, LF and TAB are allowed in a memo field.
std::pair<Zeichenart, char32_t> ersterFehler(const QString& t, bool mehrzeilig)
{
    std::pair<Zeichenart, char32_t> out{Zeichenart::Text, 0};
    jedesZeichen(t, [&](char32_t u, qsizetype, qsizetype) {
        Zeichenart a = zeichenart(u);
        if (mehrzeilig && (u == '\r' || u == '\n' || u == '\t'))
            a = Zeichenart::Text;
        else if (mehrzeilig && a == Zeichenart::Umbruch)
            a = Zeichenart::Text; // the Unicode separators are line breaks of a memo as well
        if (a == Zeichenart::Text)
            return true;
        out = {a, u};
        return false;
    });
    return out;
}

// The finding of the first character of `wert` that a field of this kind cannot hold in a table of
// code page `codepage`; empty when there is none.
QString zeichenBefund(const QString& wert, bool mehrzeilig, sys::CodePage codepage)
{
    const auto klammer = [&] { return QStringLiteral(" >") + gezeigt(wert) + '<'; };
    switch (const auto [a, u] = ersterFehler(wert, mehrzeilig); a) {
    case Zeichenart::Umbruch:
        return QStringLiteral("Zeilenumbruch (Zeichen ") + zeichenCode(u) +
               QStringLiteral(") in einem einzeiligen Feld") + klammer();
    case Zeichenart::Steuer:
        return QStringLiteral("Steuerzeichen (Zeichen ") + zeichenCode(u) + ')' + klammer();
    case Zeichenart::Unlesbar:
        return QStringLiteral("Unlesbares Zeichen (kein Zeichen der Dateikodierung)") + klammer();
    case Zeichenart::Text:
        break;
    }
    QString ohnePlatz;
    jedesZeichen(wert, [&](char32_t u, qsizetype i, qsizetype laenge) {
        if (u >= 0x80 && sys::fromUnicode(u, codepage) == 0) {
            ohnePlatz = wert.mid(i, laenge);
            return false;
        }
        return true;
    });
    if (!ohnePlatz.isEmpty())
        return QStringLiteral("Zeichen >") + ohnePlatz +
               QStringLiteral("< nicht im Zeichensatz der Tabelle >") + gezeigt(wert) + '<';
    return {};
}

bool nurAscii(const QString& t)
{
    for (const QChar c : t)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// True when every character of `t` is printable ASCII: such a text holds no line break, no
// control character, no mark of an unreadable byte and nothing a code page has no place for.
bool druckbaresAscii(const QString& t)
{
    // Asked for every text field of every imported row, mostly of wide fields filled with
    // blanks: the characters are judged in blocks without a branch per character (which the
    // compiler turns into vector code), the block with a character outside ending the scan.
    const ushort* p = t.utf16();
    const qsizetype n = t.size();
    constexpr qsizetype kBlock = 32;
    for (qsizetype i = 0; i < n; i += kBlock) {
        const qsizetype e = std::min(n, i + kBlock);
        bool ausserhalb = false;
        for (qsizetype k = i; k < e; ++k)
            ausserhalb |= ushort(p[k] - 0x20) > 0x5E;
        if (ausserhalb)
            return false;
    }
    return true;
}

// "N(5,0)": the field's type, width and places, as a finding names a number field.
QString zahlFeld(const StructField& f)
{
    return QString(QLatin1Char(f.type)) + QLatin1Char('(') + QString::number(f.length) +
           QLatin1Char(',') + QString::number(f.decimals) + QLatin1Char(')');
}

QString nachkommaBefund(const QString& gezeigt, const StructField& f)
{
    return QStringLiteral("Wert >") + gezeigt +
           QStringLiteral("< hat mehr Nachkommastellen, als das Feld ") + zahlFeld(f) +
           QStringLiteral(" fasst");
}

// The width the number field's text of a value takes: sign, integer digits, point and places.
QString breitenBefund(const QString& gezeigt, qsizetype breite, const StructField& f)
{
    if (breite <= f.length)
        return {};
    return QStringLiteral("Wert >") + gezeigt + QStringLiteral("< braucht ") +
           QString::number(breite) + QStringLiteral(" Stellen, das Feld ") + zahlFeld(f) +
           QStringLiteral(" fasst ") + QString::number(f.length);
}

} // namespace

QString zahlBefund(const StructField& f, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    static const QRegularExpression zahl(QStringLiteral("^([-+]?)([0-9]*)(?:[.,]([0-9]+))?$"));
    const QRegularExpressionMatch m = zahl.match(t);
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
        return QStringLiteral("Wert >") + gezeigterWert(t) +
               QStringLiteral("< passt nicht in ein Feld vom Typ ") + QLatin1Char(f.type);
    const QString ganz = m.captured(2), nach = m.captured(3);
    // Places beyond the field's are lost unless they are zeros; three places in an integer field
    // are as likely a thousands separator as decimals.
    if ((f.decimals == 0 && nach.size() == 3) ||
        nach.mid(f.decimals).contains(QRegularExpression(QStringLiteral("[1-9]")))) {
        if (f.decimals == 0 && nach.size() == 3)
            return QStringLiteral("Wert >") + gezeigterWert(t) +
                   QStringLiteral("< ist keine ganze Zahl (ein Tausendertrennzeichen wird nicht "
                                  "gelesen), das Feld ") +
                   zahlFeld(f) + QStringLiteral(" fasst keine Nachkommastellen");
        return nachkommaBefund(gezeigterWert(t), f);
    }
    qsizetype vorn = 0; // leading zeros take no place
    while (vorn + 1 < ganz.size() && ganz[vorn] == QLatin1Char('0'))
        ++vorn;
    const bool negativ = m.captured(1) == QLatin1String("-") &&
                         (ganz + nach).contains(QRegularExpression(QStringLiteral("[1-9]")));
    const qsizetype breite = (negativ ? 1 : 0) + std::max<qsizetype>(ganz.size() - vorn, 1) +
                             (f.decimals > 0 ? f.decimals + 1 : 0);
    return breitenBefund(gezeigterWert(t), breite, f);
}

QString zahlBefund(const StructField& f, double wert)
{
    const QString gezeigt =
        QString::number(wert, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    if (!std::isfinite(wert))
        return QStringLiteral("Wert >") + gezeigt +
               QStringLiteral("< passt nicht in ein Feld vom Typ ") + QLatin1Char(f.type);
    const double skaliert = wert * std::pow(10.0, f.decimals);
    if (std::fabs(skaliert - std::round(skaliert)) > 1e-9 * std::max(1.0, std::fabs(skaliert)))
        return nachkommaBefund(gezeigt, f);
    return breitenBefund(gezeigt, QString::number(wert, 'f', f.decimals).size(), f);
}

bool pruefnummerForm(const QString& nummer)
{
    static const QRegularExpression form(QStringLiteral("^[A-Z]?[0-9]+$"));
    return form.match(nummer.trimmed()).hasMatch();
}

QString verweisBefund(const QString& verweis)
{
    return QStringLiteral("Verweis >") + gezeigterWert(verweis) +
           QStringLiteral("< der Datei nicht aufgelöst, der Text wird nicht gespeichert");
}

Importwerte::Importwerte(Structure felder, sys::CodePage codepage)
    : felder_(std::move(felder)), codepage_(codepage), heute_(edk::heute())
{
    // An import asks for a field by name for every value of every row: the names are found
    // through a table of their upper-case forms. For ASCII names that is the same as the
    // comparison without case; a table with another name keeps the comparison one by one.
    for (size_t i = 0; i < felder_.size() && nurAsciiNamen_; ++i) {
        nurAsciiNamen_ = nurAscii(felder_[i].name);
        if (const QString n = felder_[i].name.toUpper(); !stellen_.contains(n))
            stellen_.insert(n, int(i));
    }
    if (!nurAsciiNamen_)
        stellen_.clear();
}

const StructField* Importwerte::feld(const QString& name) const
{
    if (nurAsciiNamen_ && nurAscii(name)) {
        // Most callers ask with the name as the table spells it, in upper case.
        auto i = stellen_.constFind(name);
        if (i == stellen_.cend())
            i = stellen_.constFind(name.toUpper());
        return i == stellen_.cend() ? nullptr : &felder_[size_t(*i)];
    }
    for (const StructField& f : felder_)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QString Importwerte::befund(const QString& name, const QString& wert) const
{
    const StructField* f = feld(name);
    return f ? befund(*f, wert) : QString();
}

QString Importwerte::befund(const StructField& feld, const QString& wert) const
{
    const StructField* f = &feld;
    if (f->type == 'N' || f->type == 'F')
        return zahlBefund(*f, wert);
    if (f->type == 'D') {
        // A birth date with a two-digit year lies on or before today, as every reader reads it.
        const edk::ImportDatum d =
            edk::importDatum(wert, edk::istGeburtsdatumsfeld(f->name) ? heute_ : QDate());
        return d.lesbar ? datumBefund(*f, d.datum) : edk::datumBefund(QStringLiteral("Wert"), wert);
    }
    if (f->type != 'C' && f->type != 'M')
        return {};
    const bool mehrzeilig = f->type == 'M';
    // Printable ASCII, the common case, has none of the characters the check looks for.
    if (!druckbaresAscii(wert))
        if (QString b = zeichenBefund(wert, mehrzeilig, codepage_); !b.isEmpty())
            return b;
    if (!mehrzeilig && ohneEndblanks(wert) > f->length)
        return QStringLiteral("Wert mit ") + QString::number(ohneEndblanks(wert)) +
               QStringLiteral(" Zeichen, das Feld fasst ") + QString::number(f->length) +
               QStringLiteral(" >") + gezeigterWert(wert, f->length) + '<';
    const qsizetype n = f->name.size(); // asked for every value: the length decides first
    if (((n == 3 && f->name.compare(QLatin1String("PNR"), Qt::CaseInsensitive) == 0) ||
         (n == 5 && f->name.compare(QLatin1String("PNR_G"), Qt::CaseInsensitive) == 0)) &&
        !wert.trimmed().isEmpty() && !pruefnummerForm(wert))
        return QStringLiteral("Prüfnummer >") + gezeigt(wert) +
               QStringLiteral("< ist keine Nummer");
    return {};
}

QString Importwerte::datumBefund(const StructField& feld, const QDate& d) const
{
    if (feld.type != 'D' || d.isNull())
        return {};
    if (edk::istGeburtsdatumsfeld(feld.name))
        return edk::geburtsdatumBefund(d, heute_);
    // The earliest day of every reader (edk::importDatum): an earlier one is a misread value.
    if (d < edk::fruehesterTag())
        return edk::datumBefund(QStringLiteral("Wert"), edk::befundDatum(d));
    return {};
}

QStringList Importwerte::zeile(const std::vector<std::pair<QString, QString>>& werte) const
{
    QStringList out;
    for (const auto& [name, wert] : werte)
        if (const QString b = befund(name, wert); !b.isEmpty())
            out << feldBefund(feld(name)->name, b);
    return out;
}

QString feldBefund(const QString& feld, const QString& befund)
{
    return QStringLiteral("Feld ") + feld + QStringLiteral(": ") + befund;
}

QString ausgabeBefund(const QString& wert, bool mehrzeilig)
{
    const auto [a, u] = ersterFehler(wert, mehrzeilig);
    if (a != Zeichenart::Umbruch && a != Zeichenart::Steuer)
        return {};
    return (a == Zeichenart::Umbruch ? QStringLiteral("Zeilenumbruch (Zeichen ")
                                     : QStringLiteral("Steuerzeichen (Zeichen ")) +
           zeichenCode(u) + QStringLiteral(") im gespeicherten Wert >") + gezeigt(wert) + '<';
}

QString ausgabeBefunde(const std::vector<std::pair<QString, QString>>& werte)
{
    QStringList out;
    for (const auto& [feld, wert] : werte)
        if (const QString b = ausgabeBefund(wert); !b.isEmpty())
            out << feldBefund(feld, b);
    return out.join(QStringLiteral("; "));
}

} // namespace tables
