#include "common/grading/Matrix.h"

#include "common/grading/Gruppensatz.h"
#include "common/grading/Noten.h"
#include "common/grading/Zahl.h"

namespace edk {

namespace {

// A cell while the matrix is computed: a number with the decimals it carries, or a text.
struct Cell {
    bool isText = false;
    QString text;
    Number num{0.0, -1};
};

class Work {
public:
    Work(int rows) : cells_(static_cast<size_t>(rows)) {}

    double v(int r, int c) const
    {
        const Cell& x = at(r, c);
        return x.isText ? toDouble(x.text) : x.num.value;
    }
    void set(int r, int c, double value) { at(r, c) = Cell{false, {}, Number(value, -1)}; }
    void dec5(int r, int c, double value) { at(r, c) = Cell{false, {}, rounded(value, 5)}; }
    void dec8(int r, int c, double value) { at(r, c) = Cell{false, {}, rounded(value, 8)}; }
    void dec0(int r, int c, double value) { at(r, c) = Cell{false, {}, rounded(value, 0)}; }
    void setNumber(int r, int c, Number n) { at(r, c) = Cell{false, {}, n}; }
    void text(int r, int c, const QString& t) { at(r, c) = Cell{true, t, {}}; }
    QString textOf(int r, int c) const
    {
        const Cell& x = at(r, c);
        return x.isText ? x.text : QString();
    }
    // Grade and name of the percentage in column 12. The grade is taken on the 300 scale, as
    // the capture windows grade the same points (and as the stored grades were taken): rounded
    // as a percentage, 149.99 of 300 (49.99667 %) would reach 50 and pass here while the
    // capture window fails it. For percentages with two decimals both scales agree.
    void grade(int r)
    {
        const QString g = NOTE(3 * v(r, 12));
        text(r, 13, g);
        text(r, 14, NOTETEXT(g));
    }

    std::vector<Matrixzeile> texts(bool displayNull) const
    {
        std::vector<Matrixzeile> out(cells_.size());
        for (size_t r = 0; r < cells_.size(); ++r) {
            for (size_t c = 0; c < 16; ++c) {
                const Cell& x = cells_[r][c];
                if (x.isText) {
                    out[r][c] = x.text;
                } else {
                    const QString t = NULLTRIM(x.num, displayNull);
                    out[r][c] = t.isEmpty() ? QStringLiteral(" ") : t;
                }
            }
        }
        return out;
    }

private:
    Cell& at(int r, int c) { return cells_[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)]; }
    const Cell& at(int r, int c) const
    {
        return cells_[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)];
    }
    std::vector<std::array<Cell, 16>> cells_;
};

QString fieldName(int g, bool teil2)
{
    return teil2 ? QStringLiteral("G%1_G").arg(g) : QStringLiteral("G%1").arg(g);
}

bool charIs(const QString& text, int pos, QChar c)
{
    return pos >= 1 && pos <= text.size() && text.at(pos - 1) == c;
}

// Grade text as a number: " " and other non-grades are 0.
double gradeValue(const QString& g)
{
    return toDouble(g);
}

} // namespace

