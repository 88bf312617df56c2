/*
 * Turns the points and grades of one candidate into eleven values and tests six pass rules on
 * them. The values come either from the four areas of a running attempt or from the results stored
 * in a record; both ways fill the same 1-based set, which entscheide judges without reading any
 * record. ERGEBNIS words that decision for the user, while gespeichertBestanden asks for the
 * verdict alone and ERGEBNISOKIMPORT writes it to the table. The functions share no state, so the
 * values must be filled before the decision is called. A blank credit and a stored zero differ
 * throughout: blank means no result yet.
 */
#include "common/grading/Ergebnis.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Noten.h"
#include "common/grading/Teil1Ergebnis.h"
#include "common/grading/Zahl.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

namespace edk
{

namespace
{

using edk::kCrLf;

} // namespace

// Example: areas with 120, 40, 40 and 30 points sum to 230, a third of which is 76.667; for an
// exempt candidate with the same sum, 76.667 / 0.9 gives 85.186. The third is rounded before the
// division, so swapping the two steps can change the last decimal.
Ergebniswerte ergebniswerteDesVersuchs(const std::array<Bereichswert, 4>& bereiche, double teil1,
                                       bool wisoBefreit)
{
    Ergebniswerte w;
    double summe = 0, maximum = 0;
    for (int a = 1; a <= 4; ++a) {
        const Bereichswert& b = bereiche[static_cast<size_t>(a - 1)];
        const double punkte = roundCommercial(b.punkte, 3);
        // Tested after rounding: 0.0004 points become 0, and the area then keeps the zeros w
        // started with for grade, points and maximum.
        if (punkte <= 0)
            continue;
        w(a) = b.note;
        w(4 + a) = punkte;
        summe += punkte;
        maximum += b.maximum;
    }
    // Without Kundenauftrag points, values 9 and 11 stay 0 although the points of areas 2 to 4
    // remain in 6 to 8. Rule 5 then meets a maximum of 0 and fails along with rule 1.
    if (w(5) > 0) {
        w(9) = roundCommercial(roundCommercial(summe / 3, 3) / (wisoBefreit ? 0.9 : 1.0), 3);
        w(11) = roundCommercial(maximum, 3);
    }
    w(10) = roundCommercial(teil1, 3);
    return w;
}

// No rule returns early, so the text collects every reason. A grade of 0 (none) passes rules 2 to
// 4, which only look for values above 4 or equal to 6.
Entscheidung entscheide(const Ergebniswerte& w, double K, bool wisoBefreit, bool displayNull)
{
    auto n3 = [&](double x) { return NULLTRIM(rounded(x, 3), displayNull); };
    Entscheidung d;
    QString& t = d.begruendung;
    // Rules count from 1, the array from 0. Marking a rule twice is harmless, which rule 4 relies
    // on, as up to three areas can break it.
    auto fail = [&](int rule) { d.verletzt[static_cast<size_t>(rule - 1)] = true; };

    if (w(5) == 0) {
        fail(1);
        t += QStringLiteral("In der Gruppe Kundenauftrag der Gesellenprüfung-Teil 2 sind noch "
                            "keine Punkte erfasst.") +
             kCrLf +
             QStringLiteral("Eine Berechnung des Gesamtergebnisses ist daher nicht möglich.") +
             kCrLf + kCrLf;
    }
    if (w(1) > 4) {
        fail(2);
        // The weight shapes only the text; the rule has already failed. Example: weight 50 gives a
        // maximum of 150, so 60 points are reported as 40 %. The test also keeps a weight of 0 out
        // of the division.
        if (K > 0) {
            t += QStringLiteral("Die Note in der Gruppe Kundenauftrag der Gesellenprüfung-Teil 2 "
                                "muss 4=AUSREICHEND= 50% der max. erreichbaren Punkte sein.") +
                 kCrLf + QStringLiteral("Es wurden ") + n3(w(5)) + QStringLiteral(" Punkte = ") +
                 n3(w(5) * 100 / (3 * K)) + QStringLiteral(" % von ") +
                 NULLTRIM(rounded(3 * K, 1), displayNull) + QStringLiteral(" Punkten erreicht.") +
                 kCrLf + kCrLf;
        } else {
            t += QStringLiteral("Wichtung Kundenauftrag fehlt") + kCrLf + kCrLf;
        }
    }
    // Each comparison yields 0 or 1, so the sum is the number of areas graded 5 or 6. One such
    // area is tolerated here, though a 6 still fails rule 4 below.
    const int insufficient = (w(2) > 4) + (w(3) > 4) + (w(4) > 4);
    if (insufficient >= 2) {
        fail(3);
        t += QStringLiteral("In den Prüfungsbereichen 2 bis 4 der Gesellenprüfung-Teil 2 müssen "
                            "mindestens 2 AUSREICHENDE Noten erreicht werden.");
        // The order must match values 2 to 4, since entry i names the area of grade w(2 + i).
        static const char* areas[] = {"SYSTEMENTWURF", "FUNKTIONS- UND SYSTEMANALYSE", "WISO"};
        for (int i = 0; i < 3; ++i) {
            if (w(2 + i) > 4)
                t += kCrLf + QStringLiteral("Note ") + formatPlain(std::trunc(w(2 + i))) +
                     QStringLiteral(" wurde in ") + QString::fromLatin1(areas[i]) +
                     QStringLiteral(" erreicht.");
        }
        t += kCrLf + kCrLf;
    }
    if (w(2) == 6) {
        fail(4);
        t += QStringLiteral("In den Prüfungsbereichen 2 bis 4 der Gesellenprüfung-Teil 2 darf "
                            "keine Note 6=UNGENÜGEND erreicht werden.") +
             kCrLf + QStringLiteral("Note 6 wurde in SYSTEMENTWURF erreicht.") + kCrLf + kCrLf;
    }
    if (w(3) == 6) {
        fail(4);
        t += QStringLiteral("In den Prüfungsbereichen 2 bis 4 der Gesellenprüfung Teil 2 darf "
                            "keine Note 6=UNGENÜGEND erreicht werden.") +
             kCrLf + QStringLiteral("Note 6 wurde in FUNKTIONS- UND SYSTEMANALYSE erreicht.") +
             kCrLf + kCrLf;
    }
    if (w(4) == 6) {
        fail(4);
        t += QStringLiteral("In den Prüfungsbereichen 2 bis 4 der Gesellenprüfung Teil 2 darf "
                            "keine Note 6=UNGENÜGEND erreicht werden.") +
             kCrLf + QStringLiteral("Note 6 wurde in WISO erreicht.") + kCrLf + kCrLf;
    }
    // Summed again from the area points, because value 9 is already divided by 3 and, when exempt,
    // by 0.9. The points are thus compared with their maximum on the same scale.
    const double S = roundCommercial(w(5) + w(6) + w(7) + (wisoBefreit ? 0.0 : w(8)), 2);
    const double M = roundCommercial(w(11), 2);
    // Has to come before the percentage, which divides by M.
    if (M == 0) {
        fail(5);
        // Rounding to ten decimals removes floating-point noise at the limit without lifting a
        // real shortfall: 150 of 300 is 50 and passes, 149.99 of 300 is 49.9966... and fails.
        t += QStringLiteral("Die Summe der Maximal-Punkte der Prüfungsbereiche 1 bis 4 der "
                            "Gesellenprüfung-Teil 2 ist ") +
             formatFixed(M, 2) + kCrLf;
    } else if (roundCommercial(S / M * 100, 10) < 50) {
        fail(5);
        t += QStringLiteral("Die Summe der Prüfungsbereiche 1 bis 4 der Gesellenprüfung-Teil 2 "
                            "muss 50 % der max. Punkte erreichen.") +
             kCrLf + QStringLiteral("Es wurden ") + n3(S) + QStringLiteral(" Punkte = ") +
             n3(S / M * 100) + QStringLiteral(" % von ") + n3(M) +
             QStringLiteral(" Punkten erreicht.") + kCrLf + kCrLf;
    }
    // The sum is kept unrounded and only the comparison rounds it: 49.9996 counts as 50 and
    // passes, 49.9994 becomes 49.999 and fails.
    d.summe = w(9) + w(10);
    if (roundCommercial(d.summe, 3) < 50) {
        fail(6);
        t += QStringLiteral("Die Summe der Bewertung von GP1 und GP2 muss mindestens 50 von 100 "
                            "Punkte erreichen.") +
             kCrLf +
             QStringLiteral("Der Wert 50 entspricht der unteren Grenze von Note 4=AUSREICHEND") +
             kCrLf + QStringLiteral("Es wurden nur T2=") + n3(w(9)) + QStringLiteral(" T1=") +
             n3(w(10)) + QStringLiteral(" = ") + n3(d.summe) + QStringLiteral(" Punkte erreicht.") +
             kCrLf + kCrLf;
    }
    // Indexes 0 to 4 are rules 1 to 5. Rule 6 joins afterwards, so Teil 2 can be passed while the
    // examination is not.
    for (int i = 0; i < 5; ++i)
        d.teil2Bestanden = d.teil2Bestanden && !d.verletzt[static_cast<size_t>(i)];
    d.bestanden = d.teil2Bestanden && !d.verletzt[5];
    return d;
}

ErgebnisAntwort ERGEBNIS(edk::RunContext& context, QWidget* owner, const Ergebniswerte& w,
                         const ErgebnisOptionen& o)
{
    const Entscheidung d = entscheide(w, o.wichtungKundenauftrag, o.wisoBefreit, o.displayNull);
    ErgebnisAntwort a;
    a.bestanden = d.bestanden;
    if (d.bestanden) {
        if (o.quiet) {
            a.text = QStringLiteral("Die Prüfung ist bestanden !");
            return a;
        }
        // NOTE is given three times the total, the scale on which the area points are kept: a
        // total of 80 is graded as 240.
        a.text = QStringLiteral("Die Prüfung ist bestanden !") + kCrLf +
                 QStringLiteral("Als Summe der Bewertung von GP1 und GP2 wurden ") +
                 NULLTRIM(rounded(d.summe, 3), o.displayNull) +
                 QStringLiteral(" von 100 Punkten erreicht.") + kCrLf +
                 QStringLiteral("Das entspricht einer Gesamtnote von  ") + NOTE(3 * d.summe);
        // Reachable because Teil 1 has no minimum of its own: a Teil-2 credit of 50 or more meets
        // rule 6 alone.
        if (w(10) == 0)
            a.text +=
                kCrLf +
                QStringLiteral("Obwohl in GP1 keine Punkte erfasst sind, ist die Punktezahl aus "
                               "GP2 ausreichend für das Bestehen der Prüfung.") +
                kCrLf +
                QStringLiteral("Der Prüfling muss aber an Teil 1 teilgenommen haben (wenn auch "
                               "ohne Punkte).");
        context.ui().information(owner, QStringLiteral("Prüfungsergebnis"), a.text);
        return a;
    }
    if (o.quiet) {
        a.text = QStringLiteral("Die Prüfung ist nicht bestanden ! Begründung:") + kCrLf + kCrLf +
                 d.begruendung;
        return a;
    }
    a.text = d.begruendung;
    // This hint belongs to the shown verdict only; the quiet text above has returned without it.
    if (w(10) == 0)
        a.text += kCrLf + QStringLiteral("In GP1 sind keine Punkte erfasst, bitte überprüfen.");
    // The heading "Begründung:" is put in front for the box alone, so the caller gets the reasons
    // without it.
    context.ui().information(owner, QStringLiteral("Prüfung nicht bestanden, weil..."),
                             QStringLiteral("Begründung:") + kCrLf + kCrLf + a.text);
    return a;
}

// Takes the stored figures as they are, with neither the rounding nor the Kundenauftrag condition
// of ergebniswerteDesVersuchs.
Ergebniswerte gespeicherteErgebniswerte(const Satz& candidate)
{
    const GespeicherteWichtungen g = HOLEGESPEICHERTEWICHTUNGEN(candidate, true);
    Ergebniswerte w;
    for (int a = 1; a <= 4; ++a) {
        w(a) = g(a, 3);
        w(4 + a) = g(a, 1);
    }
    w(9) = g(6, 5);
    w(10) = g(6, 4);
    // Slot (6, 2) covers areas 2 to 4 together, so an exempt candidate's WiSo maximum has to be
    // taken out again. entscheide leaves out the WiSo points in the same case, which keeps both
    // sides of the percentage matched.
    w(11) = g(1, 2) + g(6, 2) - (wisoBefreit(candidate) ? g(4, 2) : 0.0);
    return w;
}

GespeicherteSumme gespeicherteSumme(const Satz& candidate)
{
    GespeicherteSumme s;
    s.teil1 = anrechnungTeil1(candidate);
    s.teil2 = toDouble(candidate.text(QStringLiteral("PP_G")));
    s.summe = s.teil2 + s.teil1;
    // The sum is filled even when this is false, so a caller has to look at the flag before using
    // it.
    s.entschieden = teil1Ergebnis(candidate);
    return s;
}

bool teil1Ergebnis(const Satz& candidate)
{
    return teil1Ergebnis(candidate.text(QStringLiteral("PP")));
}

// Tests presence, not value: "0" is a result of Teil 1, a text of blanks is none.
bool teil1Ergebnis(const QString& ppText)
{
    return !ppText.trimmed().isEmpty();
}

QList<int> teil1GruppenOhnePunkte(const Satz& candidate)
{
    QList<int> ohne;
    for (int g = 1; g <= 5; ++g) {
        const Gruppenpunktwerte p = LIESWERTE(candidate.text(gruppenFeld(g, false)));
        double summe = 0;
        // Negative entries count as 0, so they can't cancel out real points of the same group.
        for (int i = 1; i <= 21; ++i)
            summe += std::max(p.wert(i), 0.0);
        if (!(summe > 0))
            ohne << g;
    }
    // When all five groups lack points the list is empty, just as when none does: only a partly
    // filled Teil 1 is reported.
    return ohne.size() == 5 ? QList<int>{} : ohne;
}

// Groups 2 and 4 give "In der GP1 haben die Gruppen 2, 4 keine Punkte."; an empty list gives an
// empty text.
QString teil1GruppenOhnePunkteText(const Satz& candidate)
{
    QStringList ohne;
    for (int g : teil1GruppenOhnePunkte(candidate))
        ohne << QString::number(g);
    if (ohne.isEmpty())
        return {};
    return ohne.size() == 1
               ? QStringLiteral("In der GP1 hat die Gruppe ") + ohne.front() +
                     QStringLiteral(" keine Punkte.")
               : QStringLiteral("In der GP1 haben die Gruppen ") + ohne.join(QStringLiteral(", ")) +
                     QStringLiteral(" keine Punkte.");
}

QString ohneTeil1KeinGesamtergebnis()
{
    return QStringLiteral("Ohne Ergebnis aus Teil 1 wird kein Gesamtergebnis gebildet.");
}

// Teil 1 or Teil 2 without a result decides nothing either: the verdict is "not passed".
bool gespeichertBestanden(const Satz& candidate)
{
    // Kept as text because the blank test below needs it; as a number, blank and zero could not be
    // told apart. The tests come before the rules since those see only numbers: a blank PP with 60
    // in PP_G could otherwise reach the 50 points of rule 6.
    const QString ppG = candidate.text(QStringLiteral("PP_G"));
    const double pp = toDouble(candidate.text(QStringLiteral("PP")));
    const double ppg = toDouble(ppG);
    if (pp + ppg <= 0 || !teil1Ergebnis(candidate) || ppG.trimmed().isEmpty())
        return false;
    // The Kundenauftrag weight and the display form only shape the reason texts, not the verdict.
    return entscheide(gespeicherteErgebniswerte(candidate), 0, wisoBefreit(candidate), false)
        .bestanden;
}

bool ERGEBNISOKIMPORT(edk::RunContext& context, QWidget* /*owner*/, Tabelle* candidates, int recno,
                      double /*K*/)
{
    // Moves the table to the record; the reads and the write below act on that position, and it is
    // not restored afterwards.
    if (!candidates || !candidates->goTo(recno))
        return false;
    if (toDouble(slice(candidates->text(QStringLiteral("WH")), 1, 1)) <= 0)
        return false;
    context.ui().tone(500, 100);
    const bool ok = gespeichertBestanden(static_cast<const Satz&>(*candidates));
    // The return value reports the write, not the verdict: a failed candidate whose "F" was stored
    // gives true.
    return candidates->write(QStringLiteral("OK"), ok ? QStringLiteral("T") : QStringLiteral("F"));
}

} // namespace edk
