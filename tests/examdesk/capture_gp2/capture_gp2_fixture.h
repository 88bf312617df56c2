// Stand-ins shared by the Teil-2 capture tests: the window side of an area page, a record
// held in memory, an area definition and a packed area record.
#pragma once

#include "common/grading/Gruppe.h"
#include "common/grading/Tabellenzugang.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/capture_gp1/ErfassungGP1.h"
#include "examdesk/capture_gp2/Bereichsseite.h"
#include "examdesk/capture_gp2/SpeichernGP2.h"
#include "examdesk/support/capture_gp1_fixture.h"

#include <QMap>
#include <QStringList>
#include <map>
#include <memory>

namespace gp2test
{

using namespace edk;
using namespace edk::gp2;

struct Owner : BereichsBesitzer {
    QStringList updates;
    std::map<int, int> images;
    std::map<int, bool> tabok;
    QString title;
    QString noten = QStringLiteral("444");
    QString vo = QStringLiteral("VO2021");
    int rechne = 0;
    int saves = 0;
    void DISPLAYTEXT(int, const QString& t) override { title = t; }
    void UPDATE(const QString& p, const QString& q, int g, double w) override
    {
        updates << QStringLiteral("%1|%2|%3|%4").arg(p, q).arg(g).arg(w);
    }
    void ENABLERECHNE() override {}
    void PRUEFCHANGE() override {}
    void SETTABIMAGE(int page, int image) override { images[page] = image; }
    void TABOK(bool ok, int index) override { tabok[index] = ok; }
    QString VERORDNUNG() const override { return vo; }
    QString GETZEIT() const override { return QStringLiteral("2024SO"); }
    void PSHRECHNE(bool) override { ++rechne; }
    void PSHSAVE() override { ++saves; }
    QString NOTEN() const override { return noten; }
    shell::Merkwerte& merkwerte() override { return testsupport::merkwerte(); }
    UnsavedInput input;
    UnsavedInput& eingabe() override { return input; }
};

struct Rec : Satz {
    QMap<QString, QString> f;
    QString text(const QString& n) const override { return f.value(n); }
    bool hasField(const QString& n) const override { return f.contains(n); }
};

// What a Teil-2 window that loaded record `recno` of the candidate table holds now (an empty
// stand when the record cannot be read: every save then refuses).
inline tables::Satzstand geladenGP2(RunContext& context, int recno)
{
    tables::Satzstand stand;
    std::unique_ptr<tables::Db> db = context.engine().open(
        tables::tableFile(context, QStringLiteral("PRUEFUNG")), tables::Share::Shared);
    if (db && db->isOpen() && db->goTo(static_cast<uint32_t>(recno)))
        stand = ladestandGP2(*db);
    if (db)
        db->closeUnchanged(); // read only
    return stand;
}

// GRUPPENPARAMETER of Teil 2: sub-area weights, the extra row's weight, the area weight and
// (area 1) the Fachgespräch weight.
inline Textzeilen definition(int area, QStringList weights, QString gw, QString fg = QString(),
                             QString extra = QStringLiteral("0"))
{
    Textzeilen t(9);
    int count = 0;
    double sum = 0;
    for (int k = 0; k < 5; ++k) {
        const QString w = k < weights.size() ? weights[k] : QString();
        if (!w.isEmpty()) {
            t[k] = {QString::number(k + 1), QStringLiteral("Teil %1").arg(k + 1), w};
            ++count;
            sum += w.toDouble();
        } else {
            t[k] = {QString(), QString(), QStringLiteral("0")};
        }
    }
    t[5] = {extra, QString(), QString::number(sum)};
    t[6] = {QString(), QString(), QString::number(count)};
    t[7] = {QString(), QStringLiteral("Bereich %1").arg(area), gw};
    t[8] = {fg, QString::number(area)};
    return t;
}

inline QString bereichssatz(const QStringList& entries, bool held)
{
    QString r;
    for (int i = 0; i < 18; ++i)
        r += (i < entries.size() ? entries[i] : QString()).rightJustified(3, QLatin1Char(' '));
    return r + QString(9, ' ') + (held ? "T" : "F") + "  12,0 ";
}

// Teil 2 of trade area 1 in a weighting table: Kundenauftrag 50 % (one sub-area of 75,
// Fachgespräch 25), Systementwurf 20 %, Funktions- und Systemanalyse 20 %, WiSo 10 % (one
// sub-area of 100 each).
inline capturetest::Fields teil2Definition()
{
    capturetest::Fields f{
        {"VO", "VO2021"},   {"TEIL", "2"}, {"KZ", "1"},  {"DATUM", "20240301"}, {"FG2", "25"},
        {"GT1", "Auftrag"}, {"GW1", "50"}, {"U11", "1"}, {"B11", "Planen"},     {"G11", "75"}};
    const char* titel[] = {"Entwurf", "Analyse", "WiSo"};
    const char* gewicht[] = {"20", "20", "10"};
    for (int a = 2; a <= 4; ++a) {
        f[QStringLiteral("GT%1").arg(a)] = QString::fromUtf8(titel[a - 2]);
        f[QStringLiteral("GW%1").arg(a)] = QString::fromLatin1(gewicht[a - 2]);
        f[QStringLiteral("U%1").arg(a) + "1"] = QStringLiteral("1");
        f[QStringLiteral("B%1").arg(a) + "1"] = QStringLiteral("Teil");
        f[QStringLiteral("G%1").arg(a) + "1"] = QStringLiteral("100");
    }
    return f;
}

// A candidate of 2024SO in both parts (trade 1, rules VO2021, requirement counts the loads
// check finds nothing to mend in), naming the three examiners of Teil2Daten in both parts when
// `mitPruefern`.
inline capturetest::Fields kandidat2024(const char* pnr, const char* name, bool mitPruefern = true)
{
    capturetest::Fields f{{"JAHR", "2024SO"},    {"PNR", pnr},           {"JAHR_G", "2024SO"},
                          {"PNR_G", pnr},        {"NAME", name},         {"BERUF", "1"},
                          {"VERSION", "VO2021"}, {"ANFORD", "333311111"}};
    if (mitPruefern)
        for (const char* p : {"P1", "P2", "P3"}) {
            const QString wer = QLatin1String(p) == QLatin1String("P1")   ? "Lehrer"
                                : QLatin1String(p) == QLatin1String("P2") ? "Meister"
                                                                          : "Geselle";
            f[QLatin1String(p)] = wer;
            f[QLatin1String(p) + QStringLiteral("_G")] = wer;
        }
    return f;
}

// A data path with the Teil-2 weighting table of 2024SO and the three examiners of the
// candidates' records.
class Teil2Daten : public capturetest::CaptureTest
{
  protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        append(dp + "2024SO/24SO_WICHTUNG.DBF", {teil2Definition()});
        examiners({{{"PRNAME", "Lehrer"}, {"GRUPPE", "1"}},
                   {{"PRNAME", "Meister"}, {"GRUPPE", "2"}},
                   {{"PRNAME", "Geselle"}, {"GRUPPE", "3"}}});
    }
};

// Types one value into the three fields of a Teil-2 area page, as a user does.
inline void bereichTippen(Bereichsseite& s, const QString& v)
{
    for (int n : {1, 2, 3}) {
        s.feldBetreten(n);
        s.getippt(n, v);
        s.feldVerlassen(n);
    }
}

// Types one value into every field of Teil 1's five groups.
inline void teil1Tippen(edk::gp1::ErfassungGP1& m, const QString& v)
{
    for (int g = 1; g <= 5; ++g) {
        edk::gp1::Gruppenseite& s = m.seite(g);
        for (int n = 1; n <= 3 * s.zeilen(); ++n) {
            s.feldBetreten(n);
            s.getippt(n, v);
            s.feldVerlassen(n);
        }
    }
}

// A Teil-1 window that loaded record 1 by its number.
inline std::unique_ptr<edk::gp1::ErfassungGP1> teil1Fenster(RunContext& context)
{
    auto m = std::make_unique<edk::gp1::ErfassungGP1>(context, edk::gp1::Gp1Services{});
    EXPECT_TRUE(m->SETUP());
    m->EDITCHANGE("SLE2", "1");
    m->taste_Enter();
    EXPECT_EQ(m->SATZNUMMER(), 1);
    return m;
}

} // namespace gp2test
