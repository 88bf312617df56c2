#include "common/foundation/CSV_Feld.h"

namespace edk
{

namespace
{

// Rounds the written number to two decimals on its digits, so that no binary noise can move a
// half ("0,125" gives "0,13").
QString zweiStellen(const QString& vorzeichen, const QString& ganz, const QString& bruch)
{
    QString ziffern = ganz + bruch.left(2);
    if (bruch.at(2) >= QLatin1Char('5')) {
        int i = static_cast<int>(ziffern.size()) - 1;
        for (; i >= 0; --i) {
            if (ziffern[i] == QLatin1Char('9')) {
                ziffern[i] = QLatin1Char('0');
                continue;
            }
            ziffern[i] = QChar(ziffern[i].unicode() + 1);
            break;
        }
        if (i < 0)
            ziffern.prepend(QLatin1Char('1'));
    }
    const qsizetype vorKomma = ziffern.size() - 2;
    return vorzeichen + ziffern.left(vorKomma) + QLatin1Char(',') + ziffern.mid(vorKomma);
}

bool ziffer(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The field value; `runden`: a number keeps at most two decimals.
QString wert(const QString& value, bool runden)
{
    const QString v = value.trimmed();
    const bool formel = !v.isEmpty() && QStringLiteral("=+-@").contains(v.front());
    // Without a decimal comma the text stays as it is unless it opens like a formula.
    if (!formel && !v.contains(QLatin1Char(',')))
        return v;
    // A number: an optional sign, digits, and optionally a comma with more digits. Read by
    // hand: the export asks this of every cell of thousands of lines.
    qsizetype i =
        formel && (v.front() == QLatin1Char('-') || v.front() == QLatin1Char('+')) ? 1 : 0;
    const qsizetype ganz = i;
    while (i < v.size() && ziffer(v[i]))
        ++i;
    const qsizetype ganzEnde = i;
    qsizetype bruch = -1;
    if (i < v.size() && v[i] == QLatin1Char(',')) {
        bruch = ++i;
        while (i < v.size() && ziffer(v[i]))
            ++i;
    }
    if (ganzEnde > ganz && i == v.size())
        return runden && bruch >= 0 && v.size() - bruch > 2
                   ? zweiStellen(v.left(ganz), v.mid(ganz, ganzEnde - ganz), v.mid(bruch))
                   : v;
    if (formel)
        return QLatin1Char('\'') + v;
    return v;
}

} // namespace

QString csvWert(const QString& value)
{
    return wert(value, true);
}

QString csvWertWieEsSteht(const QString& value)
{
    return wert(value, false);
}

QString csvFeld(const QString& value)
{
    QString v = csvWert(value);
    if (!v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('"')) &&
        !v.contains(QLatin1Char('\r')) && !v.contains(QLatin1Char('\n')))
        return v;
    v.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

} // namespace edk
