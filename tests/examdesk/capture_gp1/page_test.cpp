// The Teil-1 group page without widgets: loading, computing and packing (golden cases of the page
// layout) and the input handling (100-point test, entry-mode jumps, talk-phase boxes, task-table
// values), and the summary panel as a pure function.
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/grading/Zahl.h"
#include "examdesk/capture_gp1/Gruppenseite.h"
#include "examdesk/capture_gp1/Uebersicht.h"
#include "platform/ui/scripted_ui.h"

#include "support/run_context.h"
#include <QMap>
#include <gtest/gtest.h>
#include <ostream>

using testsupport::context;

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace edk;
using namespace edk::gp1;

namespace
{

struct Owner : SeitenBesitzer {
    QStringList updates;
    std::map<int, int> images;
    int pruefchange = 0;
    QString title;
    void DISPLAYTEXT(int, const QString& t) override { title = t; }
    void UPDATE(const QString& p, const QString& q, int g, double w) override
    {
        updates << QStringLiteral("%1|%2|%3|%4").arg(p, q).arg(g).arg(w);
    }
    void ENABLERECHNE() override {}
    void PRUEFCHANGE() override { ++pruefchange; }
    void SETTABIMAGE(int page, int image) override { images[page] = image; }
    shell::Merkwerte& merkwerte() override { return testsupport::merkwerte(); }
    UnsavedInput input;
    UnsavedInput& eingabe() override { return input; }
};

struct Rec : Satz {
    QMap<QString, QString> f;
    QString text(const QString& n) const override { return f.value(n); }
    bool hasField(const QString& n) const override { return f.contains(n); }
};

// GRUPPENPARAMETER with the given sub-area weights (empty = not in use), talk-phase weights and
// group weight.
Textzeilen definition(QStringList weights, QString sg1, QString sg2, QString gw)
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
    t[5] = {sg1, QStringLiteral("Gespräch 1"), QString::number(sum)};
    t[6] = {sg2, QStringLiteral("Gespräch 2"), QString::number(count)};
    t[7] = {QString(), QStringLiteral("Planung und Aufbau"), gw};
    t[8] = {QString(), QStringLiteral("1")};
    return t;
}

QString record(const QStringList& entries, bool f1, bool f2)
{
    QString r;
    for (int i = 0; i < 21; ++i)
        r += (i < entries.size() ? entries[i] : QString()).rightJustified(3, QLatin1Char(' '));
    return r + (f1 ? "T" : "F") + (f2 ? "T" : "F");
}

class PageTest : public ::testing::Test
{
  protected:
    ui::ScopedUi ui;
    Owner owner;
    Textzeilen def = definition({"40", "30", "30"}, "10", "10", "30");
    std::unique_ptr<Gruppenseite> page;

    void make(const Textzeilen& d)
    {
        def = d;
        page = std::make_unique<Gruppenseite>(
            context(), 1, owner, [this](const QString&, const QString&) { return def; });
        ASSERT_TRUE(page->SETUP(1, QStringLiteral("2024SO")));
    }
    void load(const QString& g1)
    {
        Rec r;
        r.f[QStringLiteral("G1")] = g1;
        page->UPDATE(r);
        owner.input.clear();
    }
    void type(int n, const QString& t)
    {
        page->feldBetreten(n);
        page->getippt(n, t);
        page->feldVerlassen(n);
    }
    QString cell(int n) const { return page->z().text(QStringLiteral("TXT%1").arg(n)); }
    QString field(int n) const { return page->z().text(Gruppenseite::feld(n)); }
    void SetUp() override
    {
        context().setUi(&ui.get());
        context().settings().DisplayNull = false;
        context().settings().ErfassModus = QStringLiteral("3");
        make(def);
    }
};

} // namespace

TEST_F(PageTest, SetupShowsTheDefinitionAndPacksTheFields)
{
    EXPECT_EQ(owner.title, "Planung und Aufbau");
    EXPECT_EQ(page->z().text("GRP1"), "Planung und Aufbau");
    EXPECT_EQ(cell(1), "3");
    EXPECT_EQ(cell(100), "30");
    EXPECT_EQ(cell(131), "40");
    EXPECT_EQ(owner.images[1], 2);
    page->setzeFeld(1, "5");
    page->setzeFeld(3, "100");
    EXPECT_EQ(page->SCHREIBSATZ(), QStringLiteral("  5   100") + QString(54, ' ') + "FF 30,0 ");
    EXPECT_EQ(page->LESEANFORDERUNG(), "3");
}