Ergebnismatrix AUSGABEMATRIX(const Satz& cand, bool teil2, const Gruppenlieferant& gruppen,
                             const GradingSettings& s)
{
    Ergebnismatrix result;
    const int rows = teil2 ? 13 : 11;
    const int groups = teil2 ? 4 : 5;
    Work m(rows);
    const bool wiso = teil2 && wisoBefreit(cand);
    const QString g5g = cand.text(QStringLiteral("G5_G"));
    const QString wh = cand.text(QStringLiteral("WH"));
    const bool partTwoRepeated = charIs(wh, 1, QLatin1Char('2')) || charIs(wh, 1, QLatin1Char('3'));
    auto takenOver = [&](int g) { return teil2 && charIs(g5g, g, QLatin1Char('1')); };

    for (int g = 1; g <= groups; ++g) {
        const Textzeilen p = gruppen(g);
        if (p.empty())
            return Ergebnismatrix{};
        const std::vector<int> weighted = gewichteteZeilen(p);
        auto w = [&](int j) { return zellwert(p, j, 3); };
        const double s1 = zellwert(p, 6, 1);
        const QString record = cand.text(fieldName(g, teil2));
        const Gruppenpunkte pts = LIESDATEN(record);
        auto P = [&](int j, int k) { return pts.wert(3 * (j - 1) + k); };

        if (teil2 && g == 1) {
            // The Kundenauftrag: written work and Fachgespräch weighted against each other.
            const double FG = zellwert(p, 9, 1);
            const double wKA = zellwert(p, 8, 3);
            m.set(10, 16, wKA);
            m.text(1, 1, QStringLiteral("Arbeitsaufgabe"));
            double W = 0;
            for (int j : weighted)
                W += w(j) / 100;
            for (int k = 1; k <= 3; ++k) {
                double sk = 0;
                for (int j : weighted)
                    sk += P(j, k) * w(j) / 100;
                m.dec5(1, 1 + k, divOrZero(sk, W));
                if (takenOver(1))
                    m.set(1, 1 + k, 0);
            }
            m.dec5(1, 5, m.v(1, 2) + m.v(1, 3) + m.v(1, 4));
            m.dec5(1, 6, 1 - FG / 100);
            m.dec5(1, 7, m.v(1, 5) * m.v(1, 6));
            m.dec5(1, 8, 300 * m.v(1, 6));
            m.text(2, 1, QStringLiteral("Fachgespräch"));
            for (int k = 1; k <= 3; ++k) {
                m.dec5(2, 1 + k, pts.wert(15 + k));
                if (takenOver(1))
                    m.set(2, 1 + k, 0);
            }
            m.dec5(2, 5, m.v(2, 2) + m.v(2, 3) + m.v(2, 4));
            m.dec5(2, 6, FG / 100);
            m.dec5(2, 7, m.v(2, 5) * m.v(2, 6));
            m.dec5(2, 8, 300 * m.v(2, 6));
            for (int r = 1; r <= 2; ++r) {
                const double f = r == 1 ? 1 - FG / 100 : FG / 100;
                m.set(r, 9, wKA * 0.1);
                m.dec5(r, 10, m.v(r, 7) * m.v(r, 9));
                m.dec5(r, 11, f * 300 * m.v(r, 9));
                m.dec5(r, 12, divOrZero(m.v(r, 10) * 100, m.v(r, 11)));
                m.grade(r);
            }
            continue;
        }

        const int F = 2 * g - 1;
        const int S = 2 * g;
        m.text(F, 1, zelltext(p, 8, 2));
        for (int k = 1; k <= 3; ++k) {
            double sum = 0;
            for (int j : weighted)
                sum += P(j, k) * w(j) / 100;
            m.set(F, 1 + k, takenOver(g) ? 0.0 : sum);
        }
        m.dec5(F, 5, m.v(F, 2) + m.v(F, 3) + m.v(F, 4));
        m.set(F, 6, 1);
        m.dec5(F, 7, m.v(F, 5) * m.v(F, 6));
        m.dec5(F, 8, 300 * m.v(F, 6));
        m.text(F, 13, QString());
        m.text(F, 14, QString());
        m.text(S, 1, teil2 ? QStringLiteral("mündlich") : QStringLiteral("sit.GesprPhase"));
        m.set(S, 16, zellwert(p, 8, 3));
        const bool wisoArea = wiso && g == 4;
        m.set(S, 9, teil2 ? (wisoArea ? 0.0 : m.v(S, 16) * 0.1) : m.v(S, 16) / 100);

        const bool held = pts.gefuehrt1 || pts.gefuehrt2;
        if (pts.gefuehrt1) {
            for (int k = 1; k <= 3; ++k)
                m.dec5(S, 1 + k, pts.wert(15 + k));
            m.dec5(S, 5, pts.wert(16) + pts.wert(17) + pts.wert(18));
            m.set(S, 6, teil2 ? 1.0 : s1 / 100);
            m.dec5(S, 7, m.v(S, 5) * m.v(S, 6));
            m.dec0(S, 8, 300 * m.v(S, 6));
        }
        if (pts.gefuehrt2) {
            // Each phase with its own weight, as the capture page computes and stores them: the
            // examiner cells are the weighted means of the two phases and the factor is the sum
            // of the weights, so that the achieved points are phase 1 x S1 + phase 2 x S2 and the
            // divisor 1 + S1 + S2. With equal weights this is the plain mean and twice S1.
            const double w1 = pts.gefuehrt1 ? s1 : 0;
            const double w2 = zellwert(p, 7, 1);
            for (int k = 1; k <= 3; ++k)
                m.dec5(S, 1 + k,
                       divOrZero(pts.wert(15 + k) * w1 + pts.wert(18 + k) * w2, w1 + w2));
            m.dec5(S, 5, m.v(S, 2) + m.v(S, 3) + m.v(S, 4));
            m.set(S, 6, (w1 + w2) / 100);
            m.dec5(S, 7, m.v(S, 5) * m.v(S, 6));
            m.dec5(S, 8, 300 * m.v(S, 6));
        }
        if (held) {
            m.set(F, 6, teil2 ? 2 : 1);
            m.dec5(F, 7, m.v(F, 5) * m.v(F, 6));
            m.dec5(F, 8, 300 * m.v(F, 6));
            const double d = teil2 ? 1 : 1 + m.v(S, 6);
            const double mult = teil2 ? m.v(F, 6) + m.v(S, 6) : 1;
            m.dec5(S, 10, (m.v(F, 7) + m.v(S, 7)) / d * m.v(S, 9));
            m.dec5(S, 11, 300 * mult * m.v(S, 9));
        } else {
            m.set(S, 6, 0);
            m.set(S, 7, 0);
            m.set(S, 8, 0);
            m.dec5(S, 10, m.v(F, 7) * m.v(S, 9));
            m.dec5(S, 11, m.v(F, 8) * m.v(S, 9));
        }
        if (wisoArea) {
            m.set(S, 9, 0);
            m.set(S, 11, 0);
            m.set(S, 10, 0);
        }

        // An area kept from the previous attempt of Teil 2 takes its stored points.
        if (teil2 && partTwoRepeated && takenOver(g)) {
            const double stored = toDouble(slice(record, 72, 8));
            if (stored > 0) {
                m.dec5(S, 12, divOrZero(stored, m.v(S, 16) * 3) * 100);
                m.set(S, 11, (held ? 900 : 600) * m.v(S, 9));
                m.dec5(S, 10, m.v(S, 12) * m.v(S, 11) / 100);
                for (int c : {6, 7, 8}) {
                    m.set(S, c, 0);
                    m.set(F, c, 0);
                }
            } else {
                m.set(S, 12, 0);
                m.set(S, 10, 0);
            }
        }

        if (m.v(S, 11) > 0)
            m.dec5(S, 12, m.v(S, 10) * 100 / m.v(S, 11));
        else if (!teil2)
            m.set(S, 12, 0);
        m.grade(S);
        if (wisoArea)
            m.text(S, 14, QStringLiteral("WiSo befreit"));
    }

    const double T1 = s.wichtungT1;
    const double T2 = s.wichtungT2;
    if (!teil2) {
        double sum10 = 0, sum11 = 0, sum16 = 0;
        for (int g = 1; g <= 5; ++g) {
            sum10 += m.v(2 * g, 10);
            sum11 += m.v(2 * g, 11);
            sum16 += m.v(2 * g, 16);
        }
        m.text(11, 1, QStringLiteral("Teil 1"));
        m.dec5(11, 10, sum10);
        m.dec5(11, 11, sum11);
        m.dec5(11, 16, sum16);
        m.dec5(11, 12, divOrZero(m.v(11, 10), m.v(11, 11)) * 100);
        m.dec5(11, 2, (100 - T2) / 100);
        m.dec5(11, 3, m.v(11, 12) * m.v(11, 2));
        m.grade(11);
        result.zeilen = m.texts(s.displayNull);
        return result;
    }

    if (wiso) {
        m.text(7, 6, QStringLiteral(" "));
        m.text(7, 8, QStringLiteral(" "));
    }

    // Block 2: the areas 2 to 4 (without WiSo for an exempt candidate).
    const std::vector<int> block = wiso ? std::vector<int>{4, 6} : std::vector<int>{4, 6, 8};
    m.text(9, 1, QStringLiteral("Block 2"));
    double weights = 0;
    for (int r : block)
        weights += m.v(r, 16);
    m.set(9, 16, weights);
    double weightedSum = 0;
    for (int r : block)
        weightedSum += m.v(r, 12) * m.v(r, 16);
    m.dec5(9, 12, divOrZero(weightedSum, weights));
    m.dec8(9, 2, divOrZero(m.v(9, 16), T2));
    m.dec8(9, 3, m.v(9, 12) * m.v(9, 2));
    m.text(9, 5, QStringLiteral(" "));
    if (wiso) {
        m.dec8(9, 4, divOrZero(m.v(9, 12) * m.v(8, 16), T2));
        m.text(9, 5, QStringLiteral("WiSo befreit"));
    }
    m.grade(9);
    m.set(9, 11, m.v(9, 16) * 3);
    m.set(9, 10, m.v(9, 12) * m.v(9, 11) / 100);

    // The Kundenauftrag row.
    m.text(10, 1, QStringLiteral("Kundenauftrag"));
    for (int c : {7, 8, 10, 11})
        m.dec5(10, c, m.v(1, c) + m.v(2, c));
    m.set(10, 9, m.v(10, 16) * 0.1);
    m.dec5(10, 12, divOrZero(m.v(10, 10) * 100, m.v(10, 11)));
    m.grade(10);
    m.dec8(10, 2, divOrZero(m.v(10, 16), T2));
    m.dec8(10, 3, m.v(10, 12) * m.v(10, 2));
    if (partTwoRepeated && m.v(10, 12) == 0 && takenOver(1)) {
        const double stored = toDouble(slice(cand.text(QStringLiteral("G1_G")), 72, 8));
        if (stored > 0) {
            // The maximum of the area as its own rows give it: 300 times its factor.
            m.dec5(10, 12, divOrZero(stored, m.v(10, 16) * 3) * 100);
            m.dec5(10, 11, 300 * m.v(10, 9));
            m.dec5(10, 10, m.v(10, 12) * m.v(10, 11) / 100);
            m.dec5(10, 7, divOrZero(m.v(10, 10), m.v(10, 9)));
            m.grade(10);
            m.dec8(10, 3, m.v(10, 12) * m.v(10, 2));
        } else {
            m.set(10, 12, 0);
        }
    }
    m.set(10, 6, m.v(10, 16) * 3);
    m.set(10, 5, m.v(10, 12) * m.v(10, 6) / 100);

    // The row of examination Teil 2.
    m.text(11, 1, QStringLiteral("Teil 2 "));
    m.set(11, 16, T2);
    m.dec5(11, 5, m.v(10, 12) * m.v(10, 2) + m.v(9, 12) * m.v(9, 2));
    m.set(11, 10, m.v(10, 5) + m.v(9, 10));
    m.set(11, 11, m.v(10, 6) + m.v(9, 11));
    m.dec5(11, 12, divOrZero(m.v(11, 10), m.v(11, 11)) * 100);
    m.dec8(11, 2, T2 / 100);
    m.dec5(11, 4, m.v(11, 5) * m.v(11, 2));
    m.dec5(11, 3, m.v(11, 4) / (wiso ? 0.9 : 1));
    m.grade(11);

    // The row of examination Teil 1.
    m.text(12, 1, QStringLiteral("Teil 1"));
    m.set(12, 16, T1);
    m.dec5(12, 2, T1 / 100);
    const Number pp100 = parseNumber(cand.text(QStringLiteral("PP100")));
    if (pp100.value != 0)
        m.setNumber(12, 12, pp100);
    else
        m.dec5(12, 12, divOrZero(toDouble(cand.text(QStringLiteral("PP"))), m.v(12, 2)));
    m.grade(12);
    m.dec5(12, 3, m.v(12, 12) * m.v(12, 2) / (wiso ? 0.9 : 1));

    // The final result.
    m.text(13, 1, QStringLiteral("Gesamtergebnis"));
    m.set(13, 12, m.v(11, 3) + m.v(12, 3));
    m.grade(13);

    // The pass decision from the matrix's own figures.
    Ergebniswerte w;
    w(1) = gradeValue(m.textOf(10, 13));
    w(2) = gradeValue(m.textOf(4, 13));
    w(3) = gradeValue(m.textOf(6, 13));
    w(4) = gradeValue(m.textOf(8, 13));
    w(5) = roundCommercial(m.v(10, 5), 3);
    double maximum = m.v(10, 6);
    const int areaRows[3] = {4, 6, 8};
    for (int i = 0; i < 3; ++i) {
        const int r = areaRows[i];
        w(6 + i) = roundCommercial(m.v(r, 12) * 3 * m.v(r, 16) / 100, 3);
        if (!(wiso && r == 8))
            maximum += 3 * m.v(r, 16);
    }
    w(9) = m.v(11, 3);
    w(10) = m.v(12, 3);
    w(11) = maximum;
    const double wKA = m.v(10, 16);
    result.entscheidung = entscheide(w, wKA, wiso, s.displayNull);
    const Entscheidung& d = result.entscheidung;

    // Pass marks: an area graded 1 to 4, or compensated within Block 2 (total reached, no 6 and
    // at most one 5). The Kundenauftrag cannot be compensated: its mark needs its own pass.
    const bool compensated = !d.verletzt[2] && !d.verletzt[3] && !d.verletzt[5];
    const bool kaFailed = d.verletzt[0] || d.verletzt[1];
    for (int r : {4, 6, 8, 10}) {
        const double gv = gradeValue(m.textOf(r, 13));
        const bool own = gv > 0 && gv < 5;
        if (r == 10 ? (own && !kaFailed) || (compensated && !kaFailed) : own || compensated)
            m.text(r, 15, QStringLiteral("X"));
    }
    if (kaFailed) {
        for (int r : {1, 2, 3})
            m.text(r, 15, QStringLiteral(" "));
    }
    if (!d.teil2Bestanden) {
        m.text(9, 14, QStringLiteral("nicht bestanden"));
        m.text(9, 15, QStringLiteral(" "));
    }
    if (!d.bestanden) {
        m.text(13, 14, QStringLiteral("nicht bestanden"));
        m.text(13, 15, QStringLiteral(" "));
    }
    result.zeilen = m.texts(s.displayNull);
    return result;
}

Ergebnismatrix AUSGABEMATRIX(const Satz& candidate, bool teil2, const QString& period,
                             Tabellenzugang& db, const GradingSettings& settings, bool& abbruch)
{
    return AUSGABEMATRIX(
        candidate, teil2,
        [&](int g) {
            GruppenAbfrage a;
            a.gruppe = QString::number(g);
            a.zeitraum = period;
            a.teil2 = teil2;
            return HOLEGRUPPE(db, settings, abbruch, a);
        },
        settings);
}

} // namespace edk
