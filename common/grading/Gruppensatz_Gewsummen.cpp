/*
 * Builds and reads the seven-character slots of weighted sums within a fixed-width field; three
 * captions make one slot group, which replaces the characters at its position.
 */
#include "common/grading/Gruppensatz_Gewsummen.h"

#include "common/grading/Gruppensatz_Teil1.h"
#include "common/grading/Tabellenzugang.h"
#include "common/grading/Zahl.h"

namespace edk
{

QString gewsummeText(const QString& caption)
{
    // Zero is stored blank whether the window shows it as "0,00" or hides it.
    const double v = toDouble(caption);
    if (v == 0)
        return QString(7, QLatin1Char(' '));
    return formatFixed(v, 2, 7);
}

QString gewsummenSlot(const QStringList& captions)
{
    QString out;
    for (const QString& c : captions)
        out += gewsummeText(c);
    return out;
}

QString gewsummenEinsetzen(const QString& stored, int pos, const QString& slot)
{
    QString out = feldbreite(stored, 105);
    // Padding first makes the target position exist even in an empty field, so the slot lands in
    // place.
    out.replace(pos - 1, slot.size(), slot);
    return feldbreite(out, 105);
}

double gewsummeLesen(const QString& field, int pos, int i)
{
    return toDouble(slice(field, pos + 7 * (i - 1), 7));
}

} // namespace edk
