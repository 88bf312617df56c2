// Decimal numbers of the grading: one number type and one rounding rule for the whole program.
//
// Points, weights and results are computed in doubles, but every value that is stored, compared
// at a limit or printed is first rounded to a count of decimals with commercial rounding (halves
// away from zero). Before rounding, a value is read at 15 significant digits, the precision of a
// double that survives a round trip through decimal text; that removes the binary noise of
// products such as 2.675 (stored as 2.67499999...) so that 2.675 rounds to 2.68, as xBase runtimes
// do. All rounding of the grading, the capture windows, lists and exports goes through
// roundCommercial().
//
// A Number carries the count of decimals it was read or rounded with, so that the display text
// (NULLTRIM) can write exactly those places. Texts use the decimal comma; reading also accepts a
// decimal point, because some stored texts and imports carry one.
#pragma once

#include <QString>
#include <string>

namespace edk
{

// Commercial rounding of `value` to `decimals` places (0..15), halves away from zero.
double roundCommercial(double value, int decimals);

// Commercial rounding up to a whole number for positive fractions (ceiling), as used for the
// points missing to the next grade limit.
double ceilWhole(double value);

// A value with the count of decimals it carries; decimals < 0 means "as many as it needs".
struct Number {
    double value = 0.0;
    int decimals = -1;

    Number() = default;
    Number(double v) : value(v) {}
    Number(double v, int d) : value(v), decimals(d) {}
};

// `value` rounded commercially to `decimals` places, carrying those places.
inline Number rounded(double value, int decimals)
{
    return Number(roundCommercial(value, decimals), decimals);
}

// Reads a number from a text: leading blanks, an optional sign, digits, one decimal separator
// ("," or ".") and digits; everything after that is ignored. A text that holds no number reads
// as 0. The result carries the count of decimals written in the text (0 when none).
Number parseNumber(const QString& text);
Number parseNumber(QStringView text);

// The double a Number's text (formatNumber) reads back as, without writing the text: the value
// rounded to the decimals it carries, or to 15 significant digits when it carries none.
double readBack(const Number& n);

// Shorthand for parseNumber(text).value.
inline double toDouble(const QString& text)
{
    return parseNumber(text).value;
}

// The value with exactly `decimals` places (rounded commercially), decimal comma, no thousands
// separator, right-aligned in `width` characters when the text is shorter (a longer text is
// never cut or starred).
QString formatFixed(double value, int decimals, int width = 0);

// The value with the decimals it needs at 15 significant digits, no exponent, trailing zeros
// and a trailing separator removed, decimal comma ("12,5", "12", "0,333333333333333").
QString formatPlain(double value);

// The text of formatFixed(value, decimals) without width, or of formatPlain(value) for
// decimals < 0, as plain ASCII (for callers that shape the text further before it becomes a
// QString).
std::string numberText(double value, int decimals);

// A Number written with the decimals it carries (formatFixed), or formatPlain when it carries
// none.
QString formatNumber(const Number& n);

// Zero test after reading a value the way it is written: true for 0 and -0.
inline bool isZero(double v)
{
    return v == 0.0;
}

// Division that gives 0 for a zero divisor, the rule of all grading quotients.
inline double divOrZero(double a, double b)
{
    return b == 0.0 ? 0.0 : a / b;
}

} // namespace edk
