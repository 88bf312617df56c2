#include "common/grading/Matrix.h"

#include "common/grading/Gruppensatz.h"
#include "common/grading/Noten.h"
#include "common/grading/Teil1Ergebnis.h"
#include "common/grading/Zahl.h"

namespace edk
{

namespace
{

using Cell = Matrixzelle;

class Work
{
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

    Matrixwerte werte(bool displayNull) { return Matrixwerte(std::move(cells_), displayNull); }

  private:
    Cell& at(int r, int c)
    {
        return cells_[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)];
    }
    const Cell& at(int r, int c) const
    {
        return cells_[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)];
    }
    std::vector<std::array<Cell, 16>> cells_;
};

const QString& fieldName(int g, bool teil2)
{
    static const QString names[2][5] = {
        {QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3"), QStringLiteral("G4"),
         QStringLiteral("G5")},
        {QStringLiteral("G1_G"), QStringLiteral("G2_G"), QStringLiteral("G3_G"),
         QStringLiteral("G4_G"), QStringLiteral("G5_G")}};
    return names[teil2 ? 1 : 0][g - 1];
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

// The computation of one matrix as a run of steps: the rows of each group or area, then (Teil 2)
// Block 2, the Kundenauftrag, the part rows, the final result and the pass marks. Each step
// reads only cells the earlier steps filled; the steps run in this order and once.
class Matrixlauf
{
  public:
    Matrixlauf(const Satz& cand, bool teil2, Gruppendefinitionen& gruppen, const GradingSettings& s)
        : cand_(cand), teil2_(teil2), gruppen_(gruppen), s_(s), m_(teil2 ? 13 : 11),
          wiso_(teil2 && wisoBefreit(cand)), g5g_(cand.text(QStringLiteral("G5_G"))),
          T1_(s.wichtungT1), T2_(s.wichtungT2)
    {
        const QString wh = cand.text(QStringLiteral("WH"));
        partTwoRepeated_ = charIs(wh, 1, QLatin1Char('2')) || charIs(wh, 1, QLatin1Char('3'));
        partOneRepeated_ = charIs(wh, 1, QLatin1Char('1')) || charIs(wh, 1, QLatin1Char('3'));
    }

    Matrixwerte lauf();

  private:
    bool gruppenRechnen(); // false: a group definition is missing
    void kundenauftragZeilen(const Gruppenwerte& p, const Gruppenpunktwerte& pts);
    void gruppenZeilen(int g, const Gruppenwerte& p, const QString& record,
                       const Gruppenpunktwerte& pts);
    bool gespraechsZeile(int F, int S, const Gruppenwerte& p, const Gruppenpunktwerte& pts);
    void teil1Summe();
    void block2();
    void kundenauftrag();
    void teil2Zeile();
    void teil1Zeile();
    void gesamtergebnis();
    void entscheiden();
    void bestehensvermerke();
    // Area g is kept from the previous attempt of Teil 2.
    bool takenOver(int g) const { return teil2_ && charIs(g5g_, g, QLatin1Char('1')); }

    const Satz& cand_;
    const bool teil2_;
    Gruppendefinitionen& gruppen_;
    const GradingSettings& s_;
    Work m_;
    const bool wiso_;
    const QString g5g_;
    QString pp_; // the Teil-1 credit PP, read by the Teil-1 row
    const double T1_, T2_;
    bool partTwoRepeated_ = false;
    bool partOneRepeated_ = false;
    Entscheidung entscheidung_;
    Ergebniswerte werte_;
    std::array<QStringList, 6> teilbereiche_;
    std::array<std::vector<std::array<double, 3>>, 6> teilbereichPunkte_;
};

Matrixwerte Matrixlauf::lauf()
{
    if (!gruppenRechnen())
        return Matrixwerte{};
    if (!teil2_) {
        teil1Summe();
    } else {
        block2();
        kundenauftrag();
        teil2Zeile();
        teil1Zeile();
        gesamtergebnis();
        entscheiden();
        bestehensvermerke();
    }
    Matrixwerte out = m_.werte(s_.displayNull);
    out.entscheidung = entscheidung_;
    out.ergebniswerte = werte_;
    out.teilbereiche = teilbereiche_;
    out.teilbereichPunkte = teilbereichPunkte_;
    return out;
}

bool Matrixlauf::gruppenRechnen()
{
    const int groups = teil2_ ? 4 : 5;
    for (int g = 1; g <= groups; ++g) {
        const Gruppenwerte* p = gruppen_.gruppe(g);
        if (!p)
            return false;
        teilbereiche_[static_cast<size_t>(g)] = p->teilbereiche;
        const QString record = cand_.text(fieldName(g, teil2_));
        const Gruppenpunktwerte pts = LIESWERTE(record);
        std::vector<std::array<double, 3>>& zeilenPunkte =
            teilbereichPunkte_[static_cast<size_t>(g)];
        for (int j : p->zeilen) {
            std::array<double, 3> punkte{};
            for (int k = 1; k <= 3; ++k)
                punkte[static_cast<size_t>(k - 1)] = takenOver(g) ? 0.0 : pts.wert(3 * (j - 1) + k);
            zeilenPunkte.push_back(punkte);
        }
        if (teil2_ && g == 1)
            kundenauftragZeilen(*p, pts);
        else
            gruppenZeilen(g, *p, record, pts);
    }
    return true;
}

void Matrixlauf::kundenauftragZeilen(const Gruppenwerte& p, const Gruppenpunktwerte& pts)
{
    auto w = [&](int j) { return p.gewichte[static_cast<size_t>(j)]; };
    auto P = [&](int j, int k) { return pts.wert(3 * (j - 1) + k); };
    // The Kundenauftrag: written work and Fachgespräch weighted against each other.
    const double FG = p.fachgespraech;
    const double wKA = p.gruppengewicht;
    m_.set(10, 16, wKA);
    m_.text(1, 1, QStringLiteral("Arbeitsaufgabe"));
    double W = 0;
    for (int j : p.zeilen)
        W += w(j) / 100;
    for (int k = 1; k <= 3; ++k) {
        double sk = 0;
        for (int j : p.zeilen)
            sk += P(j, k) * w(j) / 100;
        m_.dec5(1, 1 + k, divOrZero(sk, W));
        if (takenOver(1))
            m_.set(1, 1 + k, 0);
    }
    m_.dec5(1, 5, m_.v(1, 2) + m_.v(1, 3) + m_.v(1, 4));
    m_.dec5(1, 6, 1 - FG / 100);
    m_.dec5(1, 7, m_.v(1, 5) * m_.v(1, 6));
    m_.dec5(1, 8, 300 * m_.v(1, 6));
    m_.text(2, 1, QStringLiteral("Fachgespräch"));
    for (int k = 1; k <= 3; ++k) {
        m_.dec5(2, 1 + k, pts.wert(15 + k));
        if (takenOver(1))
            m_.set(2, 1 + k, 0);
    }
    m_.dec5(2, 5, m_.v(2, 2) + m_.v(2, 3) + m_.v(2, 4));
    m_.dec5(2, 6, FG / 100);
    m_.dec5(2, 7, m_.v(2, 5) * m_.v(2, 6));
    m_.dec5(2, 8, 300 * m_.v(2, 6));
    for (int r = 1; r <= 2; ++r) {
        const double f = r == 1 ? 1 - FG / 100 : FG / 100;
        m_.set(r, 9, wKA * 0.1);
        m_.dec5(r, 10, m_.v(r, 7) * m_.v(r, 9));
        m_.dec5(r, 11, f * 300 * m_.v(r, 9));
        m_.dec5(r, 12, divOrZero(m_.v(r, 10) * 100, m_.v(r, 11)));
        m_.grade(r);
    }
}

void Matrixlauf::gruppenZeilen(int g, const Gruppenwerte& p, const QString& record,
                               const Gruppenpunktwerte& pts)
{
    auto w = [&](int j) { return p.gewichte[static_cast<size_t>(j)]; };
    auto P = [&](int j, int k) { return pts.wert(3 * (j - 1) + k); };
    const int F = 2 * g - 1;
    const int S = 2 * g;
    m_.text(F, 1, p.titel);
    for (int k = 1; k <= 3; ++k) {
        double sum = 0;
        for (int j : p.zeilen)
            sum += P(j, k) * w(j) / 100;
        m_.set(F, 1 + k, takenOver(g) ? 0.0 : sum);
    }
    m_.dec5(F, 5, m_.v(F, 2) + m_.v(F, 3) + m_.v(F, 4));
    m_.set(F, 6, 1);
    m_.dec5(F, 7, m_.v(F, 5) * m_.v(F, 6));
    m_.dec5(F, 8, 300 * m_.v(F, 6));
    m_.text(F, 13, QString());
    m_.text(F, 14, QString());
    m_.text(S, 1, teil2_ ? QStringLiteral("mündlich") : QStringLiteral("sit.GesprPhase"));
    m_.set(S, 16, p.gruppengewicht);
    const bool wisoArea = wiso_ && g == 4;
    m_.set(S, 9, teil2_ ? (wisoArea ? 0.0 : m_.v(S, 16) * 0.1) : m_.v(S, 16) / 100);

    const bool held = gespraechsZeile(F, S, p, pts);
    if (wisoArea) {
        m_.set(S, 9, 0);
        m_.set(S, 11, 0);
        m_.set(S, 10, 0);
    }

    // An area kept from the previous attempt of Teil 2 takes its stored points.
    if (teil2_ && partTwoRepeated_ && takenOver(g)) {
        const double stored = toDouble(slice(record, 72, 8));
        if (stored > 0) {
            m_.dec5(S, 12, divOrZero(stored, m_.v(S, 16) * 3) * 100);
            m_.set(S, 11, (held ? 900 : 600) * m_.v(S, 9));
            m_.dec5(S, 10, m_.v(S, 12) * m_.v(S, 11) / 100);
            for (int c : {6, 7, 8}) {
                m_.set(S, c, 0);
                m_.set(F, c, 0);
            }
        } else {
            m_.set(S, 12, 0);
            m_.set(S, 10, 0);
        }
    }

    if (m_.v(S, 11) > 0)
        m_.dec5(S, 12, m_.v(S, 10) * 100 / m_.v(S, 11));
    else if (!teil2_)
        m_.set(S, 12, 0);
    m_.grade(S);
    if (wisoArea)
        m_.text(S, 14, QStringLiteral("WiSo befreit"));
}

// The talk-phase or oral row S of a group and what it adds to the written row F; true when
// the group held a talk phase or oral examination.
bool Matrixlauf::gespraechsZeile(int F, int S, const Gruppenwerte& p, const Gruppenpunktwerte& pts)
{
    const double s1 = p.phase1;
    const bool held = pts.gefuehrt1 || pts.gefuehrt2;
    if (pts.gefuehrt1) {
        for (int k = 1; k <= 3; ++k)
            m_.dec5(S, 1 + k, pts.wert(15 + k));
        m_.dec5(S, 5, pts.wert(16) + pts.wert(17) + pts.wert(18));
        m_.set(S, 6, teil2_ ? 1.0 : s1 / 100);
        m_.dec5(S, 7, m_.v(S, 5) * m_.v(S, 6));
        m_.dec0(S, 8, 300 * m_.v(S, 6));
    }
    if (pts.gefuehrt2) {
        // Each phase with its own weight, as the capture page computes and stores them: the
        // examiner cells are the weighted means of the two phases and the factor is the sum
        // of the weights, so that the achieved points are phase 1 x S1 + phase 2 x S2 and the
        // divisor 1 + S1 + S2. With equal weights this is the plain mean and twice S1.
        const double w1 = pts.gefuehrt1 ? s1 : 0;
        const double w2 = p.phase2;
        for (int k = 1; k <= 3; ++k)
            m_.dec5(S, 1 + k, divOrZero(pts.wert(15 + k) * w1 + pts.wert(18 + k) * w2, w1 + w2));
        m_.dec5(S, 5, m_.v(S, 2) + m_.v(S, 3) + m_.v(S, 4));
        m_.set(S, 6, (w1 + w2) / 100);
        m_.dec5(S, 7, m_.v(S, 5) * m_.v(S, 6));
        m_.dec5(S, 8, 300 * m_.v(S, 6));
    }
    if (held) {
        m_.set(F, 6, teil2_ ? 2 : 1);
        m_.dec5(F, 7, m_.v(F, 5) * m_.v(F, 6));
        m_.dec5(F, 8, 300 * m_.v(F, 6));
        const double d = teil2_ ? 1 : 1 + m_.v(S, 6);
        const double mult = teil2_ ? m_.v(F, 6) + m_.v(S, 6) : 1;
        m_.dec5(S, 10, (m_.v(F, 7) + m_.v(S, 7)) / d * m_.v(S, 9));
        m_.dec5(S, 11, 300 * mult * m_.v(S, 9));
    } else {
        m_.set(S, 6, 0);
        m_.set(S, 7, 0);
        m_.set(S, 8, 0);
        m_.dec5(S, 10, m_.v(F, 7) * m_.v(S, 9));
        m_.dec5(S, 11, m_.v(F, 8) * m_.v(S, 9));
    }
    return held;
}

// Teil 1: the part total of the five groups.
void Matrixlauf::teil1Summe()
{
    double sum10 = 0, sum11 = 0, sum16 = 0;
    for (int g = 1; g <= 5; ++g) {
        sum10 += m_.v(2 * g, 10);
        sum11 += m_.v(2 * g, 11);
        sum16 += m_.v(2 * g, 16);
    }
    m_.text(11, 1, QStringLiteral("Teil 1"));
    m_.dec5(11, 10, sum10);
    m_.dec5(11, 11, sum11);
    m_.dec5(11, 16, sum16);
    m_.dec5(11, 12, divOrZero(m_.v(11, 10), m_.v(11, 11)) * 100);
    m_.dec5(11, 2, (100 - T2_) / 100);
    m_.dec5(11, 3, m_.v(11, 12) * m_.v(11, 2));
    m_.grade(11);
}

void Matrixlauf::block2()
{
    if (wiso_) {
        m_.text(7, 6, QStringLiteral(" "));
        m_.text(7, 8, QStringLiteral(" "));
    }

    // Block 2: the areas 2 to 4 (without WiSo for an exempt candidate).
    const std::vector<int> block = wiso_ ? std::vector<int>{4, 6} : std::vector<int>{4, 6, 8};
    m_.text(9, 1, QStringLiteral("Block 2"));
    double weights = 0;
    for (int r : block)
        weights += m_.v(r, 16);
    m_.set(9, 16, weights);
    double weightedSum = 0;
    for (int r : block)
        weightedSum += m_.v(r, 12) * m_.v(r, 16);
    m_.dec5(9, 12, divOrZero(weightedSum, weights));
    m_.dec8(9, 2, divOrZero(m_.v(9, 16), T2_));
    m_.dec8(9, 3, m_.v(9, 12) * m_.v(9, 2));
    m_.text(9, 5, QStringLiteral(" "));
    if (wiso_) {
        m_.dec8(9, 4, divOrZero(m_.v(9, 12) * m_.v(8, 16), T2_));
        m_.text(9, 5, QStringLiteral("WiSo befreit"));
    }
    m_.grade(9);
    m_.set(9, 11, m_.v(9, 16) * 3);
    m_.set(9, 10, m_.v(9, 12) * m_.v(9, 11) / 100);
}

void Matrixlauf::kundenauftrag()
{
    // The Kundenauftrag row.
    m_.text(10, 1, QStringLiteral("Kundenauftrag"));
    for (int c : {7, 8, 10, 11})
        m_.dec5(10, c, m_.v(1, c) + m_.v(2, c));
    m_.set(10, 9, m_.v(10, 16) * 0.1);
    m_.dec5(10, 12, divOrZero(m_.v(10, 10) * 100, m_.v(10, 11)));
    m_.grade(10);
    m_.dec8(10, 2, divOrZero(m_.v(10, 16), T2_));
    m_.dec8(10, 3, m_.v(10, 12) * m_.v(10, 2));
    if (partTwoRepeated_ && m_.v(10, 12) == 0 && takenOver(1)) {
        const double stored = toDouble(slice(cand_.text(QStringLiteral("G1_G")), 72, 8));
        if (stored > 0) {
            // The maximum of the area as its own rows give it: 300 times its factor.
            m_.dec5(10, 12, divOrZero(stored, m_.v(10, 16) * 3) * 100);
            m_.dec5(10, 11, 300 * m_.v(10, 9));
            m_.dec5(10, 10, m_.v(10, 12) * m_.v(10, 11) / 100);
            m_.dec5(10, 7, divOrZero(m_.v(10, 10), m_.v(10, 9)));
            m_.grade(10);
            m_.dec8(10, 3, m_.v(10, 12) * m_.v(10, 2));
        } else {
            m_.set(10, 12, 0);
        }
    }
    m_.set(10, 6, m_.v(10, 16) * 3);
    m_.set(10, 5, m_.v(10, 12) * m_.v(10, 6) / 100);
}

void Matrixlauf::teil2Zeile()
{
    // The row of examination Teil 2.
    m_.text(11, 1, QStringLiteral("Teil 2 "));
    m_.set(11, 16, T2_);
    m_.dec5(11, 5, m_.v(10, 12) * m_.v(10, 2) + m_.v(9, 12) * m_.v(9, 2));
    m_.set(11, 10, m_.v(10, 5) + m_.v(9, 10));
    m_.set(11, 11, m_.v(10, 6) + m_.v(9, 11));
    m_.dec5(11, 12, divOrZero(m_.v(11, 10), m_.v(11, 11)) * 100);
    m_.dec8(11, 2, T2_ / 100);
    m_.dec5(11, 4, m_.v(11, 5) * m_.v(11, 2));
    m_.dec5(11, 3, m_.v(11, 4) / (wiso_ ? 0.9 : 1));
    m_.grade(11);
}

void Matrixlauf::teil1Zeile()
{
    // The row of examination Teil 1.
    m_.text(12, 1, QStringLiteral("Teil 1"));
    m_.set(12, 16, T1_);
    m_.dec5(12, 2, T1_ / 100);
    // A repeat of Teil 1 empties PP, the credit the Teil-1 capture stores for the current
    // attempt: until Teil 1 is captured again nothing of it counts, whatever percentage the
    // repeated attempt left in PP100.
    pp_ = cand_.text(QStringLiteral("PP"));
    const QString& pp = pp_;
    const Number pp100 = parseNumber(cand_.text(QStringLiteral("PP100")));
    if (partOneRepeated_ && pp.trimmed().isEmpty())
        m_.set(12, 12, 0);
    else if (pp100.value != 0)
        m_.setNumber(12, 12, pp100);
    else
        m_.dec5(12, 12, divOrZero(toDouble(pp), m_.v(12, 2)));
    m_.grade(12);
    m_.dec5(12, 3, m_.v(12, 12) * m_.v(12, 2) / (wiso_ ? 0.9 : 1));
}

void Matrixlauf::gesamtergebnis()
{
    // The final result.
    m_.text(13, 1, QStringLiteral("Gesamtergebnis"));
    // Without a result of Teil 1 the whole examination is not decided: no total and no grade,
    // whatever Teil 2 and an earlier attempt's percentage would add up to.
    if (!teil1Ergebnis(cand_)) {
        for (int c : {12, 13, 14})
            m_.text(13, c, QStringLiteral(" "));
        return;
    }
    m_.set(13, 12, m_.v(11, 3) + m_.v(12, 3));
    m_.grade(13);
}

void Matrixlauf::entscheiden()
{
    // The pass decision from the matrix's own figures, through the one mapping of the verdict.
    std::array<Bereichswert, 4> b;
    b[0] = {gradeValue(m_.textOf(10, 13)), m_.v(10, 5), m_.v(10, 6)};
    const int areaRows[3] = {4, 6, 8};
    for (int i = 0; i < 3; ++i) {
        const int r = areaRows[i];
        const double maximum = wiso_ && r == 8 ? 0.0 : 3 * m_.v(r, 16);
        b[static_cast<size_t>(1 + i)] = {gradeValue(m_.textOf(r, 13)),
                                         m_.v(r, 12) * 3 * m_.v(r, 16) / 100, maximum};
    }
    // The Teil-1 credit as the Teil-2 capture reads it: PP as stored for this attempt.
    werte_ = ergebniswerteDesVersuchs(b, toDouble(pp_) / (wiso_ ? 0.9 : 1.0), wiso_);
    const double wKA = m_.v(10, 16);
    entscheidung_ = entscheide(werte_, wKA, wiso_, s_.displayNull);
}

void Matrixlauf::bestehensvermerke()
{
    const Entscheidung& d = entscheidung_;
    // Pass marks: an area graded 1 to 4, or compensated within Block 2 (total reached, no 6 and
    // at most one 5). The Kundenauftrag cannot be compensated: its mark needs its own pass.
    const bool compensated = !d.verletzt[2] && !d.verletzt[3] && !d.verletzt[5];
    const bool kaFailed = d.verletzt[0] || d.verletzt[1];
    for (int r : {4, 6, 8, 10}) {
        const double gv = gradeValue(m_.textOf(r, 13));
        const bool own = gv > 0 && gv < 5;
        if (r == 10 ? (own && !kaFailed) || (compensated && !kaFailed) : own || compensated)
            m_.text(r, 15, QStringLiteral("X"));
    }
    if (kaFailed) {
        for (int r : {1, 2, 3})
            m_.text(r, 15, QStringLiteral(" "));
    }
    if (!d.teil2Bestanden) {
        m_.text(9, 14, QStringLiteral("nicht bestanden"));
        m_.text(9, 15, QStringLiteral(" "));
    }
    if (!d.bestanden) {
        m_.text(13, 14, QStringLiteral("nicht bestanden"));
        m_.text(13, 15, QStringLiteral(" "));
    }
}

} // namespace

