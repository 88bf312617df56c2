/*
 * Reads what the packed group fields of a candidate record hold and derives results from it.
 * gruppenFeld names the field and gruppenEintrag cuts one entry out of it; LIESDATEN and LIESWERTE
 * build on that cut, as texts or as numbers. The weight comparison rests on the table of stored
 * results, whose Teil-1 credit depends on the exemption mark in the WiSo record. The overloads
 * with a record number move the table first, then pass on to the record versions.
 */
#include "common/grading/Gruppensatz.h"

#include "common/grading/Zahl.h"

#include <algorithm>
#include <array>

namespace edk
{

double Gruppenpunkte::wert(int i) const
{
    return toDouble(punkte[static_cast<size_t>(i - 1)]);
}

QStringView gruppenEintrag(QStringView record, int i)
{
    // Zero-based start of the entry: 0 for entry 1, 60 for entry 21. A record that ends before it
    // gives an empty view.
    const qsizetype pos = 3 * i - 3;
    return pos < record.size() ? record.mid(pos, 3) : QStringView();
}

const QString& gruppenFeld(int g, bool teil2)
{
    // Made once: the names are asked for per candidate and group.
    static const std::array<QString, 10> felder = [] {
        std::array<QString, 10> f;
        for (int n = 1; n <= 5; ++n) {
            f[static_cast<size_t>(n - 1)] = QStringLiteral("G") + QString::number(n);
            f[static_cast<size_t>(n + 4)] = f[static_cast<size_t>(n - 1)] + QStringLiteral("_G");
        }
        return f;
    }();
    // A group outside 1 to 5 falls to the nearest name, so the index stays within the ten. Group 4
    // of Teil 2 gives 3 + 5 = 8, which is G4_G.
    return felder[static_cast<size_t>(std::clamp(g, 1, 5) - 1 + (teil2 ? 5 : 0))];
}

namespace
{

// The flag at `pos` (1-based): the extra row was held.
bool gefuehrt(const QString& record, int pos)
{
    // The length test comes first, so a record too short to reach the flag counts as not held.
    return record.size() >= pos && record.at(pos - 1) == QLatin1Char('T');
}

} // namespace

Gruppenpunkte LIESDATEN(const QString& record, bool leer)
{
    Gruppenpunkte g;
    if (leer)
        return g;
    // Each entry is cut from the record once, without its trailing blanks.
    for (int i = 1; i <= 21; ++i) {
        QStringView e = gruppenEintrag(record, i);
        while (e.endsWith(QLatin1Char(' ')))
            e.chop(1);
        g.punkte[static_cast<size_t>(i - 1)] = e.toString();
    }
    g.gefuehrt1 = gefuehrt(record, 64);
    g.gefuehrt2 = gefuehrt(record, 65);
    return g;
}

Gruppenpunktwerte LIESWERTE(const QString& record)
{
    Gruppenpunktwerte g;
    for (int i = 1; i <= 21; ++i)
        g.werte[static_cast<size_t>(i - 1)] = parseNumber(gruppenEintrag(record, i)).value;
    g.gefuehrt1 = gefuehrt(record, 64);
    g.gefuehrt2 = gefuehrt(record, 65);
    return g;
}

bool gruppeBefreit(bool teil2, int gruppe, const QString& satz)
{
    return teil2 && gruppe == 4 && satz.startsWith(QLatin1Char('F'));
}

bool wisoBefreit(const Satz& candidate)
{
    return gruppeBefreit(true, 4, candidate.text(QStringLiteral("G4_G")));
}

bool nullErgebnis(const Satz& candidate, bool teil2)
{
    const int gruppen = teil2 ? 4 : 5;
    for (int g = 1; g <= gruppen; ++g) {
        const QString& feld = gruppenFeld(g, teil2);
        // Without this skip, an exempt area with no entries would end the loop with false below.
        if (gruppeBefreit(teil2, g, candidate.text(feld)))
            continue;
        const Gruppenpunkte p = LIESDATEN(candidate.text(feld));
        bool erfasst = false;
        for (int i = 1; i <= 21; ++i) {
            if (p.punkte[size_t(i - 1)].trimmed().isEmpty())
                continue;
            if (p.wert(i) != 0)
                return false;
            erfasst = true;
        }
        // A group with all entries blank was not computed as zero, so a single such group decides
        // against it.
        if (!erfasst)
            return false;
    }
    return true;
}

GespeicherteWichtungen HOLEGESPEICHERTEWICHTUNGEN(const Satz& candidate, bool teil2)
{
    struct Column {
        int pos;
        int len;
    };
    // Position and length in column order, not record order: the group weight at 67 comes fourth,
    // after the grade at 90.
    static const Column cols[5] = {{72, 8}, {81, 8}, {90, 1}, {67, 4}, {92, 8}};
    GespeicherteWichtungen w;
    for (int n = 1; n <= 5; ++n) {
        if (teil2 && n == 5)
            continue; // Teil 2 has four areas; row 5 stays 0
        const QString rec = candidate.text(gruppenFeld(n, teil2));
        for (int c = 1; c <= 5; ++c)
            w(n, c) = parseNumber(sliceView(rec, cols[c - 1].pos, cols[c - 1].len)).value;
    }
    // Teil 2 leaves area 1 out of the sums; row 5 takes part but adds only zeros there.
    for (int n = teil2 ? 2 : 1; n <= 5; ++n) {
        w(6, 1) += w(n, 1);
        w(6, 2) += w(n, 2);
        w(6, 3) += w(n, teil2 ? 5 : 4);
    }
    w(6, 4) = teil2 ? anrechnungTeil1(candidate) : toDouble(candidate.text(QStringLiteral("PP")));
    w(6, 5) = toDouble(candidate.text(QStringLiteral("PP_G")));
    return w;
}

double anrechnungTeil1(const Satz& candidate)
{
    const double pp = toDouble(candidate.text(QStringLiteral("PP")));
    // A stored credit of 27 becomes 30 for an exempt candidate.
    return wisoBefreit(candidate) ? roundCommercial(pp / 0.9, 5) : pp;
}

QString WICHTUNGSVERGLEICH(const std::vector<double>& weights, const Satz& candidate, int decimals)
{
    const GespeicherteWichtungen stored = HOLEGESPEICHERTEWICHTUNGEN(candidate, true);
    QString out;
    const int n = std::min<int>(static_cast<int>(weights.size()), 6);
    for (int i = 0; i < n; ++i) {
        const double current = weights[static_cast<size_t>(i)];
        const double was = stored.m[static_cast<size_t>(i)][4];
        // Both sides are rounded alike, so with one decimal 30,04 and 30 agree and give no line.
        if (roundCommercial(current, decimals) != roundCommercial(was, decimals)) {
            out += formatFixed(current, decimals, decimals + 4) + QStringLiteral(" <> ") +
                   formatFixed(was, decimals, decimals + 4) + QStringLiteral("\r\n");
        }
    }
    return out;
}

GespeicherteWichtungen HOLEGESPEICHERTEWICHTUNGEN(Tabelle& candidates, int recno, bool teil2)
{
    // A failed move gives the table with all values 0.
    if (!candidates.goTo(recno))
        return GespeicherteWichtungen{};
    return HOLEGESPEICHERTEWICHTUNGEN(static_cast<const Satz&>(candidates), teil2);
}

QString WICHTUNGSVERGLEICH(const std::vector<double>& weights, Tabelle& candidates, int recno,
                           int decimals)
{
    // A record that cannot be read is no agreement: the read failure is the difference told.
    if (!candidates.goTo(recno))
        return candidates.lesefehler();
    return WICHTUNGSVERGLEICH(weights, static_cast<const Satz&>(candidates), decimals);
}

} // namespace edk
