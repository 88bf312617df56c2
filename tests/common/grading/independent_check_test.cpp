// An independent check of the weighted results: a few hundred generated candidates are graded
// here and recomputed by a separate Python script with exact decimal arithmetic
// (decimal.ROUND_HALF_UP); every figure must agree to the last decimal.
#include "common/grading/Matrix.h"
#include "common/grading/Seite.h"

#include "fakes.h"
#include "support/temp_env.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <random>

using namespace edk;
using namespace gradingtest;

namespace
{

// One generated group in three forms that must describe the same data: params() and record() feed
// the grading functions, json() feeds the script. A field added to one form has to reach the
// others, or the two calculations work on different input.
struct Group {
    QStringList weights; // five texts, "" blank
    QString s1, s2, W, fg, number;
    std::vector<int> points; // 21 entries, -1 blank
    bool f1 = false, f2 = false;

    Textzeilen params() const
    {
        return groupParams(weights, s1, s2, W, fg, number, QStringLiteral("G") + number);
    }
    QString record() const { return packGroup(points, f1, f2); }
    // Blank points go out as -1 instead of being left out, so the place in the array still tells
    // which entry a number belongs to.
    QJsonObject json() const
    {
        QJsonArray w, p;
        for (const QString& x : weights)
            w.append(x);
        for (int x : points)
            p.append(x);
        return QJsonObject{{"weights", w},     {"s1", s1},    {"s2", s2}, {"W", W},  {"fg", fg},
                           {"number", number}, {"points", p}, {"f1", f1}, {"f2", f2}};
    }
};

// All draws come from one seeded engine, so adding or reordering a draw changes every later value.
// The standard does not fix the algorithm of uniform_int_distribution, so the candidates may
// differ between standard libraries; the script reads them from the file and does not depend on
// that.
class Generator
{
  public:
    explicit Generator(unsigned seed) : rng_(seed) {}
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int percent) { return uniform(1, 100) <= percent; }
    QString weight()
    {
        // whole numbers, halves and a few one-decimal weights
        const int tenths = uniform(1, 600);
        // The integer division drops the tenth: 37 gives 3, and anything below 10 gives a weight
        // of 0. The other branch would keep 37 as 3.7.
        if (chance(60))
            return QString::number(tenths / 10);
        return formatFixed(tenths / 10.0, 1);
    }
    Group group(int number, bool teil2)
    {
        Group g;
        g.number = QString::number(number);
        const int n = uniform(1, 5);
        // The first sub-area always gets a weight. Later ones are left blank in about 15 percent
        // of cases although they may still hold points, which tests that unweighted points are
        // handled alike on both sides.
        for (int k = 0; k < 5; ++k)
            g.weights << (k < n && !(k > 0 && chance(15)) ? weight() : QString());
        if (!teil2) {
            g.s1 = chance(70) ? QString::number(uniform(0, 30)) : QString();
            g.s2 = chance(50) ? QString::number(uniform(0, 30)) : QString();
        }
        g.W = QString::number(uniform(5, 40));
        g.fg = teil2 && number == 1 ? QString::number(uniform(0, 40)) : QString();
        for (int i = 0; i < 21; ++i) {
            const bool extra = i >= 15;
            // Entries 0 to 14 are five sub-areas of three examiners, so with n = 2 the entries 0
            // to 5 are used. Entries 15 to 17 serve both parts, 18 to 20 Teil 1 only.
            const bool used = extra ? (teil2 ? i < 18 : true) : i / 3 < n;
            g.points.push_back(used && !chance(5) ? uniform(0, 100) : -1);
        }
        g.f1 = chance(50);
        // The second flag is set only together with the first, and never in Teil 2.
        g.f2 = !teil2 && g.f1 && chance(40);
        return g;
    }

  private:
    std::mt19937 rng_;
};

QString value(double v)
{
    return formatPlain(v);
}

} // namespace

