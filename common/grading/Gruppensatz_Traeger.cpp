/*
 * Replaces the tail of the carrier field from 66 on, fills blank digits of the count field, and
 * reads both back by position.
 */
#include "common/grading/Gruppensatz_Traeger.h"

#include "common/grading/Gruppensatz_Teil1.h"
#include "common/grading/Tabellenzugang.h"
#include "common/grading/Zahl.h"

namespace edk
{

QString g5gSchwanz(const QString& stored, double wichtungT1, double credit, int decimals,
                   const QString& grade)
{
    // Padding before the cut guarantees 65 characters, so the weight starts at 66 even for an
    // empty field.
    QString out = feldbreite(stored, 100).left(65);
    out += formatFixed(wichtungT1, 0, 3);
    out += formatFixed(credit, decimals, 7);
    out += feldbreite(grade.trimmed(), 1);
    return feldbreite(out, 100);
}

G5gWerte g5gLesen(const QString& field)
{
    G5gWerte w;
    w.wichtungT1 = toDouble(slice(field, 66, 3));
    w.anrechnung = toDouble(slice(field, 69, 7));
    w.note = slice(field, 76, 1).trimmed();
    return w;
}

bool g5gUebernommen(const QString& field, int area)
{
    return slice(field, area, 1) == QLatin1String("1");
}

QString anforderungsziffer(const QString& count)
{
    const QString t = count.trimmed();
    if (t.isEmpty())
        return QStringLiteral("0");
    return formatFixed(toDouble(t), 0).right(1);
}

QString anfordEinsetzen(const QString& stored, int pos, const QString& digit, bool* changed)
{
    QString out = feldbreite(stored, 9);
    // Only a blank position is filled: with 3 stored and 4 offered, the 3 stays and changed
    // becomes false.
    const bool blank = out.at(pos - 1) == QLatin1Char(' ');
    // An empty digit is widened to a blank first, as at(0) needs a character.
    if (blank)
        out[pos - 1] = feldbreite(digit, 1).at(0);
    if (changed)
        *changed = blank;
    return out;
}

QString anfordLesen(const QString& field, int pos)
{
    return slice(field, pos, 1).trimmed();
}

} // namespace edk
