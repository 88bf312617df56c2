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

bool prueferwertZulaessig(QStringView text)
{
    // A plain scan, since an import checks 21 entries of nine fields on every row: blanks, up to
    // three digits 0-9 (the capture's fields take no more) of at most 100, blanks. As a pattern
    // anchored with "$", a single line feed may end the text.
    qsizetype ende = text.size();
    if (ende > 0 && text[ende - 1] == QLatin1Char('\n'))
        --ende;
    qsizetype i = 0;
    while (i < ende && text[i] == QLatin1Char(' '))
        ++i;
    int wert = 0;
    for (int ziffern = 0;
         ziffern < 3 && i < ende && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
         ++ziffern, ++i)
        wert = wert * 10 + (text[i].unicode() - '0');
    while (i < ende && text[i] == QLatin1Char(' '))
        ++i;
    return i == ende && wert <= 100;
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
    // The entries as LIESDATEN cuts them (trailing blanks removed), looked at in place: an import
    // asks this for nine fields of every row, and a text is made only for an entry refused.
    for (int i = 1; i <= 21; ++i) {
        QStringView e = gruppenEintrag(gruppensatz, i);
        while (e.endsWith(QLatin1Char(' ')))
            e.chop(1);
        if (!prueferwertZulaessig(e))
            out << QStringLiteral("Feld ") + feld + QStringLiteral(" Prüferwert ") +
                       QString::number(i) + QStringLiteral(" Wert >") + e.trimmed().toString() +
                       QLatin1Char('<');
    }
    return out;
}

QString zeitraumText(const QString& period)
{
    return (period.endsWith(QLatin1String("SO")) ? QStringLiteral("SOMMER ")
                                                 : QStringLiteral("WINTER ")) +
           period.left(4);
}

} // namespace edk
