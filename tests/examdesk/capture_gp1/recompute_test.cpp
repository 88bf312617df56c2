// An independent check of the Teil-1 save: generated candidates of four periods with random
// weighting definitions are loaded into the capture model and saved through the save pipeline
// (without the one-second notice); the stored fields read back by dbfread are recomputed by the
// grading's Python script with exact decimals and must agree byte for byte.
#include "common/foundation/RunContext.h"
#include "examdesk/support/capture_gp1_fixture.h"

#include "examdesk/capture_gp1/ErfassungGP1.h"

#include <QFile>
#include <random>

using namespace edk;
using namespace edk::gp1;
using namespace capturetest;

namespace
{

struct GroupDef {
    QStringList weights; // sub-area weights, contiguous from row 1
    QString W;
};
struct PeriodDef {
    QString period;
    QString s1, s2;
    std::vector<GroupDef> groups;
};

class RecomputeTest : public CaptureTest
{
  protected:
    std::mt19937 rng{20261212};
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(int percent) { return uniform(1, 100) <= percent; }

    PeriodDef definition(const QString& period)
    {
        PeriodDef d{period, QString::number(uniform(0, 25)), QString::number(uniform(0, 25)), {}};
        for (int g = 1; g <= 5; ++g) {
            GroupDef gd;
            // A group's sub-area weights add up to 100 (a weighting that does not is refused):
            // random shares in tenths, the last one takes the rest.
            const int n = uniform(1, 5);
            const auto text = [](int tenths) {
                return tenths % 10 == 0 ? QString::number(tenths / 10)
                                        : QString::number(tenths / 10.0, 'f', 1);
            };
            int rest = 1000;
            for (int k = 1; k < n; ++k) {
                const int tenths = chance(70) ? 10 * uniform(5, 100 / n) : uniform(50, 1000 / n);
                gd.weights << text(tenths);
                rest -= tenths;
            }
            gd.weights << text(rest);
            gd.W = chance(80) ? QString::number(uniform(5, 40))
                              : QString::number(uniform(50, 400) / 10.0, 'f', 1);
            d.groups.push_back(gd);
        }
        Fields f{{"VO", "VO2021"},      {"TEIL", "1"}, {"KZ", "1"},
                 {"DATUM", "20200101"}, {"SG1", d.s1}, {"SG2", d.s2}};
        for (int g = 1; g <= 5; ++g) {
            const GroupDef& gd = d.groups[static_cast<size_t>(g - 1)];
            f[QStringLiteral("GT%1").arg(g)] = QStringLiteral("Gruppe %1").arg(g);
            f[QStringLiteral("GW%1").arg(g)] = gd.W;
            for (int k = 1; k <= gd.weights.size(); ++k) {
                f[QStringLiteral("U%1%2").arg(g).arg(k)] = QString::number(k);
                f[QStringLiteral("B%1%2").arg(g).arg(k)] = QStringLiteral("T%1").arg(k);
                f[QStringLiteral("G%1%2").arg(g).arg(k)] = gd.weights[k - 1];
            }
        }
        makeTable(dp + period + "/" + period.right(4) + "_WICHTUNG.DBF", tables::DBSTRUC_WICHTUNG(),
                  {f});
        return d;
    }
};

} // namespace

TEST_F(RecomputeTest, SavedRecordsAgreeWithExactDecimalRecomputation)
{
    const QStringList periods = {"2021SO", "2021WI", "2022SO", "2022WI"};
    std::vector<PeriodDef> defs;
    for (const QString& p : periods)
        defs.push_back(definition(p));
    examiners({{{"PRNAME", "Lehrer"}, {"GRUPPE", "1"}},
               {{"PRNAME", "Meister"}, {"GRUPPE", "2"}},
               {{"PRNAME", "Geselle"}, {"GRUPPE", "3"}}});

    const int kCandidates = 200;
    std::vector<Fields> recs;
    QJsonArray cases;
    for (int i = 0; i < kCandidates; ++i) {
        const PeriodDef& d = defs[static_cast<size_t>(i % 4)];
        Fields rec{{"PNR", QString::number(i + 1)},
                   {"NAME", QStringLiteral("Kandidat %1").arg(i)},
                   {"JAHR", d.period},
                   {"P1", "Lehrer"},
                   {"P2", "Meister"},
                   {"P3", "Geselle"}};
        QJsonArray groups;
        for (int g = 1; g <= 5; ++g) {
            const GroupDef& gd = d.groups[static_cast<size_t>(g - 1)];
            const bool f1 = chance(40);
            const bool f2 = f1 && d.s2.toInt() > 0 && chance(40);
            const bool empty = chance(4); // a group without any points
            QStringList entries;
            QJsonArray points;
            for (int n = 1; n <= 21; ++n) {
                const bool used =
                    n <= 3 * gd.weights.size() || (n >= 16 && n <= 18 && f1) || (n >= 19 && f2);
                const int v = used && !empty && !chance(3) ? uniform(0, 100) : -1;
                entries << (v < 0 ? QString() : QString::number(v));
                points.append(v);
            }
            rec[QStringLiteral("G%1").arg(g)] = packed(entries, f1, f2);
            QJsonArray w;
            for (int k = 0; k < 5; ++k)
                w.append(k < gd.weights.size() ? gd.weights[k] : QString());
            groups.append(QJsonObject{{"weights", w},
                                      {"s1", f1 ? d.s1 : "0"},
                                      {"s2", f2 ? d.s2 : "0"},
                                      {"W", gd.W},
                                      {"fg", "0"},
                                      {"number", QString::number(g)},
                                      {"points", points},
                                      {"f1", f1},
                                      {"f2", f2}});
        }
        recs.push_back(rec);
        cases.append(QJsonObject{{"kind", "save1"}, {"t1", "30"}, {"groups", groups}});
    }
    candidates(recs);

    int next = 0;
    Gp1Services dienste;
    dienste.suchFenster = [&](const QString&) {}; // replaced below once the model exists
    ErfassungGP1 w(context(), dienste);
    w.dienste().suchFenster = [&](const QString&) {
        // the pick of the candidate window: its period, number and record
        w.UPDATEZEIT(recs[static_cast<size_t>(next)]["JAHR"]);
        w.UPDATESLE2(recs[static_cast<size_t>(next)]["PNR"]);
        w.SUCHRECNO(QString::number(next + 1));
    };
    ASSERT_TRUE(w.SETUP("2021SO"));
    for (next = 0; next < kCandidates; ++next) {
        w.PSHCLEAR();
        w.PSHSUCH();
        ASSERT_EQ(w.SATZNUMMER(), next + 1);
        w.eingabe().mark();
        ui->replies = {ui::Reply::Yes}; // rows with a missing examiner value are saved as 0
        ASSERT_TRUE(w.PSHSAVE(false)) << next;
        ui->replies.clear();
    }

    recompute(cases, {"G1", "G2", "G3", "G4", "G5", "GGW", "ANFORD", "PP100", "PP", "G5_G"});
}
