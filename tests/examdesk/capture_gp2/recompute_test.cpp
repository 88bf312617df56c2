// An independent check of the Teil-2 save: generated candidates (first attempts, WiSo-exempt
// candidates and repeaters with kept areas) are loaded into the four area pages, whose results
// fill the result panel, and saved through the save pipeline; the stored fields read back by
// dbfread are recomputed by the grading's Python script with exact decimals.
#include "capture_gp2_fixture.h"
#include "examdesk/capture_gp2/Ergebnisfeld.h"
#include "examdesk/capture_gp2/SpeichernGP2.h"

#include <QFile>
#include <algorithm>
#include <random>

using testsupport::context;

using namespace gp2test;
using capturetest::CaptureTest;
using capturetest::Fields;

namespace
{

// The window side: page results go into the panel.
struct PanelOwner : Owner, BereichsZugang {
    Steuerzustand z;
    Ergebnisfeld panel{context(), z, *this};
    void UPDATE(const QString& p, const QString& q, int g, double w) override
    {
        panel.UPDATE(p, q, g, w);
    }
    void SETMEP(int, bool, const QString&, int) override {}
    void SETCHK1(int, int) override {}
    bool bereich1Vollstaendig() const override { return true; }
    Teil2Wichtung wichtungen() const override { return wichtung; }
};

class Gp2RecomputeTest : public CaptureTest
{
  protected:
    std::mt19937 rng{20261213};
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(int percent) { return uniform(1, 100) <= percent; }
    QString sum7(double v) { return formatFixed(v, 2, 7); }
};

} // namespace

