/*
 * Turns points into grades, grades into German words, and numbers into short display text. The
 * text overloads parse their argument and hand it to the numeric ones, so a rule changed there
 * holds for both. NOTE and WARN keep the same limits in two separate tables, the second already
 * multiplied by 3, so they must change together. NullTrimTexte fills itself through NULLTRIM and
 * is the one part that carries state between calls.
 */
#include "common/grading/Noten.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <bit>

namespace edk
{

QString NOTE(double points, double factor, double maximum)
{
    double v = roundCommercial(points, 2);
    if (maximum > 0) {
        factor = 1;
        // Rounded again because the division brings new decimals: 33.5 of 50 gives 67.00 and so
        // grade "3".
        v = roundCommercial(v / maximum * 100.0, 2);
    }
    if (v == 0.0)
        return QStringLiteral(" ");
    static const double limits[] = {30, 50, 67, 81, 92};
    static const char* grades[] = {"6", "5", "4", "3", "2"};
    // The limits ascend, so the first one above v decides and a value on a limit gets the better
    // grade: at factor 3, 150 is not below 150 but below 201, hence "4".
    for (int i = 0; i < 5; ++i) {
        if (v < roundCommercial(limits[i] * factor, 2))
            return QString::fromLatin1(grades[i]);
    }
    return QStringLiteral("1");
}

QString NOTE(const QString& points, double factor, double maximum)
{
    return NOTE(toDouble(points), factor, maximum);
}

QString NOTETEXT(int grade)
{
    switch (grade) {
    case 1:
        return QStringLiteral("sehr gut");
    case 2:
        return QStringLiteral("gut");
    case 3:
        return QStringLiteral("befriedigend");
    case 4:
        return QStringLiteral("ausreichend");
    case 5:
        return QStringLiteral("mangelhaft");
    case 6:
        return QStringLiteral("ungenügend");
    default:
        return QStringLiteral("X");
    }
}

QString NOTETEXT(const QString& grade)
{
    const Number n = parseNumber(grade);
    // The cast alone would cut 2,5 to 2 and name it "gut".
    if (n.value != static_cast<int>(n.value))
        return QStringLiteral("X");
    return NOTETEXT(static_cast<int>(n.value));
}

QString WARN(const QString& total)
{
    const double v = toDouble(total);
    static const double tops[] = {90, 150, 201, 243, 276};
    double missing = 0;
    for (double top : tops) {
        // Both ends are open: 147.2 lacks 2.8 and gives "3", while 145 and 150 give "0".
        if (v > top - 5 && v < top) {
            missing = top - v;
            break;
        }
    }
    return formatPlain(ceilWhole(missing));
}

QString NULLTRIM(const Number& value, bool displayNull, int decimals, bool point)
{
    if (decimals < 0)
        decimals = 0;
    // The number text (no blanks) with its zeros beyond `decimals` places cut off.
    std::string t = numberText(value.value, decimals > 0 ? decimals : value.decimals);
    const size_t sep = t.find(',');
    if (sep != std::string::npos) {
        // With decimals 0, "2,50" becomes "2,5" and "3,00" becomes "3,", whose bare separator is
        // dropped next.
        while (t.size() - sep - 1 > static_cast<size_t>(decimals) && t.back() == '0')
            t.pop_back();
        if (decimals == 0 && t.size() == sep + 1)
            t.pop_back();
        else if (point)
            t[sep] = '.';
    }
    // The text is a plain decimal number: it stands for zero when it has no digit but 0.
    const bool null =
        std::none_of(t.cbegin(), t.cend(), [](char c) { return c >= '1' && c <= '9'; });
    if (null)
        return displayNull ? QStringLiteral("0") : QString();
    return QString::fromLatin1(t.data(), static_cast<qsizetype>(t.size()));
}

QString NULLTRIM(const QString& value, bool displayNull, int decimals, bool point)
{
    if (value == QLatin1String(" "))
        return value;
    return NULLTRIM(parseNumber(value), displayNull, decimals, point);
}

void NullTrimTexte::reset(bool displayNull)
{
    // The setting is not part of the key, so texts written under the old one must go.
    displayNull_ = displayNull;
    texte_.clear();
}

std::size_t NullTrimTexte::KeyHash::operator()(const Key& k) const noexcept
{
    return std::hash<std::uint64_t>()(k.bits ^ (std::uint64_t(std::uint32_t(k.carried)) << 48) ^
                                      (std::uint64_t(std::uint32_t(k.decimals)) << 56));
}

const QString& NullTrimTexte::operator()(const Number& value, int decimals)
{
    // The carried decimals belong to the key because NULLTRIM writes with them when decimals is 0.
    const Key key{std::bit_cast<std::uint64_t>(value.value), value.decimals, decimals};
    const auto it = texte_.find(key);
    if (it != texte_.end())
        return it->second;
    // Clearing destroys the stored texts, so a caller must not hold a returned reference across
    // later calls.
    if (texte_.size() >= 4096)
        texte_.clear();
    return texte_.emplace(key, NULLTRIM(value, displayNull_, decimals)).first->second;
}

QString ARRAY2STRING(const QVariantList& values)
{
    QString out;
    for (const QVariant& v : values) {
        // Logical values and numbers need their own cases, since QVariant's toString would give
        // "true" and a decimal point.
        switch (v.typeId()) {
        case QMetaType::Bool:
            out += v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            out += formatPlain(v.toDouble());
            break;
        case QMetaType::QDate:
            out += v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
            break;
        case QMetaType::QDateTime:
            out += v.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
            break;
        default:
            out += v.toString();
            break;
        }
        out += QLatin1Char(' ');
    }
    return out;
}

} // namespace edk
