#include "common/grading/Erfassungsregeln.h"

#include "common/grading/Gruppensatz.h"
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

bool prueferwertZulaessig(const QString& text)
{
    // The capture's fields take up to three digits; the 100-point limit is wertZulaessig's.
    static const QRegularExpression form(QStringLiteral("^ *([0-9]{0,3}) *$"));
    const QRegularExpressionMatch m = form.match(text);
    return m.hasMatch() && (m.captured(1).isEmpty() || wertZulaessig(m.captured(1), 100));
}

const QStringList& gruppenfelder(bool teil2)
{
    static const QStringList t1 = {QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3"),
                                   QStringLiteral("G4"), QStringLiteral("G5")};
    static const QStringList t2 = {QStringLiteral("G1_G"), QStringLiteral("G2_G"),
                                   QStringLiteral("G3_G"), QStringLiteral("G4_G")};
    return teil2 ? t2 : t1;
}

QStringList unzulaessigePrueferwerte(const QString& feld, const QString& gruppensatz)
{
    QStringList out;
    if (feld.compare(QLatin1String("G4_G"), Qt::CaseInsensitive) == 0 &&
        gruppensatz.startsWith(QLatin1Char('F')))
        return out;
    const Gruppenpunkte p = LIESDATEN(gruppensatz);
    for (size_t i = 0; i < p.punkte.size(); ++i)
        if (!prueferwertZulaessig(p.punkte[i]))
            out << QStringLiteral("Feld ") + feld + QStringLiteral(" Prüferwert ") +
                       QString::number(i + 1) + QStringLiteral(" Wert >") + p.punkte[i].trimmed() +
                       QLatin1Char('<');
    return out;
}

QString zeitraumText(const QString& period)
{
    return (period.endsWith(QLatin1String("SO")) ? QStringLiteral("SOMMER ")
                                                 : QStringLiteral("WINTER ")) +
           period.left(4);
}

} // namespace edk