TEST_F(Gp2RecomputeTest, SavedRecordsAgreeWithExactDecimalRecomputation)
{
    const int kCandidates = 300;
    std::vector<Fields> recs;
    std::vector<std::array<Textzeilen, 4>> defs;
    QJsonArray cases;
    for (int i = 0; i < kCandidates; ++i) {
        const bool wiso = chance(15);
        const bool repeater = chance(25);
        const QString fg = QString::number(uniform(20, 30));
        QString kept = "    ";
        // Teil 1 has a result (0): without one nothing is passed.
        Fields rec{{"JAHR_G", "2024SO"}, {"PNR_G", QString::number(i + 1)}, {"PP", "0"}};
        QString ggw(105, ' ');
        // area weights of a real definition add up to 100, WiSo weighs 10 (the exemption
        // credits the rest divided by 0,9)
        std::array<int, 4> areaWeights{uniform(30, 60), 0, 0, 10};
        areaWeights[1] = uniform(5, 85 - areaWeights[0]);
        areaWeights[2] = 90 - areaWeights[0] - areaWeights[1];
        std::array<Textzeilen, 4> d;
        QJsonArray areas;
        for (int a = 1; a <= 4; ++a) {
            // sub-area weights add up to 100, on area 1 to 100 less the Fachgespräch weight
            const int n = uniform(1, 5);
            const int tenths = 10 * (a == 1 ? 100 - fg.toInt() : 100);
            std::vector<int> cuts{0, tenths};
            while (static_cast<int>(cuts.size()) < n + 1) {
                const int cut =
                    chance(60) ? 10 * uniform(1, tenths / 10 - 1) : uniform(1, tenths - 1);
                if (std::find(cuts.begin(), cuts.end(), cut) == cuts.end())
                    cuts.push_back(cut);
            }
            std::sort(cuts.begin(), cuts.end());
            QStringList weights;
            for (int k = 0; k < n; ++k)
                weights << formatPlain((cuts[k + 1] - cuts[k]) / 10.0).replace(',', '.');
            const QString W = QString::number(areaWeights[a - 1]);
            d[a - 1] = definition(a, weights, W, a == 1 ? fg : QString());
            const bool keep = repeater && chance(50);
            const bool held = a == 1 || chance(30);
            QStringList padded = weights;
            while (padded.size() < 5)
                padded << QString();
            QJsonObject area{{"weights", QJsonArray::fromStringList(padded)},
                             {"W", W},
                             {"fg", a == 1 ? fg : "0"},
                             {"number", QString::number(a)},
                             {"kept", keep},
                             {"f1", held},
                             {"f2", false},
                             {"s1", "0"},
                             {"s2", "0"}};
            QJsonArray pts;
            QStringList entries;
            for (int k = 1; k <= 18; ++k) {
                const bool used = k <= 3 * n || (k >= 16 && held);
                const int v = used && !chance(4) ? uniform(0, 100) : -1;
                pts.append(v);
                entries << (v < 0 ? QString() : QString::number(v));
            }
            for (int k = 19; k <= 21; ++k)
                pts.append(-1);
            area["points"] = pts;
            if (keep) {
                kept[a - 1] = '1';
                // the earlier attempt's weighted sums and, for area 1, Fachgespräch points
                QJsonArray sums;
                QString slot;
                for (int x = 0; x < (a == 1 ? 6 : 3); ++x) {
                    // a written sum reaches 100 less the Fachgespräch weight on area 1
                    const int top = a == 1 ? 100 - fg.toInt() : 100;
                    const double v = x < 3 ? uniform(0, 100 * top) / 100.0 : uniform(0, 100);
                    sums.append(sum7(v));
                    slot += sum7(v);
                }
                area["sums"] = sums;
                ggw.replace(a == 1 ? 0 : 21 * a, slot.size(), slot);
            }
            if (a == 4 && wiso && !keep)
                rec["G4_G"] = "F" + QString(99, ' ');
            else
                rec[QStringLiteral("G%1_G").arg(a)] = bereichssatz(entries, held && a != 1);
            area["stored"] = rec[QStringLiteral("G%1_G").arg(a)];
            areas.append(area);
        }
        if (repeater)
            rec["G5_G"] = kept;
        rec["GGW_G"] = ggw;
        // The Teil-1 credit stored in the record, and as the panel shows it (divided by 0,9 for
        // an exempt candidate): the save decides the pass flag from the record.
        const double pp = uniform(0, 30000) / 1000.0;
        rec["PP"] = formatFixed(pp, 3);
        const QString t27 = wiso && kept[3] != '1' ? formatFixed(roundCommercial(pp / 0.9, 5), 5)
                                                   : formatFixed(pp, 3);
        recs.push_back(rec);
        defs.push_back(d);
        cases.append(QJsonObject{{"kind", "save2"},
                                 {"wiso", wiso && kept[3] != '1'},
                                 {"t27", t27},
                                 {"ggw", ggw},
                                 {"areas", areas}});
    }
    candidates(recs);

    for (int i = 0; i < kCandidates; ++i) {
        const QJsonObject c = cases[i].toObject();
        PanelOwner owner;
        owner.panel.cneu = "VO2021";
        owner.panel.lwiso = c["wiso"].toBool();
        owner.z.setText("TXT27", c["t27"].toString());
        const CancelToken abbruch;
        std::array<std::unique_ptr<Bereichsseite>, 4> pages;
        Rec r;
        for (const auto& [k, v] : recs[static_cast<size_t>(i)])
            r.f[k] = v;
        for (int a = 1; a <= 4; ++a) {
            const Textzeilen d = defs[static_cast<size_t>(i)][a - 1];
            pages[a - 1] = std::make_unique<Bereichsseite>(
                context(), a, owner,
                [d](const QString&, const QString&, const QString&) { return d; }, abbruch);
            ASSERT_TRUE(pages[a - 1]->SETUP(a, "2024SO"));
        }
        for (int a = 1; a <= 4; ++a) {
            if (c["areas"].toArray()[a - 1].toObject()["kept"].toBool())
                pages[a - 1]->UPWHOLER(r);
            else
                pages[a - 1]->UPDATE(r);
        }
        const std::array<const Bereichsseite*, 4> s{pages[0].get(), pages[1].get(), pages[2].get(),
                                                    pages[3].get()};
        tables::Satzstand geladen = geladenGP2(context(), i + 1);
        ASSERT_EQ(speichernGP2(
                      context(), nullptr, geladen,
                      [&](const Satz& stored) { return satzGP2(context(), stored, s, owner.z); }),
                  Speicherung::Geschrieben)
            << i << " " << owner.z.text("TXT7").toStdString() << " "
            << QJsonDocument(c).toJson(QJsonDocument::Compact).toStdString();
    }

    recompute(cases, {"G1_G", "G2_G", "G3_G", "G4_G", "GGW_G", "ANFORD", "PP_G", "OK"});
}
