// An area kept from an earlier attempt (its stored results shown in place of its points) and the
// oral supplementary examination of areas 2-4 (whether it is offered, and the points it needs).
#include "examdesk/capture_gp2/Bereichsseite.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/grading/Gruppensatz_Gewsummen.h"
#include "common/grading/Noten.h"
#include "common/grading/Zahl.h"
#include "platform/ui/ui.h"

namespace edk::gp2
{

namespace
{
double r2(double v)
{
    return roundCommercial(v, 2);
}
QString nt2(const RunContext& context, double v)
{
    return NULLTRIM(Number(v), context.settings().DisplayNull, 2);
}
QString nt(const RunContext& context, double v)
{
    return NULLTRIM(Number(v), context.settings().DisplayNull);
}
QString txt(int n)
{
    return QStringLiteral("TXT%1").arg(n);
}
// A number in a message: rounded to two places, decimal comma, no trailing zeros.
QString zahl(double v)
{
    return formatPlain(r2(v));
}
} // namespace

// Empties and locks the page, so that a kept area neither shows nor recomputes another
// candidate's points.
void Bereichsseite::sperren()
{
    // From here on the box handler ignores clicks, SETMEP keeps the page locked, and the window
    // leaves it out of recomputation and the save's field checks.
    uebernommen_ = true;
    ain_ = Gruppenpunkte();
    aout_ = Seitenergebnis();
    for (int i = 1; i <= 18; ++i) {
        z_.setText(feld(i), QString());
        feldZustand(i, false);
    }
    z_.setHaken(QStringLiteral("CHK1"), false);
    z_.setAktiv(QStringLiteral("CHK1"), false);
    z_.setAktiv(QStringLiteral("CHK2"), false);
    z_.setSichtbar(QStringLiteral("PSHSINN"), false);
    z_.setText(txt(171), QString());
    for (int first : {141, 161, 401, 501})
        for (int i = first; i < first + 5; ++i)
            z_.setText(txt(i), QString());
    for (int i : {181, 201, 406, 407})
        z_.setText(txt(i), QString());
    lchange_ = false;
}

// Locks the page, then fills it from the stored record by one of two routes. If this area's slot
// in GGW_G holds anything, the totals are rebuilt from the three stored sums; if it is blank, only
// the stored area points are shown and the total is worked back from them.
void Bereichsseite::UPWHOLER(const Satz& record)
{
    sperren();
    const int a = nummer_;
    besitzer_.TABOK(true, a);
    besitzer_.SETTABIMAGE(a, 1);
    const QString ggw = record.text(QStringLiteral("GGW_G"));
    const QString area = record.text(QStringLiteral("G") + cgruppe_ + QStringLiteral("_G"));
    // One-based start of the area's 21 characters: 1 for area 1, then 43, 64 and 85. Area 1 has a
    // second block at 22, read below.
    const int pos = a == 1 ? 1 : 21 * a + 1;
    const double w = toDouble(z_.text(txt(150)));

    if (!ggw.mid(pos - 1, 21).trimmed().isEmpty()) {
        double s[3];
        double m[3];
        for (int i = 0; i < 3; ++i)
            s[i] = gewsummeLesen(ggw, pos, i + 1);
        const double sumS = s[0] + s[1] + s[2];
        double sumM = 0;
        if (a == 1) {
            // The same values as the live page: S_k + e_k x FG / 100.
            const double f = besitzer_.wichtung.WICHTUNG_FACHGESPRAECH;
            double sumE = 0;
            for (int i = 0; i < 3; ++i) {
                const double e = gewsummeLesen(ggw, 22, i + 1);
                m[i] = r2(s[i] + e * f / 100);
                sumE += e;
            }
            // Taken from the unrounded sums, not from the rounded m[i]: three values of 10.004
            // show as 10 each, but their total 30.012 shows as 30.01.
            sumM = r2(sumS + sumE * f / 100);
            if (!apr_.empty())
                z_.setText(txt(136),
                           NULLTRIM(zelltext(apr_, 6, 3), context_.settings().DisplayNull));
        } else {
            const bool held = area.mid(63, 1) == QLatin1String("T");
            for (int i = 0; i < 3; ++i) {
                // With an oral examination held, the written sum counts twice and the oral points
                // once: 40 and 70 give (80 + 70) / 3 = 50. The oral points are three characters
                // each, at 45, 48 and 51. Without one, the stored sum stands.
                m[i] = held ? r2((2 * s[i] + toDouble(area.mid(45 + 3 * i, 3))) / 3) : s[i];
                sumM += m[i];
            }
        }
        for (int i = 0; i < 3; ++i) {
            z_.setText(txt(401 + i), nt2(context_, s[i]));
            z_.setText(txt(501 + i), nt2(context_, m[i]));
        }
        z_.setText(txt(404), nt2(context_, sumS));
        z_.setText(txt(405), nt2(context_, sumS / 3));
        z_.setText(txt(504), nt2(context_, sumM));
        z_.setText(txt(505), nt2(context_, sumM / 3));
        if (a == 1) {
            // As the live page computes them from its S+M cells.
            z_.setText(txt(406),
                       nt(context_, roundCommercial(toDouble(z_.text(txt(505))) / 100 * w, 2)));
            // Three places here, two for the mean above: a total of 250.55 at weight 12.5 gives
            // 31.319. Both read cells 504 and 505 back, so those must be written first.
            z_.setText(txt(407),
                       nt(context_, roundCommercial(toDouble(z_.text(txt(504))) / 100 * w, 3)));
        } else {
            // The mean is derived from the rounded weighted total: 240 at weight 20 gives 48 in
            // cell 407 and 16 in 406.
            const double gewichtet = r2(sumM * w / 100);
            z_.setText(txt(407), nt(context_, gewichtet));
            z_.setText(txt(406), nt(context_, r2(gewichtet / 3)));
        }
        besitzer_.UPDATE(nt2(context_, sumM), nt2(context_, sumM / 3), a, w);
        return;
    }

    z_.setHaken(QStringLiteral("CHK2"), false);
    // An F at the start of the area text marks the exemption, for area 4 alone; the weight becomes
    // 0, which is why it is read again afterwards instead of using w.
    if (a == 4 && area.startsWith(QLatin1Char('F'))) {
        z_.setHaken(QStringLiteral("CHK2"), true);
        z_.setText(txt(150), QStringLiteral("0"));
    }
    const double gw = toDouble(z_.text(txt(150)));
    z_.setText(txt(407), area.mid(71, 8).trimmed());
    const double punkte = toDouble(z_.text(txt(407)));
    z_.setText(txt(406), nt(context_, r2(punkte / 3)));
    // Undoes the weighting: 48 points at weight 20 give 240, a mean of 80. With weight 0 there is
    // nothing to divide by and the total is 0.
    const double summe = punkte > 0 && gw > 0 ? r2(punkte * 100 / gw) : 0;
    besitzer_.UPDATE(nt2(context_, summe), nt2(context_, summe / 3), a, gw);
}

// Works out the points an oral examination must bring and whether it can still help, from the area
// grades, one character each for areas 2 to 4.
Bereichsseite::Grenze Bereichsseite::grenze() const
{
    Grenze g;
    const QString noten = besitzer_.NOTEN();
    const int k = nummer_ - 2;
    const QString eigene = noten.mid(k, 1);
    QString andere = noten;
    if (k >= 0 && k < andere.size())
        andere.remove(k, 1);
    const bool andere5 = andere.contains(QLatin1Char('5'));
    const bool andere6 = andere.contains(QLatin1Char('6'));
    // A 6 here with no 5 or 6 elsewhere only has to be raised to a 5, so the lower limit is
    // enough.
    if (eigene == QLatin1String("6") && !andere5 && !andere6)
        g.limit = 270;
    if (g.limit == 270 && !(andere > QLatin1String("44")))
        g.sinnlos = false;
    // One 5 elsewhere is accepted, as in 35; 55 or any 6 leaves the flag as it was.
    if (g.limit == 450 && andere.count(QLatin1Char('5')) <= 1 && !andere6)
        g.sinnlos = false;
    // The written total counts twice: 120 against a limit of 450 leaves 210 to reach. The result
    // is negative once the limit is already passed.
    g.noetig = g.limit - 2 * toDouble(z_.text(txt(404)));
    return g;
}

void Bereichsseite::SETMEP(bool moeglich, const QString& regulation, int tab)
{
    const QString chk1 = QStringLiteral("CHK1");
    if (uebernommen_) {
        // A kept area stays locked; its oral examination belongs to the earlier attempt.
        besitzer_.TABOK(false, tab);
        return;
    }
    if (moeglich) {
        z_.setAktiv(chk1, true);
        if (regulation == QLatin1String("VO2021")) {
            const Grenze g = grenze();
            const double s = toDouble(z_.text(txt(404)));
            const double m = toDouble(z_.text(txt(181)));
            z_.setSichtbar(QStringLiteral("PSHSINN"), 2 * s + m < g.limit);
            // 300 is the most three examiners can give at 100 each. The box is only locked, not
            // unticked, so the report at the end still passes on a tick already set.
            if (g.noetig > 300 || g.sinnlos)
                z_.setAktiv(chk1, false);
        }
    } else if (!ain_.gefuehrt1) {
        // Reached only with no extra row held; a row already ticked keeps its box and points when
        // the examination is no longer offered.
        z_.setHaken(chk1, false);
        z_.setAktiv(chk1, false);
        z_.setSichtbar(QStringLiteral("PSHSINN"), false);
    }
    besitzer_.TABOK(z_.haken(chk1), tab);
}

QString Bereichsseite::sinnText() const
{
    const Grenze g = grenze();
    const QString note = g.limit == 270 ? QStringLiteral("5") : QStringLiteral("4");
    const QString titel = titel_.toUpper();
    QString t = QStringLiteral("Die benötigte Punktezahl zum Erreichen der Note ") + note +
                QStringLiteral("\r\n") + QStringLiteral("in der mündl. Ergänzungsprüfung von ") +
                titel + QStringLiteral(" ist ") + zahl(g.noetig) + QStringLiteral(",\r\n") +
                QStringLiteral("das entspricht einem Prüferschnitt (3 Prüfer) von ") +
                zahl(g.noetig / 3) + QStringLiteral(" Punkten.\r\n") +
                QStringLiteral("Der aktuell erfasste Prüferschnitt (3 Prüfer) ist ") +
                zahl(toDouble(z_.text(txt(181))) / 3) + QStringLiteral(" Punkte.");
    // Out of reach, so the later hints on usefulness are left out.
    if (g.noetig > 300)
        return t + QStringLiteral("\r\n\r\nDieser Wert kann in dieser Anforderung nicht erreicht "
                                  "werden !");
    t += QStringLiteral("\r\n\r\nHinweis:\r\n");
    if (g.sinnlos)
        return t + QStringLiteral("Da noch in einer anderen Anforderung des Block2 eine Note über "
                                  "4 erreicht wurde, macht die mündliche Ergänzungsprüfung in "
                                  "dieser Anforderung keinen Sinn.");
    return t + QStringLiteral("Das Erreichen einer Note ") + note + QStringLiteral(" in ") + titel +
           QStringLiteral(" muss aber nicht zum Bestehen der Gesamt-Prüfung führen, da Sie nur "
                          "eine mündl. Ergänzungsprüfung durchführen können.\r\n") +
           QStringLiteral("Die Berechnung des gesamten Prüfungsergebnisses ist komplex.\r\n") +
           QStringLiteral("Das Resultat steht erst nach Eingabe der Punkte und nach erneutem "
                          "Rechenvorgang zur Verfügung.");
}

void Bereichsseite::PSHSINN() const
{
    context_.ui().information(
        nullptr, QStringLiteral("Hinweis zur notwendigen Punktezahl in ") + titel_.toUpper(),
        sinnText());
}

} // namespace edk::gp2