TEST(IndependentCheck, WeightedResultsAgreeWithExactDecimalRecomputation)
{
    Generator gen(20240611);
    QJsonArray cases;
    const int kPages = 300, kPart1 = 150, kPart2 = 200;

    for (int i = 0; i < kPages; ++i) {
        // Odd pages are Teil 2, which has four groups instead of five. Group 1 of Teil 2 is the
        // one that can carry a Fachgespräch weight.
        const bool teil2 = i % 2 == 1;
        Group g = gen.group(teil2 ? gen.uniform(1, 4) : gen.uniform(1, 5), teil2);
        const Seitenergebnis e = RECHNEARRAY(LIESDATEN(g.record()), g.params(), teil2);
        QJsonObject res;
        for (int k = 1; k <= 63; ++k)
            res.insert(QString::number(k), value(e(k)));
        cases.append(
            QJsonObject{{"kind", "page"}, {"teil2", teil2}, {"group", g.json()}, {"result", res}});
    }

    for (int i = 0; i < kPart1 + kPart2; ++i) {
        const bool teil2 = i >= kPart1;
        GradingSettings s;
        s.wichtungT1 = gen.chance(80) ? 30 : gen.uniform(20, 40);
        s.wichtungT2 = 100 - s.wichtungT1;
        std::vector<Group> groups;
        Record rec;
        for (int g = 1; g <= (teil2 ? 4 : 5); ++g) {
            groups.push_back(gen.group(g, teil2));
            rec[teil2 ? QStringLiteral("G%1_G").arg(g) : QStringLiteral("G%1").arg(g)] =
                groups.back().record();
        }
        const bool wiso = teil2 && gen.chance(15);
        // The record is replaced after the group was generated, so the group's JSON still holds
        // points for area 4. The script learns of the exemption through the separate "wiso" value.
        if (wiso)
            rec["G4_G"] = QStringLiteral("F") + QString(70, ' ');
        // PP100 and PP are drawn independently and need not match each other; PP100 is blank in
        // about a fifth of the cases.
        const QString pp100 = gen.chance(80) ? formatFixed(gen.uniform(0, 10000) / 100.0, 2) : "";
        const QString pp = formatFixed(gen.uniform(0, 3000) / 100.0, 2);
        rec["PP100"] = pp100;
        rec["PP"] = pp;
        const Ergebnismatrix m = AUSGABEMATRIX(
            RecordSatz(rec), teil2,
            [&](int g) { return groups[static_cast<size_t>(g - 1)].params(); }, s);
        ASSERT_FALSE(m.empty());
        QJsonArray rows;
        for (const Matrixzeile& z : m.zeilen) {
            QJsonArray row;
            for (const QString& c : z)
                row.append(c);
            rows.append(row);
        }
        QJsonArray gj;
        for (const Group& g : groups)
            gj.append(g.json());
        cases.append(QJsonObject{{"kind", "matrix"},
                                 {"teil2", teil2},
                                 {"groups", gj},
                                 {"wiso", wiso},
                                 {"pp100", pp100},
                                 {"pp", pp},
                                 {"t1", s.wichtungT1},
                                 {"t2", s.wichtungT2},
                                 {"passed", m.entscheidung.bestanden},
                                 {"part2passed", m.entscheidung.teil2Bestanden},
                                 {"rows", rows}});
    }

    testsupport::TempDir dir;
    const QString data = dir.file("cases.json");
    QFile f(data);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(cases).toJson(QJsonDocument::Compact));
    // Closing writes out what is still buffered; the script could otherwise read a truncated file.
    f.close();

    QString out;
    const int rc = testsupport::runProgram(
        testsupport::systemPython(),
        {QStringLiteral(EDK_SOURCE_DIR "/tests/common/grading/recompute.py"), data}, &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    // Exit code 0 alone would also fit a run that read too few cases, so the script's own count
    // must match: 300 pages and 350 matrices.
    EXPECT_TRUE(out.contains(
        QStringLiteral("checked %1 pages and %2 matrices").arg(kPages).arg(kPart1 + kPart2)))
        << out.toStdString();
}