Gruppenwerte::Gruppenwerte(Textzeilen p)
    : parameter(std::move(p)), zeilen(gewichteteZeilen(parameter)),
      titel(zelltext(parameter, 8, 2)), gruppengewicht(zellwert(parameter, 8, 3)),
      phase1(zellwert(parameter, 6, 1)), phase2(zellwert(parameter, 7, 1)),
      fachgespraech(zellwert(parameter, 9, 1))
{
    for (int j : zeilen) {
        gewichte[static_cast<size_t>(j)] = zellwert(parameter, j, 3);
        teilbereiche << zelltext(parameter, j, 2).trimmed() + QLatin1Char(' ') +
                            formatPlain(gewichte[static_cast<size_t>(j)]) + QStringLiteral(" %");
    }
}

const Gruppenwerte* Gruppendefinitionen::gruppe(int g)
{
    std::optional<Gruppenwerte>& w = werte_[static_cast<size_t>(g)];
    if (!w) {
        Textzeilen p = lieferant_(g);
        if (p.empty())
            return nullptr;
        w.emplace(std::move(p));
    }
    return &*w;
}

Matrixwerte Matrixwerte::leer(int rows)
{
    std::array<Matrixzelle, 16> zeile;
    for (Matrixzelle& z : zeile)
        z.isText = true;
    return Matrixwerte(std::vector<std::array<Matrixzelle, 16>>(static_cast<size_t>(rows), zeile),
                       false);
}

