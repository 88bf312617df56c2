/*
 * Works out the summary panel from one group's result, taking the old panel by value and returning
 * the changed copy. Only the reporting group's row is recomputed; the other rows keep the cells of
 * earlier calls. The total row is then built from the cell texts of all five rows, so the panel
 * itself carries the state between calls.
 */
#include "examdesk/capture_gp1/Uebersicht.h"

#include "common/grading/Noten.h"
#include "common/grading/Seite.h"
#include "common/grading/Zahl.h"

namespace edk::gp1
{

namespace
{
QString txt(int n)
{
    return QStringLiteral("TXT%1").arg(n);
}
} // namespace

QString punkteZelle(int group)
{
    return txt(13 + group);
}
QString maxZelle(int group)
{
    return txt(29 + group);
}
QString noteZelle(int group)
{
    return txt(7 + group);
}

Uebersicht panelUPDATE(Uebersicht panel, const QString& cPunkte, const QString& cProzent,
                       int nGruppe, double nGewicht, const QString& wichtungT1, bool displayNull)
{
    auto nt = [&](double v, int d = 0) { return NULLTRIM(Number(v), displayNull, d); };
    auto& z = panel.zellen;
    const QString w = WARN(cPunkte);
    const double punkte = toDouble(cPunkte);
    if (nGruppe >= 1 && nGruppe <= 5) {
        const int g = nGruppe;
        // With 240 points and a weight of 20, the row shows 240 * 20 / 100 = 48 points of at most
        // 300 * 20 / 100 = 60, and 240 / 3 = 80 as its own percentage. Without points the row is
        // emptied, which also withdraws the total below.
        if (punkte > 0) {
            z[punkteZelle(g)] = nt(roundCommercial(punkte * nGewicht / 100, 2));
            z[maxZelle(g)] = nt(roundCommercial(300 * nGewicht / 100, 2));
            z[txt(g)] = nt(roundCommercial(toDouble(cProzent) * nGewicht / 100, 2));
            z[txt(39 + g)] = nt(roundCommercial(punkte / 3, 3));
            z[noteZelle(g)] = NOTE(cPunkte);
        } else {
            for (const QString& c :
                 {punkteZelle(g), maxZelle(g), txt(g), txt(39 + g), noteZelle(g)})
                z[c].clear();
        }
        // The warning is set apart from the points test, so a group without points can show one
        // too. "0" means no warning and resets the background to white.
        const bool rot = w != QLatin1String("0");
        z[txt(19 + g)] = rot ? w : QString();
        panel.pinsel[txt(19 + g)] = rot ? Pinsel::Rot : Pinsel::Weiss;
    }
    // A total needs a points cell in all five rows. Groups not reported yet count as empty, since
    // the map's [] creates a missing cell with empty text.
    bool vollstaendig = true;
    for (int g = 1; g <= 5; ++g)
        vollstaendig = vollstaendig && !z[punkteZelle(g)].isEmpty();
    if (vollstaendig) {
        Ergebnistabelle t{};
        for (int g = 1; g <= 5; ++g) {
            t[static_cast<size_t>(g - 1)][0] = z[punkteZelle(g)];
            t[static_cast<size_t>(g - 1)][1] = z[maxZelle(g)];
        }
        // RESULT puts the totals into the sixth row, index 5: points, maximum and percentage.
        t = RESULT(t, false, displayNull);
        const double summe = toDouble(t[5][0]);
        const double maximum = toDouble(t[5][1]);
        z[txt(19)] = t[5][0];
        z[txt(35)] = t[5][1];
        z[txt(6)] = NULLTRIM(t[5][2], displayNull, 3);
        z[txt(45)] = nt(roundCommercial(divOrZero(summe, maximum) * 100, 3));
        z[txt(13)] = NOTE(summe);
        // The credit scales the total percentage by the weight of Teil 1: 80 percent with a weight
        // of 40 gives 32. It reads TXT6, which therefore has to be filled first.
        z[txt(7)] = nt(roundCommercial(toDouble(z[txt(6)]) * toDouble(wichtungT1) / 100, 2));
    } else {
        for (int c : {19, 35, 6, 13, 45, 7})
            z[txt(c)].clear();
    }
    return panel;
}

} // namespace edk::gp1
