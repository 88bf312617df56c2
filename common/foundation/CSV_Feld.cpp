#include "common/foundation/CSV_Feld.h"

#include <QRegularExpression>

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

// The field value; `runden`: a number keeps at most two decimals.
QString wert(const QString& value, bool runden)
{
    const QString v = value.trimmed();
    // Without a decimal comma the text stays as it is unless it opens like a formula.
    if (!v.contains(QLatin1Char(',')) &&
        (v.isEmpty() || !QStringLiteral("=+-@").contains(v.front())))
        return v;
    static const QRegularExpression zahl(QStringLiteral("^([-+]?)(\\d+)(?:,(\\d*))?$"));
    const QRegularExpressionMatch m = zahl.match(v);
    if (m.hasMatch())
        return runden && m.captured(3).size() > 2
                   ? zweiStellen(m.captured(1), m.captured(2), m.captured(3))
                   : v;
    if (!v.isEmpty() && QStringLiteral("=+-@").contains(v.front()))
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