TEST_F(PageTest, LoadFillsRowsInUseAndLocksTheOthers)
{
    // a previous candidate's points in rows 4 and 5 must not survive a load
    page->setzeFeld(10, "77");
    page->setzeFeld(14, "66");
    load(record({"80", "70", "60", "90", "90", "90", "50", "60", "70", "11", "12", "13"}, true,
                false));
    for (int n = 1; n <= 9; ++n) {
        EXPECT_FALSE(field(n).isEmpty()) << n;
        EXPECT_TRUE(page->z().aktiv(Gruppenseite::feld(n))) << n;
    }
    for (int n = 10; n <= 15; ++n) {
        EXPECT_TRUE(field(n).isEmpty()) << n;
        EXPECT_FALSE(page->z().aktiv(Gruppenseite::feld(n))) << n;
    }
    EXPECT_EQ(page->SCHREIBSATZ().mid(27, 18), QString(18, ' '));
    // the stored row 4 still counts in its "PSum" cell, as stored
    EXPECT_EQ(cell(144), "36,00");
    // talk phase 1 held with weight 10: ticked, editable, label "/ 1,10"; phase 2 locked
    EXPECT_TRUE(page->z().haken("CHK1"));
    EXPECT_TRUE(page->z().aktiv("SLE16"));
    EXPECT_EQ(page->z().pinsel("SLE16"), Pinsel::Eingabe);
    EXPECT_FALSE(page->z().aktiv("SLE19") && page->z().pinsel("SLE19") == Pinsel::Eingabe);
    EXPECT_EQ(cell(129), "gewicht.Summe A+B bereinigt / 1,10");
    EXPECT_EQ(cell(171), "10");
    EXPECT_EQ(owner.images[1], 2); // talk-phase fields of a held phase are empty
}

TEST_F(PageTest, ComputesTheGroupWithATalkPhase)
{
    load(record({"80", "70", "60", "90", "90", "90", "50", "60", "70", "", "", "", "", "", "", "60",
                 "60", "60"},
                true, false));
    EXPECT_EQ(owner.images[1], 1); // every field in use held a value
    EXPECT_EQ(owner.updates.last(), "215,45|71,82|1|30");
    EXPECT_EQ(cell(401), "74,00");
    EXPECT_EQ(cell(174), "6,00");
    EXPECT_EQ(cell(173), "10,00");
    EXPECT_EQ(cell(301), "110,00");
    EXPECT_EQ(cell(312), "215,45");
    EXPECT_EQ(page->LESEGEWSUMMEN(), "  72,73  71,82  70,91");
    EXPECT_FALSE(owner.input.pending());

    // no talk phase: divisor 1, "Summe bereinigt" equals row S; zero cells follow DisplayNull
    for (bool on : {false, true}) {
        context().settings().DisplayNull = on;
        make(definition({"40", "30", "30"}, "10", "10", "30"));
        load(record({"100", "100", "100", "100", "100", "100", "100", "100", "100"}, false, false));
        EXPECT_EQ(owner.updates.last(), "300|100|1|30");
        EXPECT_EQ(cell(129), "gewicht.Summe A+B bereinigt / 1,0");
        EXPECT_EQ(cell(301), on ? "0" : "");
        EXPECT_EQ(cell(309), "100,00");
    }
}

TEST_F(PageTest, ZeroSumsAndZeroCountsFollowTheDisplaySetting)
{
    for (bool on : {false, true}) {
        context().settings().DisplayNull = on;
        make(definition({}, "", "", "30"));
        load(record({}, false, false));
        // the stored weighted sums do not follow the display: zero is stored blank
        EXPECT_EQ(page->LESEGEWSUMMEN(), QString(21, ' '));
        EXPECT_EQ(page->LESEANFORDERUNG(), on ? "0" : "");
        EXPECT_FALSE(page->z().aktiv("SLE1"));
        EXPECT_TRUE(page->z().aktiv("CHK1"));
        EXPECT_EQ(owner.images[1], 1); // nothing in use, nothing missing
    }
}

TEST_F(PageTest, LeavingAFieldTestsTheLimitAndRecomputes)
{
    load(record({}, false, false));
    type(1, "100");
    EXPECT_TRUE(ui->boxes.empty());
    EXPECT_EQ(page->eingaben().punkte[0], "100");
    EXPECT_EQ(testsupport::merkwerte().LETZTER_WERT, "100");
    EXPECT_EQ(cell(141), "100,00"); // recomputed at once (IMMER_RECHNEN after the load)
    type(2, "101");
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "Fehler");
    EXPECT_EQ(ui->boxes[0].text, "Sie haben mehr als 100 Punkte vergeben");
    EXPECT_EQ(field(2), "");
    EXPECT_EQ(page->eingaben().punkte[1], "");
    EXPECT_EQ(page->z().fokus(), "SLE2");
    EXPECT_EQ(testsupport::merkwerte().LETZTER_WERT, "101");
    // "+" types the text of the field left last
    type(1, "100");
    page->plus(4);
    EXPECT_EQ(field(4), "100");
}

