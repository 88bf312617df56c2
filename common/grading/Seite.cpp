#include "common/grading/Seite.h"

#include "common/grading/Noten.h"
#include "common/grading/Zahl.h"

// SEITENERGEBNIS elements (y(i) the points entry i, P(j) the weight of sub-area j, S1/S2 the
// talk-phase weights, V the normaliser 1 + S1/100 (first row held) + S2/100 (second held)):
//   1-5   row sums of all five rows            6, 7   extra-row sums (6 weighted by F in the
//   8-10  per examiner over the weighted rows         Kundenauftrag)
//   11-13 per examiner over both extra rows    14-18  round(row sum / 3 * P / 100)
//   19    8+9+10   20  11+12+13   21  14..18   22-24  per examiner weighted sums (unrounded)
//   25    22+23+24 26  round(25/3) 27/28 weighted extra-row averages  29  27+28
//   30-32 per examiner weighted extra rows     33-34  their sum and average
//   35-38 unweighted sub-areas plus extra rows 39     21+29 (held) or 26
//   40-43 35-37 / V and their sum              44     round(39/V), the page's percentage
//   45-48 per examiner / total final values    49     round(48/3)
//   50    weights of the held extra rows       51-54  Teil 2: written sums and sum of P
//   55-58 Teil 1: 22+30 .. 25+33               59-63  Teil 1: round(45..49 * W / 100)

