// The grade scale of the examination and the small text functions that show numbers and grades.
//
// Points are graded as a percentage of their maximum. On the 300 scale (three examiners'
// percentages added, or three times a percentage) every limit is three times as high:
//   "1" sehr gut from 92, "2" gut from 81, "3" befriedigend from 67, "4" ausreichend from 50,
//   "5" mangelhaft from 30, "6" ungenügend below 30; " " is no grade (no points).
// A value is rounded to two decimals before it is compared, so 49.995 % is graded as 50 %.
// None of these functions keeps state (NullTrimTexte keeps the texts it wrote); the setting
// DisplayNull comes in as a parameter.
#pragma once

#include "common/grading/Zahl.h"

#include <QString>
#include <QVariantList>
#include <cstdint>
#include <unordered_map>

namespace edk
{

// Grade "1".."6" of `points`, or " " for 0. `factor` scales the limits (3: 300 scale,
// 1: percentages); with `maximum` > 0 the points are first turned into a percentage of it and
// the factor is ignored. Texts are read as numbers (an empty text is 0).
QString NOTE(double points, double factor = 3, double maximum = 0);
QString NOTE(const QString& points, double factor = 3, double maximum = 0);

// German name of a grade given as a whole number or a text holding one; anything else "X".
QString NOTETEXT(int grade);
QString NOTETEXT(const QString& grade);

// Points a total on the 300 scale lacks to the next grade limit when it lies within five points
// below one (open intervals 85..90, 145..150, 196..201, 238..243, 271..276), rounded up to a
// whole number; "0" otherwise.
QString WARN(const QString& total);

// Short display text of a number: written with exactly `decimals` places when `decimals` > 0,
// else with the decimals the value carries; trailing zeros beyond `decimals` and a trailing
// separator removed; "." instead of "," when `point`. A value that reads as zero becomes "0"
// with `displayNull` on and the empty text with it off. A text of one blank stays one blank.
QString NULLTRIM(const Number& value, bool displayNull, int decimals = 0, bool point = false);
QString NULLTRIM(const QString& value, bool displayNull, int decimals = 0, bool point = false);

// NULLTRIM of the numbers of a run that writes many of them (a list, an export): each distinct
// value is written once and its text handed out again, the same text NULLTRIM gives. Keeps at
// most a few thousand texts.
class NullTrimTexte
{
  public:
    explicit NullTrimTexte(bool displayNull = false) : displayNull_(displayNull) {}
    // Forgets every text; `displayNull` from now on.
    void reset(bool displayNull);
    const QString& operator()(const Number& value, int decimals = 0);

  private:
    struct Key {
        std::uint64_t bits;
        int carried, decimals;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept;
    };
    bool displayNull_;
    std::unordered_map<Key, QString, KeyHash> texte_;
};

// The texts of all elements, each followed by one blank: texts unchanged, numbers as plain number
// text (decimal comma), logical values "True"/"False", dates dd.mm.yyyy.
QString ARRAY2STRING(const QVariantList& values);

} // namespace edk