QString Matrixwerte::operator()(int row, int col) const
{
    const Matrixzelle& x = zelle(row, col);
    if (x.isText)
        return x.text;
    const QString t = NULLTRIM(x.num, displayNull_);
    return t.isEmpty() ? QStringLiteral(" ") : t;
}

double Matrixwerte::wert(int row, int col) const
{
    const Matrixzelle& x = zelle(row, col);
    return x.isText ? toDouble(x.text) : readBack(x.num);
}

void Matrixwerte::setzeText(int row, int col, const QString& text)
{
    zellen_[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)] =
        Matrixzelle{true, text, {}};
}

Ergebnismatrix Matrixwerte::texte() const
{
    Ergebnismatrix out;
    out.entscheidung = entscheidung;
    out.teilbereiche = teilbereiche;
    out.teilbereichPunkte = teilbereichPunkte;
    out.zeilen.resize(zellen_.size());
    for (size_t r = 0; r < zellen_.size(); ++r)
        for (size_t c = 0; c < 16; ++c)
            out.zeilen[r][c] = (*this)(static_cast<int>(r + 1), static_cast<int>(c + 1));
    return out;
}

Matrixwerte AUSGABEWERTE(const Satz& cand, bool teil2, Gruppendefinitionen& gruppen,
                         const GradingSettings& s)
{
    return Matrixlauf(cand, teil2, gruppen, s).lauf();
}

Matrixwerte AUSGABEWERTE(const Satz& cand, bool teil2, const Gruppenlieferant& gruppen,
                         const GradingSettings& s)
{
    Gruppendefinitionen definitionen(gruppen);
    return AUSGABEWERTE(cand, teil2, definitionen, s);
}

Ergebnismatrix AUSGABEMATRIX(const Satz& cand, bool teil2, const Gruppenlieferant& gruppen,
                             const GradingSettings& s)
{
    return AUSGABEWERTE(cand, teil2, gruppen, s).texte();
}

Ergebnismatrix AUSGABEMATRIX(RunContext& context, const Satz& candidate, bool teil2,
                             const QString& period, Tabellenzugang& db,
                             const GradingSettings& settings, bool& abbruch)
{
    return AUSGABEMATRIX(
        candidate, teil2,
        [&](int g) {
            GruppenAbfrage a;
            a.gruppe = QString::number(g);
            a.zeitraum = period;
            a.teil2 = teil2;
            return HOLEGRUPPE(context, db, settings, abbruch, a);
        },
        settings);
}

} // namespace edk
