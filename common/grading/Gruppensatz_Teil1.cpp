/*
 * Packs a Teil-1 group record in two steps, the head with entries, flags and weight, then the
 * results, and reads weight and results back. The fixed widths hold the layout together, as the
 * readers cut by position alone.
 */
#include "common/grading/Gruppensatz_Teil1.h"

#include "common/grading/Tabellenzugang.h"
#include "common/grading/Zahl.h"

namespace edk
{

QString feldbreite(const QString& text, int width)
{
    if (text.size() >= width)
        return text.left(width);
    return text + QString(width - text.size(), QLatin1Char(' '));
}

QString gewichtText(double weight)
{
    // The test uses the rounded value, since 99,96 would round to 100,0 and need five characters;
    // it is written as a whole number instead.
    if (roundCommercial(weight, 1) >= 100)
        return formatFixed(weight, 0, 4);
    return formatFixed(weight, 1, 4);
}

QString gruppensatzKopfTeil1(const std::array<QString, 21>& entries, bool held1, bool held2,
                             const QString& weight)
{
    QString out;
    out.reserve(71);
    // A blank entry stays blank rather than becoming 0, so that a missing entry and zero points
    // remain distinct.
    for (const QString& e : entries)
        out += e.trimmed().isEmpty() ? QStringLiteral("   ") : formatFixed(toDouble(e), 0, 3);
    out += held1 ? QLatin1Char('T') : QLatin1Char('F');
    out += held2 ? QLatin1Char('T') : QLatin1Char('F');
    out += QLatin1Char(' ') + gewichtText(toDouble(weight)) + QLatin1Char(' ');
    return out;
}

QString gruppensatzTeil1(const QString& head71, const QString& points, const QString& maximum,
                         const QString& grade)
{
    QString out = feldbreite(head71, 71);
    out += formatFixed(toDouble(points), 4, 8) + QLatin1Char(' ');
    out += formatFixed(toDouble(maximum), 4, 8) + QLatin1Char(' ');
    out += feldbreite(grade.trimmed(), 1);
    return feldbreite(out, 100);
}

GruppensatzWerte gruppensatzWerte(const QString& record)
{
    GruppensatzWerte w;
    w.gewicht = toDouble(slice(record, 67, 4));
    w.punkte = toDouble(slice(record, 72, 8));
    w.maximum = toDouble(slice(record, 81, 8));
    w.note = slice(record, 90, 1).trimmed();
    return w;
}

} // namespace edk
