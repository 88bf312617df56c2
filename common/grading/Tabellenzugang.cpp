/*
 * Reads dates from field texts and cuts substrings by 1-based position; slice copies what
 * sliceView finds, so both share its bounds.
 */
#include "common/grading/Tabellenzugang.h"

namespace edk
{

QDate readDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() == 8 && t.at(2) != QLatin1Char('.'))
        return QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    return QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
}

QString slice(const QString& text, int pos, int len)
{
    return sliceView(text, pos, len).toString();
}

QStringView sliceView(QStringView text, int pos, int len)
{
    if (pos < 1 || pos > text.size() || len <= 0)
        return QStringView();
    // mid counts from 0 and stops at the text's end: "abcd" with pos 3, len 5 gives "cd".
    return text.mid(pos - 1, len);
}

} // namespace edk
