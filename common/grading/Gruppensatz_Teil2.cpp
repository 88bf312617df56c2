/*
 * Packs an area record of Teil 2 in two steps, head and results, with the weight written twice,
 * and reads back the second copy.
 */
#include "common/grading/Gruppensatz_Teil2.h"

#include "common/grading/Gruppensatz_Teil1.h"
#include "common/grading/Tabellenzugang.h"
#include "common/grading/Zahl.h"

namespace edk
{

QString gruppensatzKopfTeil2(const std::array<QString, 18>& entries, bool held,
                             const QString& weight, bool wisoExempt)
{
    // Entries, flag and weight are dropped here; the leading F is what gruppeBefreit looks for.
    if (wisoExempt)
        return QStringLiteral("F") + QString(70, QLatin1Char(' '));
    QString out;
    out.reserve(71);
    for (const QString& e : entries)
        out += e.trimmed().isEmpty() ? QStringLiteral("   ") : formatFixed(toDouble(e), 0, 3);
    // These blanks stand where Teil 1 has entries 19 to 21, so the flag falls on 64 and LIESDATEN
    // can read both parts.
    out += QString(9, QLatin1Char(' '));
    out += held ? QLatin1Char('T') : QLatin1Char('F');
    out += QStringLiteral("  ") + gewichtText(toDouble(weight)) + QLatin1Char(' ');
    return out;
}

QString gruppensatzTeil2(const QString& head71, double points, double maximum, const QString& grade,
                         const QString& weight)
{
    QString out = feldbreite(head71, 71);
    out += formatFixed(points, 4, 8) + QLatin1Char(' ');
    out += formatFixed(maximum, 4, 8) + QLatin1Char(' ');
    out += feldbreite(grade.trimmed(), 1) + QLatin1Char(' ');
    out += gewichtText(toDouble(weight));
    return feldbreite(out, 100);
}

double gruppensatzTeil2Gewichtstext(const QString& record)
{
    return toDouble(slice(record, 92, 4));
}

} // namespace edk
