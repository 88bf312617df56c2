#include "common/grading/Zahl.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace edk
{

namespace
{

constexpr int kSignificant = 15;

// The value as 15 significant decimal digits: value = 0.d1d2...d15 * 10^exp10.
struct Digits {
    bool negative = false;
    std::string digits; // exactly kSignificant digits, first one non-zero (unless zero)
    int exp10 = 0;
    bool zero = true;
};

Digits toDigits(double v)
{
    Digits d;
    if (v == 0.0 || !std::isfinite(v)) {
        d.digits.assign(kSignificant, '0');
        return d;
    }
    // to_chars with a precision gives exactly the digits printf("%.14e") gives (correctly
    // rounded), without the locale and format parsing of printf; it runs for every rounded and
    // printed value, so it has to be cheap.
    char buf[64];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, kSignificant - 1);
    const char* p = buf;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; p < r.ptr && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            d.digits.push_back(*p);
    }
    int e = 0;
    if (p < r.ptr && *p == 'e') {
        ++p;
        if (p < r.ptr && *p == '+')
            ++p;
        std::from_chars(p, r.ptr, e);
    }
    d.exp10 = e + 1;
    d.zero = d.digits.find_first_not_of('0') == std::string::npos;
    return d;
}

// Builds the double nearest to sign * digits * 10^scale (from_chars rounds exactly as strtod).
double fromDigits(bool negative, const std::string& digits, int scale)
{
    char buf[96];
    char* p = buf;
    char* const end = buf + sizeof buf;
    if (negative)
        *p++ = '-';
    const std::string_view ds = digits.empty() ? std::string_view("0") : std::string_view(digits);
    if (ds.size() + 16 > sizeof buf) {
        std::string s(negative ? 1 : 0, '-');
        s.append(ds).append(1, 'e').append(std::to_string(scale));
        return std::strtod(s.c_str(), nullptr);
    }
    p = std::copy(ds.begin(), ds.end(), p);
    *p++ = 'e';
    p = std::to_chars(p, end, scale).ptr;
    double v = 0;
    const auto r = std::from_chars(buf, p, v);
    if (r.ec != std::errc())
        return std::strtod(std::string(buf, p).c_str(), nullptr); // out of range: strtod's inf/0
    return v;
}

// Fixed-point text of the digit form with exactly `decimals` places (digits already rounded so
// that nothing beyond those places is non-zero).
std::string fixedText(const Digits& d, int decimals)
{
    // Integer part and fraction from the digits and exponent.
    std::string intPart;
    std::string frac;
    const int n = static_cast<int>(d.digits.size());
    for (int i = 0; i < d.exp10; ++i)
        intPart.push_back(i < n ? d.digits[i] : '0');
    for (int i = 0; i < decimals; ++i) {
        const int idx = d.exp10 + i;
        frac.push_back(idx >= 0 && idx < n ? d.digits[idx] : '0');
    }
    // strip leading zeros of the integer part
    const auto nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? std::string("0") : intPart.substr(nz);
    bool allZero = intPart == "0" && frac.find_first_not_of('0') == std::string::npos;
    std::string out;
    if (d.negative && !allZero)
        out.push_back('-');
    out += intPart;
    if (decimals > 0) {
        out.push_back(',');
        out += frac;
    }
    return out;
}

// `value` (finite, not zero) rounded commercially to `decimals` places (>= 0), as its digits:
// the digits a double of the rounded value shows at 15 significant digits, because a decimal of
// at most 15 significant digits comes back unchanged from the nearest double.
Digits roundedDigits(double value, int decimals)
{
    const Digits d = toDigits(value);
    // Number of leading digits that stay: those down to 10^-decimals.
    const int keep = d.exp10 + decimals;
    if (keep >= kSignificant)
        return d;
    if (keep < 0)
        return Digits{};
    std::string kept = d.digits.substr(0, static_cast<size_t>(keep));
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    if (up) {
        // add one to the kept digits
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<size_t>(i)] == '9') {
            kept[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[static_cast<size_t>(i)];
    }
    if (kept.empty() || kept.find_first_not_of('0') == std::string::npos)
        return Digits{};
    Digits r;
    r.negative = d.negative;
    r.zero = false;
    r.exp10 = static_cast<int>(kept.size()) - decimals;
    kept.resize(kSignificant, '0');
    r.digits = std::move(kept);
    return r;
}

} // namespace

double roundCommercial(double value, int decimals)
{
    if (!std::isfinite(value) || value == 0.0)
        return value == 0.0 ? 0.0 : value;
    const Digits r = roundedDigits(value, std::max(0, decimals));
    return r.zero ? 0.0 : fromDigits(r.negative, r.digits, r.exp10 - kSignificant);
}

double ceilWhole(double value)
{
    return std::ceil(roundCommercial(value, 10));
}

Number parseNumber(const QString& text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
        while (i < n && text[i] == QLatin1Char(' '))
            ++i;
    }
    std::string digits;
    int decimals = 0;
    bool seenSep = false;
    bool any = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.push_back(static_cast<char>(c.unicode()));
            any = true;
            if (seenSep)
                ++decimals;
        } else if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && !seenSep) {
            seenSep = true;
        } else {
            break;
        }
    }
    if (!any)
        return Number(0.0, 0);
    double v = fromDigits(negative, digits, -decimals);
    if (v == 0.0)
        v = 0.0; // no negative zero
    return Number(v, decimals);
}

QString formatFixed(double value, int decimals, int width)
{
    if (decimals < 0)
        decimals = 0;
    // Text straight from the rounded digits: the same digits the rounded double would show.
    const Digits d =
        (!std::isfinite(value) || value == 0.0) ? Digits{} : roundedDigits(value, decimals);
    std::string s = fixedText(d, decimals);
    QString out = QString::fromStdString(s);
    if (width > out.size())
        out = QString(width - out.size(), QLatin1Char(' ')) + out;
    return out;
}

QString formatPlain(double value)
{
    if (value == 0.0 || !std::isfinite(value))
        return QStringLiteral("0");
    const Digits d = toDigits(value);
    // decimals needed: digits after the point at 15 significant digits, zeros trimmed
    int last = kSignificant - 1;
    while (last >= 0 && d.digits[static_cast<size_t>(last)] == '0')
        --last;
    const int decimals = std::max(0, last + 1 - d.exp10);
    return QString::fromStdString(fixedText(d, decimals));
}

QString formatNumber(const Number& n)
{
    return n.decimals >= 0 ? formatFixed(n.value, n.decimals) : formatPlain(n.value);
}

} // namespace edk
