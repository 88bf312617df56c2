// The weight arithmetic of the group definitions, free of any window: the task range of a UG
// text, equal task weights that add up to exactly 100, and exact sums of decimal weight texts.
// Decimal texts are read and written as the grading does (common/grading/Zahl.h): decimal comma
// on output, comma or point on input.
#pragma once

#include <QString>
#include <QStringList>

namespace edk
{

// The task range of a UG text: only the part after the last "." counts, and of it only the
// characters "1234567890-". count = to - from + 1 (0 without a "-"; may be 0 or negative).
struct UgBereich {
    QString text;
    int count = 0;
    int from = 0;
    int to = 0;
};
UgBereich UGSTRINGKONVERT(const QString& text);

// The weights of n tasks as texts: 100 / n, whole quotients without decimals, others with
// `decimals` places (0..6) and a decimal comma; the last task takes the remainder so that they
// add up to exactly 100 (n = 3: 33,33 33,33 33,34; with three places 33,333 33,333 33,334).
// Where the rounded share would leave less than nothing for the last task, the share is cut
// instead of rounded. Empty for n < 1.
QStringList aufgabenWichtungen(int n, int decimals = 2);

// Sum of decimal texts computed exactly (no binary rounding, up to six places); `sumText`
// receives it in the run-wide format (decimal comma, only the decimals it needs). True when the
// sum is exactly 100.
bool summeGleich100(const QStringList& texts, QString* sumText = nullptr);
// The sum rule of one group: its sub-area weights, for group 1 of Teil 2 together with the
// Fachgespräch weight `fachgespraech` (empty for every other group), add up to exactly 100.
bool gruppeGleich100(const QStringList& teilWichtungen, const QString& fachgespraech,
                     QString* sumText = nullptr);
// The exact sum of decimal texts as a number.
double summeWert(const QStringList& texts);

// The range the Fachgespräch weight of Teil 2 must lie in, both ends included: one range for
// the capture, the result list and every other reader; its text as the boxes name it.
inline constexpr double kFachgespraechMin = 20;
inline constexpr double kFachgespraechMax = 30;
inline bool fachgespraechImBereich(double gewicht)
{
    return gewicht >= kFachgespraechMin && gewicht <= kFachgespraechMax;
}
inline QString fachgespraechBereich()
{
    return QStringLiteral("20-30");
}

// The sum of the Teil-2 group weights in percent of the part. All weights are read in one unit:
// when their exact sum equals the part weight `teilWichtung` they are shares of the whole
// examination and the sum counts as 100; otherwise they are shares of the part and `sum` is their
// plain sum. False (and no sum) when the part weight is 0.
bool teil2Summe(const QStringList& weights, const QString& teilWichtung, double& sum);

} // namespace edk
