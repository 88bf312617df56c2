#include "common/foundation/Namensfolge.h"

namespace edk
{

QString namensfolge(const QString& name)
{
    const QString upper = name.trimmed().toUpper(); // "ß" becomes "SS" here
    // The decomposed form splits "Ä" into "A" and a combining mark; dropping the marks leaves
    // the base letters, the first level of the order.
    const QString zerlegt = upper.normalized(QString::NormalizationForm_D);
    QString key;
    key.reserve(2 * upper.size() + 1);
    for (const QChar c : zerlegt)
        if (c.category() != QChar::Mark_NonSpacing)
            key += c;
    // Second level: the upper-case text itself, behind a separator that sorts before every
    // character, so that a longer name never gets between a name and its tie-break.
    key += QChar(0);
    key += upper;
    key += QChar(0);
    key += name.trimmed();
    return key;
}

bool namensfolgeVor(const QString& a, const QString& b)
{
    return namensfolge(a) < namensfolge(b);
}

} // namespace edk
