#include "common/grading/Wichtung.h"

#include "common/grading/Zahl.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace edk
{

namespace
{

// A decimal text as an exact count of units of 10^-scale.
struct Dezimal {
    long long units = 0;
    int scale = 0;
};

long long power10(int n)
{
    long long p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

Dezimal dezimal(const QString& text)
{
    const Number n = parseNumber(text);
    const int d = std::clamp(n.decimals < 0 ? 0 : n.decimals, 0, 6);
    return {std::llround(n.value * double(power10(d))), d};
}

long long scaled(const Dezimal& x, int scale)
{
    return x.units * power10(scale - x.scale);
}

// Sum of decimal texts, exact, with the scale of the most precise one.
Dezimal summe(const QStringList& texts)
{
    std::vector<Dezimal> v;
    int scale = 0;
    for (const QString& t : texts) {
        v.push_back(dezimal(t));
        scale = std::max(scale, v.back().scale);
    }
    Dezimal s{0, scale};
    for (const Dezimal& x : v)
        s.units += scaled(x, scale);
    return s;
}

double wert(const Dezimal& d)
{
    return double(d.units) / double(power10(d.scale));
}

// The run-wide number text of an exact decimal: only the decimals it needs.
QString dezimalText(const Dezimal& d)
{
    return formatPlain(roundCommercial(wert(d), d.scale));
}

} // namespace

UgBereich UGSTRINGKONVERT(const QString& textIn)
{
    QString t = textIn.trimmed();
    const int dot = t.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        t = t.mid(dot + 1);
    QString clean;
    for (const QChar c : t)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-'))
            clean += c;
    UgBereich r;
    r.text = clean;
    const int dash = clean.lastIndexOf(QLatin1Char('-'));
    if (dash < 0)
        return r;
    auto leading = [](const QString& s) {
        int v = 0;
        for (const QChar c : s) {
            if (!c.isDigit())
                break;
            v = v * 10 + c.digitValue();
            if (v > 100000)
                break;
        }
        return v;
    };
    r.from = leading(clean.left(dash));
    r.to = leading(clean.mid(dash + 1));
    r.count = r.to - r.from + 1;
    return r;
}

QStringList aufgabenWichtungen(int n, int decimals)
{
    QStringList out;
    if (n < 1)
        return out;
    if (100 % n == 0) {
        for (int i = 0; i < n; ++i)
            out << QString::number(100 / n);
        return out;
    }
    // Units of 10^-decimals: every task the rounded share, the last one what is left of 100.
    const int places = std::clamp(decimals, 0, 6);
    const long long whole = 100 * power10(places);
    long long share = std::llround(double(whole) / n);
    if (share * (n - 1) > whole)
        share = whole / n;
    auto text = [&](long long units) {
        return formatFixed(double(units) / double(power10(places)), places);
    };
    for (int i = 1; i < n; ++i)
        out << text(share);
    out << text(whole - share * (n - 1));
    return out;
}

bool summeGleich100(const QStringList& texts, QString* sumText)
{
    const Dezimal s = summe(texts);
    if (sumText)
        *sumText = dezimalText(s);
    return s.units == scaled({100, 0}, s.scale);
}

bool gruppeGleich100(const QStringList& teilWichtungen, const QString& fachgespraech,
                     QString* sumText)
{
    QStringList gewichte = teilWichtungen;
    if (!fachgespraech.isEmpty())
        gewichte << fachgespraech;
    return summeGleich100(gewichte, sumText);
}

double summeWert(const QStringList& texts)
{
    return wert(summe(texts));
}

bool teil2Summe(const QStringList& weights, const QString& teilWichtung, double& sum)
{
    const Dezimal part = dezimal(teilWichtung);
    if (part.units == 0)
        return false;
    // One unit for the whole set, whatever the width of a single text: the weights are either
    // shares of the whole examination (they add up to the part weight) or shares of the part
    // (they add up to 100). Compared exactly.
    const Dezimal plain = summe(weights);
    const int scale = std::max(plain.scale, part.scale);
    sum = scaled(plain, scale) == scaled(part, scale) ? 100.0 : wert(plain);
    return true;
}

} // namespace edk
