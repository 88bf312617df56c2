/*
 * Checks a typed weighting before it is stored and turns it into pairs of record field and value.
 * The window first runs the checks and, if they give no box, takes the values for saving. The
 * input is reached only through the callback, so nothing here knows the controls. What ties the
 * functions together is the numbering: 1 to 75 are sub-areas with three fields each, 78 to 87
 * alternate group title and group weight, and a few single numbers follow. The arithmetic on these
 * numbers recurs in several functions and must be changed in all of them together.
 */
#include "examdesk/groups/Wichtung_Eingabe.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/grading/Wichtung.h"
#include "common/grading/Zahl.h"

#include <QStringList>

namespace edk::groups
{

namespace
{

// The group weights GW1..GW5 (part 1) or GW1..GW4 (part 2).
QStringList gruppenWichtungen(bool teil2, const FeldText& feld)
{
    // Group weights lie on the odd numbers from 79: group 1 is 79, group 4 is 85 and group 5 is
    // 87. Part 2 stops at 85.
    QStringList weights;
    for (int g = 1; g <= (teil2 ? 4 : 5); ++g)
        weights << feld(77 + 2 * g);
    return weights;
}

// The total of the group weights; an empty answer when it is 100 %.
std::vector<Eingabefehler> summePruefen(bool teil2, const FeldText& feld)
{
    const QString titel = QStringLiteral("Fehler: Gruppen sind ungleich 100%");
    const QString text = QStringLiteral("Die Gewichtungs-Werte aller Gruppen sind ");
    if (!teil2) {
        QString sum;
        if (summeGleich100(gruppenWichtungen(false, feld), &sum))
            return {};
        return {{titel, text + sum + QStringLiteral(" %")}};
    }
    // Part 2 includes the part weight of field 100 in its total. A false answer is shown as a part
    // weight of 0 %, and the sum is then not looked at.
    double sum = 0;
    if (!teil2Summe(gruppenWichtungen(true, feld), feld(100), sum))
        return {{QStringLiteral("Fehler: Wichtung des Prüfungsteils"),
                 QStringLiteral("Die Wichtung des Prüfungsteils ist 0 %.") + kCrLf +
                     QStringLiteral("Die Daten wurden nicht gespeichert !")}};
    // The comparison is exact and has no tolerance of its own, so any rounding has to be done
    // before the sum arrives here.
    if (sum != 100.0)
        return {{titel, text + formatPlain(sum) + QStringLiteral(" %")}};
    return {};
}

} // namespace

std::optional<QRegularExpression> gewichtsEingabe(int n)
{
    // Of the three fields of a sub-area the last is the weight, hence 3, 6, 9 up to 75. The lower
    // bound matters because 0 is divisible by 3 as well.
    const bool teilgewicht = n >= 1 && n <= 75 && n % 3 == 0;
    const bool gruppengewicht = n >= 79 && n <= 87 && n % 2 == 1;
    // The pattern must accept unfinished typing, so an empty text or a lone comma passes here;
    // gewichtsBefund refuses the lone comma later.
    if (teilgewicht || gruppengewicht)
        return QRegularExpression(QStringLiteral("[0-9]*([.,][0-9]*)?"));
    if (n == 76 || n == 77 || n == 90 || n == 100)
        return QRegularExpression(QStringLiteral("[0-9]*"));
    return std::nullopt;
}

QString gewichtsBefund(int n, const QString& wert)
{
    const std::optional<QRegularExpression> eingabe = gewichtsEingabe(n);
    // An empty weight is no fault at this point. Blanks are not removed here, so " 5" would be
    // refused; wichtungPruefen trims before it asks.
    if (!eingabe || wert.isEmpty())
        return {};
    // A number as the sums read it: digits with one decimal separator (a value typed into one
    // of the digits-only fields before they were, or set by the program, counts as well).
    static const QRegularExpression zahl(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+([.,][0-9]*)?|[.,][0-9]+")));
    // The whole text has to match: "12,5", "12," and ",5" are numbers, while ",", "1,2,3" and
    // "12a" are not.
    if (zahl.match(wert).hasMatch())
        return {};
    return QStringLiteral("keine Zahl >") + wert + QLatin1Char('<');
}

std::vector<Eingabefehler> wichtungPruefen(bool teil2, const FeldText& feld)
{
    // A weight that is no number would count as 0 in every sum below.
    for (int n = 1; n <= 100; ++n)
        if (const QString why = gewichtsBefund(n, feld(n).trimmed()); !why.isEmpty())
            return {{QStringLiteral("Fehler: Wichtung ist keine Zahl"),
                     QStringLiteral("Das Feld ") + wichtungFeld(n) + QStringLiteral(" enthält ") +
                         why + QLatin1Char('.') + kCrLf +
                         QStringLiteral("Die Daten wurden nicht gespeichert !")}};
    if (std::vector<Eingabefehler> summe = summePruefen(teil2, feld); !summe.empty())
        return summe;

    // Every group whose sub-areas do not add up to 100 is named.
    std::vector<Eingabefehler> out;
    // Part 2 has four groups, so the fields of group 5 are not added up for it.
    for (int g = 1; g <= (teil2 ? 4 : 5); ++g) {
        QStringList weights;
        // The weight of sub-area k in group g is field 15 * (g - 1) + 3 * k: the first one of
        // group 2 is 18, its last one 30.
        for (int k = 1; k <= 5; ++k)
            weights << feld(15 * (g - 1) + 3 * k);
        QString sum;
        // In part 2 the Fachgespräch weight of field 90 belongs to group 1 and has to be part of
        // its 100 %.
        if (!gruppeGleich100(weights, g == 1 && teil2 ? feld(90) : QString(), &sum)) {
            const QString digit = QString::number(g);
            out.push_back(
                {QStringLiteral("Fehler: Gruppe ") + digit + QStringLiteral(" ist ungleich 100%"),
                 QStringLiteral("Die Gewichtungs-Werte in Gruppe ") + digit +
                     (g == 1 ? QStringLiteral(" (inkl. Fachgespräch)") : QString()) +
                     QStringLiteral(" sind ") + sum + QStringLiteral(" %")});
        }
    }
    // The range of the Fachgespräch weight is looked at only once all groups add up.
    if (!out.empty())
        return out;
    // The capture and the result list refuse a Fachgespräch weight outside their range.
    if (teil2 && !fachgespraechImBereich(toDouble(feld(90))))
        out.push_back({QStringLiteral("Fehler: Wichtung Fachgespräch"),
                       QStringLiteral("Die Wichtung für das Fachgespräch ") + feld(90).trimmed() +
                           QStringLiteral(" ist nicht im Bereich ") + fachgespraechBereich() +
                           QStringLiteral(".") + kCrLf +
                           QStringLiteral("Die Daten wurden nicht gespeichert !")});
    return out;
}

QString wichtungFeld(int n)
{
    if (n >= 1 && n <= 75) {
        // Five groups of five sub-areas, three fields each: UG entry, designation, weight.
        const int g = (n - 1) / 15 + 1, k = (n - 1) % 15 / 3 + 1;
        // Field 18 as an example: g = 17 / 15 + 1 = 2, k = 2 / 3 + 1 = 1, and 17 % 3 = 2 picks the
        // letter G, which gives "G21".
        return QStringLiteral("%1%2%3").arg(QStringLiteral("UBG").at((n - 1) % 3)).arg(g).arg(k);
    }
    // Whole-number division gives title and weight of a group the same digit: 78 and 79 both give
    // 1 (GT1, GW1), 86 and 87 both give 5.
    if (n >= 78 && n <= 87)
        return (n % 2 == 0 ? QStringLiteral("GT%1") : QStringLiteral("GW%1")).arg((n - 76) / 2);
    switch (n) {
    case 76:
        return QStringLiteral("SG1");
    case 77:
        return QStringLiteral("SG2");
    case 90:
        return QStringLiteral("FG2");
    case 100:
        return QStringLiteral("WIG");
    default:
        return {};
    }
}

std::vector<std::pair<QString, QString>> wichtungWerte(bool teil2, const FeldText& feld)
{
    std::vector<std::pair<QString, QString>> values;
    // A negative length, the default, takes the text whole.
    const auto wert = [&](int n, qsizetype laenge = -1) {
        values.emplace_back(wichtungFeld(n), laenge < 0 ? feld(n) : feld(n).left(laenge));
    };
    for (int g = 1; g <= (teil2 ? 4 : 5); ++g) {
        wert(76 + 2 * g, kTitelLaenge);
        wert(77 + 2 * g, 15);
        // Each sub-area gives three neighbouring fields: for g = 2 and k = 1 they are 16, 17 and
        // 18, stored as U21, B21 and G21.
        for (int k = 1; k <= 5; ++k)
            for (int n = 15 * (g - 1) + 3 * k - 2, i = 0; i < 3; ++i)
                wert(n + i);
    }
    // Each part hands over only the single weights it has, so the list for one part does not name
    // those of the other.
    if (teil2) {
        wert(90);
    } else {
        wert(76);
        wert(77);
    }
    wert(100);
    return values;
}

} // namespace edk::groups
