// The Teil-2 result panel: area rows, block sums, colours, the oral examination offer, the credit
// and the pass flag.
#include "examdesk/capture_gp2/Ergebnisfeld.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Noten.h"
#include "common/grading/Seite.h"
#include "common/grading/Teil1Ergebnis.h"
#include "common/grading/Zahl.h"
#include "examdesk/capture_gp2/Bereichsseite.h"
#include "platform/ui/ui.h"

namespace edk::gp2
{

namespace
{
QString nt(const RunContext& context, double v)
{
    return NULLTRIM(Number(v), context.settings().DisplayNull);
}
double r(double v, int d)
{
    return roundCommercial(v, d);
}
} // namespace

double Ergebnisfeld::wert(int n) const
{
    return toDouble(t(n));
}

void Ergebnisfeld::zuruecksetzen()
{
    tabok.fill(false);
    lok = false;
    cocc = QStringLiteral("000");
    muendlichBehalten = false;
    setzeTeil1Ergebnis(true);
}

void Ergebnisfeld::setzeTeil1Ergebnis(bool ergebnis)
{
    teil1Ergebnis = ergebnis;
    setze(71, ergebnis
                  ? QString()
                  : QStringLiteral("Teil 1 hat kein Ergebnis. ") + ohneTeil1KeinGesamtergebnis());
}

QString Ergebnisfeld::NOTEN() const
{
    return t(9) + t(10) + t(11);
}

Ergebniswerte ergebniswerte(const Steuerzustand& z)
{
    // An exempt WiSo area shows "x" in its points cell (see UPDATE).
    const bool lwiso = z.text(QStringLiteral("TXT17")) == QLatin1String("x");
    auto wert = [&](int n) { return toDouble(z.text(QStringLiteral("TXT%1").arg(n))); };
    std::array<Bereichswert, 4> b;
    for (int k = 0; k < 4; ++k)
        b[static_cast<size_t>(k)] = {wert(8 + k), wert(14 + k), wert(30 + k)};
    return ergebniswerteDesVersuchs(b, wert(27), lwiso);
}

ErgebnisOptionen ergebnisOptionen(const RunContext& context, const Teil2Wichtung& wichtung,
                                  bool lwiso, bool quiet)
{
    ErgebnisOptionen o;
    o.quiet = quiet;
    o.wisoBefreit = lwiso;
    o.wichtungKundenauftrag = wichtung.WICHTUNG_KUNDENAUFTRAG;
    o.displayNull = context.settings().DisplayNull;
    return o;
}

bool Ergebnisfeld::bereich1UnterHaelfte() const
{
    return wert(14) < wert(30) / 2;
}

void Ergebnisfeld::UPDATE(const QString& cPunkte, const QString& cProzent, int n, double w)
{
    if (n < 1 || n > 4)
        return;
    lclear = true;
    const QString warn = WARN(cPunkte);
    const double a = toDouble(cPunkte);
    const int punkte = 13 + n, note = 7 + n;
    if (n == 2)
        cocc = QStringLiteral("000");
    if (a > 0) {
        setze(punkte, nt(context_, r(a * w / 100, 3)));
        setze(29 + n, nt(context_, r(300 * w / 100, 3)));
        setze(n, nt(context_, r(toDouble(cProzent) * w / 100, 2)));
        setze(39 + n, nt(context_, r(a / 3, 3)));
        setze(note, NOTE(a));
        if (n >= 2) {
            cocc[n - 2] = QLatin1Char('0');
            farbe(note, Pinsel::Gruen);
        }
    } else {
        const QString leer = n == 4 && lwiso ? QStringLiteral("x") : QString();
        for (int c : {punkte, 29 + n, n, 39 + n, note})
            setze(c, leer);
    }
    if (warn > QLatin1String("0")) {
        setze(19 + n, warn);
        farbe(19 + n, Pinsel::Rot);
    } else {
        setze(19 + n, QString());
        farbe(19 + n, Pinsel::Weiss);
    }
    if (t(punkte).isEmpty()) {
        farbe(note, Pinsel::Weiss);
        farbe(punkte, Pinsel::Weiss);
    } else if (n >= 2) {
        cocc[n - 2] = t(note).isEmpty() ? QLatin1Char(' ') : t(note).at(0);
        const Pinsel p = wert(note) > 4 ? Pinsel::Rot : Pinsel::Gruen;
        farbe(note, p);
        farbe(punkte, p);
    }

    // Block 2: one 5 is tolerated (orange); more, or a 6, make the failing grades red.
    const bool tragbar = cocc.count(QLatin1Char('5')) <= 1 && !cocc.contains(QLatin1Char('6'));
    for (int c = 9; c <= 11; ++c) {
        const bool schlecht = wert(c) > 4;
        if (tragbar)
            farbe(c, schlecht ? Pinsel::Orange : Pinsel::Gruen);
        else
            farbe(c, schlecht ? Pinsel::Rot : Pinsel::Orange);
    }

    if (t(15).isEmpty() || t(16).isEmpty() || t(17).isEmpty()) {
        // An area without a result leaves Teil 2 without one: no credit, no total, no pass.
        for (int c : {18, 34, 5, 44, 12, 19, 6, 13, 7, 28})
            setze(c, QString());
        farbe(18, Pinsel::Weiss);
        farbe(28, Pinsel::Weiss);
        lok = false;
        z_.setAktiv(QStringLiteral("PSHWERT"), false);
        return;
    }

    Ergebnistabelle tab{};
    for (int k = 0; k < 4; ++k)
        tab[static_cast<size_t>(k)] = {t(14 + k), t(30 + k), t(8 + k)};
    tab = RESULT(tab, true, context_.settings().DisplayNull);
    auto zeile = [&](int p, int m, int b, int nb, int g, const std::array<QString, 3>& row) {
        setze(p, row[0]);
        setze(m, row[1]);
        setze(b, row[2]);
        const double q = divOrZero(toDouble(row[0]), toDouble(row[1]));
        setze(nb, nt(context_, r(q * 100, 3)));
        setze(g, NOTE(q * 300));
        farbe(p, wert(g) > 4 ? Pinsel::Rot : Pinsel::Gruen);
    };
    zeile(18, 34, 5, 44, 12, tab[4]);
    if (!t(14).isEmpty() && !t(18).isEmpty()) {
        zeile(19, 35, 6, 45, 13, tab[5]);
    } else {
        for (int c : {19, 35, 6, 45, 13})
            setze(c, QString());
        farbe(19, Pinsel::Weiss);
    }

    muendlich();

    setze(7, nt(context_, r(wert(6) / (lwiso ? 0.9 : 1.0), 3)));
    farbe(7, wert(13) > 4 ? Pinsel::Rot : Pinsel::Tuerkis);
    // Without a result of Teil 1 there is no total of both parts and no verdict: the total stays
    // empty on white and TXT71 says why.
    if (teil1Ergebnis) {
        setze(28, nt(context_, r(wert(7) + wert(27), 3)));
        lok = ERGEBNIS(context_, nullptr, ergebniswerte(z_),
                       ergebnisOptionen(context_, bereiche_.wichtungen(), lwiso, true))
                  .bestanden;
        farbe(28, wert(28) >= 50 && lok ? Pinsel::Gruen : Pinsel::Rot);
    } else {
        setze(28, QString());
        lok = false;
        farbe(28, Pinsel::Weiss);
    }

    setze(70, lwiso ? QStringLiteral("WISO befreit") : QString());
    z_.setAktiv(QStringLiteral("PSHWERT"), true);
}

// Whether the pages of areas 2-4 may hold the oral supplementary examination. Area 1 counts as
// complete as it stands now; held examinations are only cleared after the user agreed.
void Ergebnisfeld::muendlich()
{
    const bool vo2021 = cneu == QLatin1String("VO2021");
    const bool bereich1Ok = bereiche_.bereich1Vollstaendig() && !bereich1UnterHaelfte();
    if (vo2021 && (tabok[4] || tabok[5] || tabok[6])) {
        for (int a = 2; a <= 4; ++a)
            bereiche_.SETMEP(a, true, cneu, a + 3);
        if (bereich1Ok || muendlichBehalten)
            return;
        QStringList gefuehrt;
        for (int a = 2; a <= 4; ++a)
            if (tabok[static_cast<size_t>(a + 2)])
                gefuehrt << bereichsTitel(a);
        const bool loeschen = context_.ui().askYesNo(
            nullptr, QStringLiteral("Anfrage"),
            QStringLiteral("Der Kundenauftrag ist nicht vollständig oder hat unter 50% seiner "
                           "erreichbaren Punkte.\r\n") +
                QStringLiteral("Sollen die bereits durchgeführten mündl.Ergänzungsprüfungen (") +
                gefuehrt.join(QStringLiteral(", ")) + QStringLiteral(") gelöscht werden ?"),
            ui::Reply::No);
        if (!loeschen) {
            muendlichBehalten = true;
            return;
        }
        for (int a = 2; a <= 4; ++a)
            bereiche_.SETCHK1(a, a + 3);
        context_.ui().information(
            nullptr, QString(),
            QStringLiteral(
                "Die bereits durchgeführten mündl.Ergänzungsprüfungen wurden gelöscht."));
        return;
    }
    std::array<bool, 3> angebot{};
    if (tabok[1] && tabok[2] && tabok[3]) {
        const QString g = NOTEN();
        const auto c5 = g.count(QLatin1Char('5'));
        const auto c6 = g.count(QLatin1Char('6'));
        bool moeglich = c5 >= 2 || c6 >= 1;
        if (vo2021) {
            if (wert(19) < wert(35) / 2)
                moeglich = true;
            if (c5 == 3 || (c5 == 2 && c6 == 1) || c6 >= 2 || !bereich1Ok)
                moeglich = false;
            for (int k = 0; k < 3; ++k)
                angebot[static_cast<size_t>(k)] = moeglich && toDouble(g.mid(k, 1)) > 4;
        } else {
            moeglich = wert(18) >= 37.5;
            angebot.fill(moeglich);
        }
    }
    for (int a = 2; a <= 4; ++a)
        bereiche_.SETMEP(a, angebot[static_cast<size_t>(a - 2)], cneu, a + 3);
}

void Ergebnisfeld::PSHWERT(QWidget* owner)
{
    if (!teil1Ergebnis) {
        context_.ui().information(
            owner, QStringLiteral("Prüfungsergebnis"),
            QStringLiteral("Teil 1 hat kein Ergebnis: es gibt keinen ") +
                formatPlain(context_.settings().WichtungT1) +
                QStringLiteral(" % Wert für die GP1.") + kCrLf +
                QStringLiteral("Ohne ihn wird kein Gesamtergebnis gebildet und über das "
                               "Bestehen der Prüfung nicht entschieden."));
        return;
    }
    ERGEBNIS(context_, owner, ergebniswerte(z_),
             ergebnisOptionen(context_, bereiche_.wichtungen(), lwiso, false));
}

} // namespace edk::gp2