TEST_F(PageTest, EntryModesJumpAndCopy)
{
    struct Case {
        const char* modus;
        int rows;
        int n;
        QStringList filled; // fields that show the value afterwards
        QString focus;      // "" = left where the dialog put it
    } cases[] = {
        {"3", 5, 4, {"SLE4"}, ""},
        {"2", 5, 4, {"SLE4", "SLE5"}, "SLE6"},
        {"1", 5, 10, {"SLE10", "SLE11", "SLE12"}, "SLE13"},
        {"1", 5, 13, {"SLE13", "SLE14", "SLE15"}, "SLE15"},
        {"1", 3, 7, {"SLE7", "SLE8", "SLE9"}, "SLE9"},
        {"1", 5, 16, {"SLE16", "SLE17", "SLE18"}, "SLE18"},
        {"", 3, 1, {"SLE1", "SLE2", "SLE3"}, "SLE4"}, // any other mode acts as "1"
        {"1", 5, 5, {"SLE5"}, ""},                    // not a P1 field
    };
    for (const Case& c : cases) {
        QStringList w = {"20", "20", "20", "20", "20"};
        make(definition(w.mid(0, c.rows), "10", "10", "30"));
        load(record({}, true, false));
        context().settings().ErfassModus = QString::fromUtf8(c.modus);
        page->z().setFokus("SLE99");
        type(c.n, "70");
        for (int n = 1; n <= 21; ++n) {
            const bool want = c.filled.contains(Gruppenseite::feld(n));
            EXPECT_EQ(field(n) == "70", want) << c.modus << " " << c.n << " SLE" << n;
        }
        EXPECT_EQ(page->z().fokus(), c.focus.isEmpty() ? Gruppenseite::feld(c.n) : c.focus)
            << c.modus << " " << c.n;
        // unchanged value: stored again, no jump
        page->z().setFokus("SLE99");
        type(c.n, "70");
        EXPECT_EQ(page->z().fokus(), Gruppenseite::feld(c.n));
    }
}

TEST_F(PageTest, TalkPhaseBoxes)
{
    load(record({}, false, false));
    EXPECT_TRUE(page->z().aktiv("CHK2"));
    page->BUTTONCLICK(2, true); // before box 1
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "Fehler in Anforderung");
    EXPECT_EQ(ui->boxes[0].text,
              "TAB-Planung und Aufbau\r\nVor Anwahl der 2.Checkbox muss immer erst die "
              "1.situative Gesprächsphase ausgefüllt sein!");
    EXPECT_FALSE(page->z().haken("CHK2"));

    page->BUTTONCLICK(1, true);
    EXPECT_EQ(cell(171), "10");
    EXPECT_EQ(page->GRUPPE()[5][0], "10");
    EXPECT_TRUE(page->eingaben().gefuehrt1);
    EXPECT_EQ(page->z().pinsel("SLE17"), Pinsel::Eingabe);
    EXPECT_FALSE(owner.input.pending()); // a click alone marks nothing
    type(16, "50");
    page->BUTTONCLICK(2, true);
    type(19, "40");
    page->BUTTONCLICK(1, false); // unticking 1 leaves phase 2 alone
    EXPECT_EQ(field(16), "");
    EXPECT_EQ(cell(171), "");
    EXPECT_EQ(page->GRUPPE()[5][0], "0");
    EXPECT_EQ(page->z().pinsel("SLE16"), Pinsel::Gesperrt);
    EXPECT_TRUE(page->z().haken("CHK2"));
    EXPECT_EQ(field(19), "40");

    // with no weight for phase 2 its box stays disabled
    make(definition({"50", "50"}, "10", "", "30"));
    page->SETSLE(2);
    EXPECT_TRUE(page->z().aktiv("SLE6"));
    EXPECT_FALSE(page->z().aktiv("SLE7"));
    EXPECT_FALSE(page->z().aktiv("CHK2"));
}

// Values handed over from a task table count like typed ones: with "immer Rechnen" the page
// computes at once and reports its result to the window's panel; without it they wait for
// "Rechne".
TEST_F(PageTest, TaskTableValuesAreComputedAtOnceWithImmerRechnen)
{
    for (const bool immer : {true, false}) {
        SCOPED_TRACE(immer);
        load(record({"80", "80", "80", "70", "70", "70", "60", "60", "60"}, false, false));
        const QString vorher = cell(405);
        owner.updates.clear();
        testsupport::merkwerte().IMMER_RECHNEN = immer;
        page->SLEUPDATE("SLE4", {"90", "90", "90", ""});
        EXPECT_EQ(owner.updates.size(), immer ? 1 : 0) << owner.updates.join(" ").toStdString();
        EXPECT_EQ(cell(405) != vorher, immer) << cell(405).toStdString();
    }
    testsupport::merkwerte().IMMER_RECHNEN = true;
}

