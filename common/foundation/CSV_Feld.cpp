#include "common/foundation/CSV_Feld.h"

#include <string_view>

namespace edk
{

namespace
{

// The rule looks only at ASCII characters (digits, sign, comma, formula characters, separator,
// quote, line ends), so it reads UTF-16 text and 8-bit text of a code page that keeps ASCII in
// place alike: one template for both.
template <class C> bool ziffer(C c)
{
    return c >= C('0') && c <= C('9');
}

template <class C> bool formelZeichen(C c)
{
    return c == C('=') || c == C('+') || c == C('-') || c == C('@');
}

// A value that would break the line: it must be quoted.
template <class C> bool bricht(std::basic_string_view<C> v)
{
    for (const C c : v)
        if (c == C(';') || c == C('"') || c == C('\r') || c == C('\n'))
            return true;
    return false;
}

// What a trimmed value is: a number (an optional sign, digits, and optionally a comma with more
// digits; `ganz`, `ganzEnde` and `bruch` say where its parts lie), a text that a spreadsheet
// would take for a formula, or any other text. Read by hand: the exports ask this of every cell
// of thousands of lines.
struct Befund {
    enum class Form { Text, Zahl, Formel };
    Form form = Form::Text;
    size_t ganz = 0, ganzEnde = 0, bruch = std::string_view::npos;
};

template <class C> Befund befund(std::basic_string_view<C> v)
{
    Befund b;
    const bool formel = !v.empty() && formelZeichen(v.front());
    // Without a decimal comma the text stays as it is unless it opens like a formula.
    if (!formel && v.find(C(',')) == std::basic_string_view<C>::npos)
        return b;
    size_t i = formel && (v.front() == C('-') || v.front() == C('+')) ? 1 : 0;
    b.ganz = i;
    while (i < v.size() && ziffer(v[i]))
        ++i;
    b.ganzEnde = i;
    if (i < v.size() && v[i] == C(',')) {
        b.bruch = ++i;
        while (i < v.size() && ziffer(v[i]))
            ++i;
    }
    if (b.ganzEnde > b.ganz && i == v.size())
        b.form = Befund::Form::Zahl;
    else if (formel)
        b.form = Befund::Form::Formel;
    return b;
}

std::u16string_view sicht(const QString& v)
{
    return {reinterpret_cast<const char16_t*>(v.utf16()), size_t(v.size())};
}

// Rounds the written number to two decimals on its digits, so that no binary noise can move a
// half ("0,125" gives "0,13").
QString zweiStellen(const QString& vorzeichen, const QString& ganz, const QString& bruch)
{
    QString ziffern = ganz + bruch.left(2);
    if (bruch.at(2) >= QLatin1Char('5')) {
        int i = static_cast<int>(ziffern.size()) - 1;
        for (; i >= 0; --i) {
            if (ziffern[i] == QLatin1Char('9')) {
                ziffern[i] = QLatin1Char('0');
                continue;
            }
            ziffern[i] = QChar(ziffern[i].unicode() + 1);
            break;
        }
        if (i < 0)
            ziffern.prepend(QLatin1Char('1'));
    }
    const qsizetype vorKomma = ziffern.size() - 2;
    return vorzeichen + ziffern.left(vorKomma) + QLatin1Char(',') + ziffern.mid(vorKomma);
}

// The field value; `runden`: a number keeps at most two decimals.
QString wert(const QString& value, bool runden)
{
    const QString v = value.trimmed();
    const Befund b = befund(sicht(v));
    switch (b.form) {
    case Befund::Form::Zahl:
        return runden && b.bruch != std::string_view::npos && size_t(v.size()) - b.bruch > 2
                   ? zweiStellen(v.left(qsizetype(b.ganz)),
                                 v.mid(qsizetype(b.ganz), qsizetype(b.ganzEnde - b.ganz)),
                                 v.mid(qsizetype(b.bruch)))
                   : v;
    case Befund::Form::Formel:
        return QLatin1Char('\'') + v;
    case Befund::Form::Text:
        break;
    }
    return v;
}

QString feld(QString v)
{
    if (!bricht(sicht(v)))
        return v;
    v.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

} // namespace

QString csvWert(const QString& value)
{
    return wert(value, true);
}

QString csvWertWieEsSteht(const QString& value)
{
    return wert(value, false);
}

QString csvFeld(const QString& value)
{
    return feld(csvWert(value));
}

QString csvFeldWieEsSteht(const QString& value)
{
    return feld(csvWertWieEsSteht(value));
}

void csvFeldWieEsStehtBytes(std::string& out, size_t anfang)
{
    const std::string_view v = std::string_view(out).substr(anfang);
    const bool formel = befund(v).form == Befund::Form::Formel;
    const bool quoten = bricht(v);
    if (!formel && !quoten)
        return;
    std::string f;
    f.reserve(v.size() + 4);
    if (quoten)
        f += '"';
    if (formel)
        f += '\'';
    for (const char c : v) {
        if (c == '"')
            f += '"';
        f += c;
    }
    if (quoten)
        f += '"';
    out.replace(anfang, std::string::npos, f);
}

} // namespace edk
