#include "common/grading/Zahl.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace edk
{

namespace
{

constexpr int kSignificant = 15;

// The powers of ten that are exact doubles.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value as 15 significant decimal digits: value = 0.d1d2...d15 * 10^exp10.
struct Digits {
    bool negative = false;
    std::string digits; // exactly kSignificant digits, first one non-zero (unless zero)
    int exp10 = 0;
    bool zero = true;
};

// A number printed by to_chars in scientific form: sign, mantissa digits and exponent.
struct Scientific {
    bool negative = false;
    char digits[24] = {};
    int count = 0;
    int exp = 0;
};

Scientific readScientific(const char* p, const char* end)
{
    Scientific s;
    if (p < end && *p == '-') {
        s.negative = true;
        ++p;
    }
    for (; p < end && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9' && s.count < 24)
            s.digits[s.count++] = *p;
    }
    if (p < end && *p == 'e') {
        ++p;
        if (p < end && *p == '+')
            ++p;
        std::from_chars(p, end, s.exp);
    }
    return s;
}

// The digits of `v` at 15 significant digits, correctly rounded, by printing it with exactly that
// precision (the slow, always exact way).
Digits toDigitsExact(double v)
{
    char buf[64];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, kSignificant - 1);
    const Scientific s = readScientific(buf, r.ptr);
    Digits d;
    d.negative = s.negative;
    d.digits.assign(s.digits, static_cast<size_t>(s.count));
    d.exp10 = s.exp + 1;
    d.zero = d.digits.find_first_not_of('0') == std::string::npos;
    return d;
}

// The same digits, mostly from the shortest text that reads back as `v` (several times cheaper
// than printing with a precision). When that text has at most 15 digits, it is the correctly
// rounded 15-digit form: `v` lies within half a unit in the last place of it, far less than half
// a step of the 15-digit grid. With 16 or 17 digits, the shortest text differs from `v` by less
// than 12 units of its 17th digit, so the digits beyond the 15th decide the rounding of `v`
// alike unless they lie near the half (39..61 in units of the 17th digit); then the exact way
// decides.
Digits toDigits(double v)
{
    Digits d;
    if (v == 0.0 || !std::isfinite(v)) {
        d.digits.assign(kSignificant, '0');
        return d;
    }
    if (std::fabs(v) < 1e-290) // near the subnormals the unit in the last place grows
        return toDigitsExact(v);
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    Scientific sc = readScientific(buf, r.ptr);
    d.negative = sc.negative;
    char* const mant = sc.digits;
    int k = sc.count;
    int e = sc.exp;
    if (k > kSignificant) {
        if (k > kSignificant + 2)
            return toDigitsExact(v);
        const int rest = (mant[kSignificant] - '0') * 10 +
                         (k > kSignificant + 1 ? mant[kSignificant + 1] - '0' : 0);
        if (rest > 38 && rest < 62)
            return toDigitsExact(v);
        k = kSignificant;
        if (rest >= 62) {
            int i = kSignificant - 1;
            while (i >= 0 && mant[i] == '9') {
                mant[i] = '0';
                --i;
            }
            if (i < 0) {
                mant[0] = '1';
                ++e;
            } else {
                ++mant[i];
            }
        }
    }
    d.digits.assign(mant, static_cast<size_t>(k));
    d.digits.resize(kSignificant, '0');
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
    // Up to 15 digits and a power of ten up to 22 are both exact doubles: one correctly rounded
    // multiplication or division gives the nearest double, as the text reading would.
    if (ds.size() <= static_cast<size_t>(kSignificant) && scale >= -22 && scale <= 22) {
        std::int64_t n = 0;
        for (const char c : ds)
            n = n * 10 + (c - '0');
        const double m = static_cast<double>(n);
        const double v = scale < 0 ? m / kPow10[-scale] : m * kPow10[scale];
        return negative ? -v : v;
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

// Commercial rounding of |value| to `decimals` places as a whole number of units of the last
// place, without the digit form, where that is safe: the scaled value stays below 1e9 (so the
// 15-digit reading of `value` moves it by less than 1e-5) and its fraction is not within 1e-4 of
// the half, where the reading could decide the direction. False: take the digit form.
bool quickUnits(double value, int decimals, std::int64_t& units)
{
    if (decimals < 0 || decimals > 9)
        return false;
    const double x = std::fabs(value) * kPow10[decimals];
    if (!(x < 1e9))
        return false;
    const double whole = std::floor(x);
    const double frac = x - whole;
    if (std::fabs(frac - 0.5) <= 1e-4)
        return false;
    units = static_cast<std::int64_t>(whole) + (frac > 0.5 ? 1 : 0);
    return true;
}

// True when `value` is the double of a decimal with at most five places below 1e4: then that
// decimal is its 15-digit form, and `units` holds it in hundred-thousandths.
bool fiveDecimals(double value, std::int64_t& units)
{
    return quickUnits(value, 5, units) &&
           static_cast<double>(units) / kPow10[5] == std::fabs(value);
}

} // namespace

double roundCommercial(double value, int decimals)
{
    if (!std::isfinite(value) || value == 0.0)
        return value == 0.0 ? 0.0 : value;
    std::int64_t units = 0;
    if (quickUnits(value, std::max(0, decimals), units)) {
        if (units == 0)
            return 0.0;
        // Both exact doubles: the quotient is the double nearest to the rounded decimal.
        const double r = static_cast<double>(units) / kPow10[std::max(0, decimals)];
        return value < 0 ? -r : r;
    }
    const Digits r = roundedDigits(value, std::max(0, decimals));
    return r.zero ? 0.0 : fromDigits(r.negative, r.digits, r.exp10 - kSignificant);
}

double readBack(const Number& n)
{
    if (n.decimals >= 0)
        return roundCommercial(n.value, n.decimals);
    if (n.value == 0.0 || !std::isfinite(n.value))
        return n.value == 0.0 ? 0.0 : n.value;
    std::int64_t units = 0;
    if (fiveDecimals(n.value, units))
        return n.value;
    const Digits d = toDigits(n.value);
    return d.zero ? 0.0 : fromDigits(d.negative, d.digits, d.exp10 - kSignificant);
}

double ceilWhole(double value)
{
    return std::ceil(roundCommercial(value, 10));
}

Number parseNumber(const QString& text)
{
    return parseNumber(QStringView(text));
}

Number parseNumber(QStringView text)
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
    int decimals = 0;
    bool seenSep = false;
    bool any = false;
    // The digits as a whole number, while it stays exact in a double; the digit text is only
    // needed (and then collected) when it does not.
    std::int64_t whole = 0;
    bool exact = true;
    const int first = i;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (exact) {
                whole = whole * 10 + (c.unicode() - '0');
                exact = whole <= (std::int64_t(1) << 53);
            }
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
    // A whole number and a power of ten that are both exact: one division is the nearest double.
    double v = 0;
    if (exact && decimals <= 22) {
        v = (negative ? -1.0 : 1.0) * (static_cast<double>(whole) / kPow10[decimals]);
    } else {
        std::string digits;
        for (int k = first; k < i; ++k)
            if (text[k] != QLatin1Char(',') && text[k] != QLatin1Char('.'))
                digits.push_back(static_cast<char>(text[k].unicode()));
        v = fromDigits(negative, digits, -decimals);
    }
    if (v == 0.0)
        v = 0.0; // no negative zero
    return Number(v, decimals);
}

std::string numberText(double value, int decimals)
{
    if (decimals < 0) {
        if (value == 0.0 || !std::isfinite(value))
            return std::string("0");
        std::int64_t units = 0;
        if (fiveDecimals(value, units)) {
            // The fixed text with five places, its trailing zeros (and a bare comma) cut.
            std::string s = numberText(value, 5);
            while (s.back() == '0')
                s.pop_back();
            if (s.back() == ',')
                s.pop_back();
            return s;
        }
        const Digits d = toDigits(value);
        // decimals needed: digits after the point at 15 significant digits, zeros trimmed
        int last = kSignificant - 1;
        while (last >= 0 && d.digits[static_cast<size_t>(last)] == '0')
            --last;
        return fixedText(d, std::max(0, last + 1 - d.exp10));
    }
    std::int64_t units = 0;
    if (std::isfinite(value) && quickUnits(value, decimals, units)) {
        // The text of the whole units with the separator put in: what the digit form writes.
        char buf[40];
        char* end = std::to_chars(buf, buf + sizeof buf, units).ptr;
        const int len = static_cast<int>(end - buf);
        std::string s;
        if (value < 0 && units != 0)
            s.push_back('-');
        if (len > decimals)
            s.append(buf, static_cast<size_t>(len - decimals));
        else
            s.push_back('0');
        if (decimals > 0) {
            s.push_back(',');
            if (len < decimals)
                s.append(static_cast<size_t>(decimals - len), '0');
            s.append(buf + std::max(0, len - decimals),
                     static_cast<size_t>(std::min(len, decimals)));
        }
        return s;
    }
    // Text straight from the rounded digits: the same digits the rounded double would show.
    const Digits d =
        (!std::isfinite(value) || value == 0.0) ? Digits{} : roundedDigits(value, decimals);
    return fixedText(d, decimals);
}

QString formatFixed(double value, int decimals, int width)
{
    const std::string s = numberText(value, std::max(0, decimals));
    QString out = QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    if (width > out.size())
        out = QString(width - out.size(), QLatin1Char(' ')) + out;
    return out;
}

QString formatPlain(double value)
{
    const std::string s = numberText(value, -1);
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

QString formatNumber(const Number& n)
{
    return n.decimals >= 0 ? formatFixed(n.value, n.decimals) : formatPlain(n.value);
}

} // namespace edk