TEST_F(PageTest, TaskTableValuesClearAndFocus)
{
    load(record({}, false, false));
    page->SLEUPDATE("SLE4", {"85", "90", "78", ""});
    EXPECT_EQ(field(4) + field(5) + field(6), "859078");
    EXPECT_EQ(page->eingaben().punkte[5], "78");
    EXPECT_TRUE(owner.input.pending());
    // A value over 100 is refused as a typed one: the box, and the row keeps what it held.
    EXPECT_FALSE(page->SLEUPDATE("SLE1", {"0", "101", "0"}));
    EXPECT_EQ(field(1) + field(2) + field(3), "");
    EXPECT_TRUE(ui->shown("Fehler", "Sie haben mehr als 100 Punkte vergeben"));

    page->z().setFokus("SLE2");
    page->SETTABFOCUS(); // no field ever had the focus
    EXPECT_EQ(page->z().fokus(), "SLE2");
    page->feldBetreten(5);
    page->SETTABFOCUS();
    EXPECT_EQ(page->z().fokus(), "SLE5");

    testsupport::merkwerte().IMMER_RECHNEN = false;
    page->CLEARGRP(false);
    EXPECT_TRUE(testsupport::merkwerte().IMMER_RECHNEN);
    EXPECT_EQ(field(4), "");
    EXPECT_FALSE(page->z().aktiv("SLE1"));
    EXPECT_FALSE(page->z().aktiv("CHK1"));
    EXPECT_EQ(owner.images[1], 2);
}

// Summary panel examples: one row, the warning column and the total of five groups.
TEST(SummaryPanel, GroupRowsWarningsAndTotal)
{
    Uebersicht p = panelUPDATE({}, "240", "80", 1, 30, "30", false);
    EXPECT_EQ(p.zellen["TXT14"], "72");
    EXPECT_EQ(p.zellen["TXT30"], "90");
    EXPECT_EQ(p.zellen["TXT1"], "24");
    EXPECT_EQ(p.zellen["TXT40"], "80");
    EXPECT_EQ(p.zellen["TXT8"], "3");
    EXPECT_EQ(p.zellen["TXT20"], "3");
    EXPECT_EQ(p.pinsel["TXT20"], Pinsel::Rot);
    struct Case {
        const char* punkte;
        const char* note;
        const char* x;
        Pinsel pinsel;
    } cases[] = {{"88", "6", "2", Pinsel::Rot},
                 {"90", "5", "", Pinsel::Weiss},
                 {"85", "6", "", Pinsel::Weiss}};
    for (const Case& c : cases) {
        const Uebersicht q = panelUPDATE(p, c.punkte, "0", 2, 30, "30", false);
        EXPECT_EQ(q.zellen.at("TXT9"), c.note) << c.punkte;
        EXPECT_EQ(q.zellen.at("TXT21"), c.x) << c.punkte;
        EXPECT_EQ(q.pinsel.at("TXT21"), c.pinsel) << c.punkte;
    }
    const double weights[] = {20, 40, 20, 10, 10};
    const char* points[] = {"240", "210", "270", "150", "300"};
    Uebersicht t;
    for (int g = 1; g <= 5; ++g) {
        const QString proz = formatPlain(toDouble(points[g - 1]) / 3);
        t = panelUPDATE(t, points[g - 1], proz, g, weights[g - 1], "30", false);
        EXPECT_EQ(t.zellen["TXT19"].isEmpty(), g < 5);
    }
    EXPECT_EQ(t.zellen["TXT14"] + "/" + t.zellen["TXT15"] + "/" + t.zellen["TXT16"] + "/" +
                  t.zellen["TXT17"] + "/" + t.zellen["TXT18"],
              "48/84/54/15/30");
    EXPECT_EQ(t.zellen["TXT19"], "231");
    EXPECT_EQ(t.zellen["TXT35"], "300");
    EXPECT_EQ(t.zellen["TXT6"], "77,000");
    EXPECT_EQ(t.zellen["TXT45"], "77");
    EXPECT_EQ(t.zellen["TXT13"], "3");
    EXPECT_EQ(t.zellen["TXT7"], "23,1");
    // one group back to 0 empties its row, turns its "X" white and empties the totals
    t = panelUPDATE(t, "0", "0", 3, 20, "30", false);
    EXPECT_EQ(t.zellen["TXT16"], "");
    EXPECT_EQ(t.pinsel["TXT22"], Pinsel::Weiss);
    EXPECT_EQ(t.zellen["TXT19"], "");
    EXPECT_EQ(t.zellen["TXT7"], "");
}
