#include "common/grading/Erfassungsregeln.h"

#include "common/grading/Zahl.h"

#include <QRegularExpression>

namespace edk
{

bool wertZulaessig(const QString& text, double grenze)
{
    static const QRegularExpression zahl(QStringLiteral("^\\s*\\d+([.,]\\d*)?\\s*$"));
    if (!zahl.match(text).hasMatch())
        return false;
    const double v = toDouble(text);
    return v >= 0 && v <= grenze;
}

QString zeitraumText(const QString& period)
{
    return (period.endsWith(QLatin1String("SO")) ? QStringLiteral("SOMMER ")
                                                 : QStringLiteral("WINTER ")) +
           period.left(4);
}

} // namespace edk