namespace edk
{

namespace
{

double r2(double v)
{
    return roundCommercial(v, 2);
}

} // namespace

Seitenergebnis RECHNEARRAY(const Gruppenpunkte& pt, const Textzeilen& p, bool teil2, bool skip)
{
    Seitenergebnis e;
    if (p.empty() || skip)
        return e;
    // Each entry and each weight read once: the sums below use them several times.
    std::array<double, 21> entries{};
    for (int i = 1; i <= 21; ++i)
        entries[static_cast<size_t>(i - 1)] = pt.wert(i);
    const std::vector<int> rows = gewichteteZeilen(p);
    std::array<double, 6> weights{};
    for (int j : rows)
        weights[static_cast<size_t>(j)] = zellwert(p, j, 3);
    auto y = [&](int i) { return entries[static_cast<size_t>(i - 1)]; };
    auto P = [&](int j) { return weights[static_cast<size_t>(j)]; };
    const double s1 = zellwert(p, 6, 1);
    const double s2 = zellwert(p, 7, 1);
    const double W = zellwert(p, 8, 3);

    for (int k = 1; k <= 5; ++k)
        e(k) = y(3 * k - 2) + y(3 * k - 1) + y(3 * k);
    for (int j : rows) {
        e(8) += y(3 * j - 2);
        e(9) += y(3 * j - 1);
        e(10) += y(3 * j);
        e(13 + j) = r2(e(j) / 3 * P(j) / 100);
        e(22) += y(3 * j - 2) * P(j) / 100;
        e(23) += y(3 * j - 1) * P(j) / 100;
        e(24) += y(3 * j) * P(j) / 100;
    }
    e(19) = e(8) + e(9) + e(10);
    e(21) = e(14) + e(15) + e(16) + e(17) + e(18);
    if (teil2) {
        e(51) = e(22);
        e(52) = e(23);
        e(53) = e(24);
        for (int j : rows)
            e(54) += P(j);
    }
    e(25) = e(22) + e(23) + e(24);
    e(26) = r2(e(25) / 3);

    double V = 1;
    if (pt.gefuehrt1 || pt.gefuehrt2) {
        if (pt.gefuehrt1) {
            e(6) = y(16) + y(17) + y(18);
            e(27) = r2(e(6) / 3 * s1 / 100);
            V += s1 / 100;
            e(50) += s1;
        }
        if (pt.gefuehrt2) {
            e(7) = y(19) + y(20) + y(21);
            e(28) = r2(e(7) / 3 * s2 / 100);
            V += s2 / 100;
            e(50) += s2;
        }
        for (int x = 0; x < 3; ++x) {
            e(11 + x) = y(16 + x) + y(19 + x);
            e(30 + x) = r2(y(16 + x) * s1 / 100 + y(19 + x) * s2 / 100);
        }
        e(20) = e(11) + e(12) + e(13);
        e(29) = e(27) + e(28);
        e(33) = e(30) + e(31) + e(32);
        e(34) = r2(e(33) / 3);
        for (int x = 0; x < 3; ++x)
            e(35 + x) = e(8 + x) + e(11 + x);
        e(38) = e(35) + e(36) + e(37);
        e(39) = e(21) + e(29);
        for (int x = 0; x < 3; ++x)
            e(40 + x) = r2(e(35 + x) / V);
        e(43) = e(40) + e(41) + e(42);
    } else {
        e(39) = e(26);
    }
    e(44) = r2(e(39) / V);

    if (teil2) {
        if (zelltext(p, 9, 2) == QLatin1String("1")) {
            const double F = zellwert(p, 9, 1);
            e(6) = (y(16) + y(17) + y(18)) * F / 100;
            for (int x = 0; x < 3; ++x)
                e(45 + x) = r2(e(22 + x) + y(16 + x) * F / 100);
            e(48) = r2(e(25) + e(6));
        } else {
            for (int x = 0; x < 3; ++x)
                e(45 + x) = r2((2 * e(22 + x) + y(16 + x)) / 3);
            e(48) = r2((2 * e(25) + e(6)) / 3);
        }
        e(49) = r2(e(48) / 3);
    } else {
        for (int x = 0; x < 3; ++x)
            e(45 + x) = r2((e(22 + x) + e(30 + x)) / V);
        e(48) = r2((e(25) + e(33)) / V);
        e(49) = r2(e(48) / 3);
        for (int x = 0; x < 4; ++x)
            e(55 + x) = e(22 + x) + e(30 + x);
        for (int x = 0; x < 5; ++x)
            e(59 + x) = r2(e(45 + x) * W / 100);
    }
    return e;
}

Ergebnistabelle RESULT(Ergebnistabelle t, bool teil2, bool displayNull)
{
    auto nt = [&](const Number& n, int decimals = 0) { return NULLTRIM(n, displayNull, decimals); };
    double sum5p = 0, sum5m = 0, sum6p = 0, sum6m = 0;
    const int last = teil2 ? 4 : 5;
    double row1p = 0, row1m = 0;
    for (int r = 0; r < last; ++r) {
        const Number pts = parseNumber(t[static_cast<size_t>(r)][0]);
        const Number max = parseNumber(t[static_cast<size_t>(r)][1]);
        t[static_cast<size_t>(r)][0] = nt(pts);
        t[static_cast<size_t>(r)][1] = nt(max);
        if (max.value > 0)
            t[static_cast<size_t>(r)][2] = NOTE(pts.value / max.value * 300);
        if (!teil2) {
            sum6p += pts.value;
            sum6m += max.value;
        } else if (r == 0) {
            row1p = pts.value;
            row1m = max.value;
        } else {
            sum5p += pts.value;
            sum5m += max.value;
        }
    }
    double total = 0;
    if (teil2) {
        t[4][0] = nt(Number(sum5p), 3);
        t[4][1] = nt(Number(sum5m));
        t[4][2] = nt(Number(sum5p / 3), 3);
        sum6p = sum5p + row1p;
        sum6m = sum5m + row1m;
        t[5][0] = nt(Number(sum6p), 3);
        t[5][1] = nt(Number(sum6m));
        total = sum6p / 3;
    } else {
        t[5][0] = nt(Number(sum6p));
        t[5][1] = nt(Number(sum6m));
        total = divOrZero(sum6p, sum6m) * 100;
    }
    t[5][2] = nt(Number(total), 3);
    return t;
}

} // namespace edk
