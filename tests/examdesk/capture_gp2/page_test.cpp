// The Teil-2 area page without widgets: golden cases of the computation and the packing, the
// Fachgespräch weight check, the input handling (jumps, 100-point test, "geführt", WiSo box),
// the kept area of a repeater and the offer of the oral supplementary examination.
#include "capture_gp2_fixture.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/grading/Zahl.h"
#include "examdesk/capture_gp2/Bereichsseite.h"
#include "examdesk/capture_gp2/LadenGP2.h"
#include "platform/ui/scripted_ui.h"

#include <QMap>
#include <gtest/gtest.h>
#include <ostream>

using testsupport::context;

using namespace edk;
using namespace edk::gp2;

namespace
{

using namespace gp2test;

// Drives one area page through its real entry points: make builds and sets it up, load feeds it a
// stored record, type plays one user input. Results are read back as texts of the page's control
// state, while owner records what the page reports outwards. The page is declared last and so
// destroyed first, before the def its callback reads.
class Gp2AreaTest : public ::testing::Test
{
  protected:
    ui::ScopedUi ui;
    Owner owner;
    Textzeilen def;
    const CancelToken abbruch;
    std::unique_ptr<Bereichsseite> page;

    // Replaces the previous page but keeps the same owner, so a test that calls make repeatedly
    // checks owner.updates.last() rather than the whole list. Returns what SETUP says about the
    // definition.
    bool make(int area, const Textzeilen& d)
    {
        // Has to be stored before SETUP runs, because the page gets its definition through the
        // callback, which returns whatever def holds at that moment.
        def = d;
        page = std::make_unique<Bereichsseite>(
            context(), area, owner,
            [this](const QString&, const QString&, const QString&) { return def; }, abbruch);
        return page->SETUP(area, QStringLiteral("2024SO"));
    }
    // Builds a record holding just the packed field of this area, for example G2_G for area 2.
    void load(int area, const QString& stored)
    {
        Rec r;
        r.f[QStringLiteral("G%1_G").arg(area)] = stored;
        page->UPDATE(r);
        // Drops any input mark left from loading, so a later pending() can be put down to what the
        // test typed or clicked.
        owner.input.clear();
    }
    // Plays the whole sequence of entering, typing and leaving, since copying, jumping and the
    // 100-point test are checked as results of this sequence. setzeFeld is the direct way to place
    // a value without it.
    void type(int n, const QString& t)
    {
        page->feldBetreten(n);
        page->getippt(n, t);
        page->feldVerlassen(n);
    }
    QString cell(int n) const { return page->z().text(QStringLiteral("TXT%1").arg(n)); }
    QString field(int n) const { return page->z().text(Bereichsseite::feld(n)); }
    // The context is shared between tests, and some of them change DisplayNull and ErfassModus, so
    // both are reset here. Mode "3" copies nothing into neighbouring fields, which lets a test
    // type each examiner's points separately.
    void SetUp() override
    {
        context().setUi(&ui.get());
        context().settings().DisplayNull = false;
        context().settings().ErfassModus = QStringLiteral("3");
    }
};

} // namespace

TEST_F(Gp2AreaTest, FachgespraechWeightMustLieBetween20And30)
{
    // named is the weight expected as out of range; "0" stands for a weight that is missing
    // altogether.
    struct Case {
        QString fg;
        bool ok;
        QString named;
    };
    // Both limits belong to the permitted range: 20 and 30 pass, 19 and 31 do not.
    for (const Case& c : {Case{"19", false, "19"}, Case{"20", true, ""}, Case{"30", true, ""},
                          Case{"31", false, "31"}, Case{"", false, "0"}}) {
        ui->boxes.clear();
        // The sub-area takes what the Fachgespräch leaves of 100, for example 81 beside 19. An
        // empty weight converts to 0 and leaves 100. The sum is therefore right in each case, and
        // wichtungFehlt must stay false even when SETUP refuses.
        const double rest = 100 - c.fg.toDouble();
        EXPECT_EQ(make(1, definition(1, {QString::number(rest)}, "50", c.fg)), c.ok)
            << c.fg.toStdString();
        // The weights reach the owner even when SETUP returns false, so the window can judge them
        // afterwards.
        EXPECT_EQ(owner.wichtung.WICHTUNG_FACHGESPRAECH, c.fg.toDouble());
        EXPECT_EQ(owner.wichtung.WICHTUNG_KUNDENAUFTRAG, 50);
        // the page tells nothing itself: the window names the fault once for all pages
        EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();
        // Missing and out of range are separate answers: an empty weight sets fachgespraechFehlt
        // and leaves fachgespraechAusserhalb empty, while 19 does the reverse.
        EXPECT_EQ(page->fachgespraechFehlt(), c.named == "0");
        EXPECT_EQ(page->fachgespraechAusserhalb(), c.named == "0" ? "" : c.named);
        EXPECT_FALSE(page->wichtungFehlt());
        if (c.ok) {
            EXPECT_EQ(cell(147), "Fachgespräch " + c.fg + "%");
            EXPECT_EQ(cell(150), "50,0");
        } else {
            EXPECT_TRUE(cell(1).isEmpty());
        }
    }
}

TEST_F(Gp2AreaTest, EachCaptureWindowKeepsTheWeightsItsOwnAreaPageRead)
{
    ASSERT_TRUE(make(1, definition(1, {"80"}, "50", "20")));
    // A second capture window sets up area 1 of a definition whose Fachgespräch weighs 30.
    Owner other;
    // The second page's callback holds a reference to this list, so it must be declared before
    // that page and outlive it.
    const Textzeilen d2 = definition(1, {"70"}, "40", "30");
    Bereichsseite second(
        context(), 1, other, [&d2](const QString&, const QString&, const QString&) { return d2; },
        abbruch);
    ASSERT_TRUE(second.SETUP(1, QStringLiteral("2024SO")));
    EXPECT_EQ(cell(147), "Fachgespräch 20%");

    // The kept area 1 of a repeater on the first window: 60 + 100 x 20 / 100.
    Rec r;
    // GGW_G is 105 characters of seven-character numbers: area 1 takes the first 42 (three written
    // sums, then three oral ones), and areas 2 to 4 take 21 each.
    r.f["GGW_G"] = QString("  60,00  60,00  60,00 100,00 100,00 100,00").leftJustified(105, ' ');
    r.f["G1_G"] = bereichssatz({}, false);
    page->UPWHOLER(r);
    EXPECT_EQ(cell(501), "80,00");
    second.UPWHOLER(r);
    // The same record gives 60 + 100 x 30 / 100 here, so each page must calculate with the weight
    // from its own definition and not with one shared between windows.
    EXPECT_EQ(second.z().text(QStringLiteral("TXT501")), "90,00");
}

TEST_F(Gp2AreaTest, GoldenCasesOfTheAreaComputation)
{
    // weight 36, points 80/70/90: PSum 240,00 and 240 / 3 x 36 / 100 = 28,80
    ASSERT_TRUE(make(2, definition(2, {"36", "64"}, "36")));
    load(2, bereichssatz({"80", "70", "90", "0", "0", "0"}, false));
    EXPECT_EQ(cell(141), "240,00");
    EXPECT_EQ(cell(161), "28,80");
    EXPECT_EQ(cell(150), "36,0");
    EXPECT_EQ(cell(147), "mdl.Ergänzungsprüfung");

    // S+M mean 75 with weight 36 gives 27, the S+M total 225 gives 81
    ASSERT_TRUE(make(2, definition(2, {"100"}, "36")));
    load(2, bereichssatz({"75", "75", "75"}, false));
    EXPECT_EQ(cell(505), "75,00");
    EXPECT_EQ(cell(504), "225,00");
    // 75 x 36 / 100 = 27 for the mean and 225 x 36 / 100 = 81 for the total.
    EXPECT_EQ(cell(406), "27");
    EXPECT_EQ(cell(407), "81");
    // The reported parts are total, mean, area and weight, in that order.
    EXPECT_EQ(owner.updates.last(), "225,00|75,00|2|36");
    // Index 2 tells whether area 2 is complete; its oral row has index area + 3, here 5, and stays
    // false while the row is not held.
    EXPECT_EQ(owner.tabok[2], true);
    EXPECT_EQ(owner.tabok[5], false);

    // area 2 without the oral examination shows S twice; held with 90 each and S = 60: 70 each
    ASSERT_TRUE(make(2, definition(2, {"100"}, "36", QString(), "33")));
    load(2, bereichssatz({"60", "60", "60"}, false));
    EXPECT_EQ(cell(501), cell(401));
    EXPECT_EQ(cell(505), "60,00");
    page->BUTTONCLICK(1, true);
    EXPECT_EQ(cell(171), "33");
    EXPECT_TRUE(page->z().aktiv("SLE16"));
    for (int n : {16, 17, 18})
        type(n, "90");
    EXPECT_EQ(cell(401), "60,00");
    // (2 x 60 + 90) / 3 = 70 for each examiner, while the written result in TXT401 keeps its 60.
    for (int n : {501, 502, 503})
        EXPECT_EQ(cell(n), "70,00") << n;
    EXPECT_EQ(cell(181), "270,00");
    EXPECT_EQ(cell(201), "90");

    // area 1: Fachgespräch 25 %, box hidden, the row always counts (45-49 shown)
    ASSERT_TRUE(make(1, definition(1, {"75"}, "50", "25")));
    EXPECT_FALSE(page->z().sichtbar("CHK1"));
    load(1, bereichssatz({"80", "80", "80"}, false));
    EXPECT_TRUE(page->z().haken("CHK1"));
    // 80 x 75 / 100 = 60; until the Fachgespräch has points, the combined row equals the written
    // one.
    EXPECT_EQ(cell(401), "60,00");
    EXPECT_EQ(cell(501), "60,00");
    for (int n : {16, 17, 18})
        type(n, "100");
    EXPECT_EQ(cell(501), "85,00"); // 60 + 100 x 25 / 100
    EXPECT_EQ(cell(504), "255,00");
    // The oral half keeps the raw 100 points and not the weighted 25, because a kept area applies
    // the Fachgespräch weight itself when it is shown again.
    EXPECT_EQ(page->LESEGEWSUMMEN(true), "  60,00  60,00  60,00 100,00 100,00 100,00");
}

TEST_F(Gp2AreaTest, PackingAndTheSlotsForTheSave)
{
    ASSERT_TRUE(make(3, definition(3, {"50", "50"}, "12")));
    load(3, QString());
    EXPECT_EQ(owner.images[3], 2); // stored entries empty
    // With true the oral half is included, six numbers of seven characters; with false there are
    // just three, giving 21.
    EXPECT_EQ(page->LESEGEWSUMMEN(true), QString(42, ' '));
    EXPECT_EQ(page->LESEGEWSUMMEN(false), QString(21, ' '));
    page->setzeFeld(1, "5");
    page->setzeFeld(2, "85");
    page->setzeFeld(3, "100");
    // Points are right-aligned in columns of three up to offset 63, where the "geführt" flag
    // stands, followed by seven characters for the weight: 63 + 1 + 7 = 71.
    EXPECT_EQ(page->SCHREIBSATZ(), QStringLiteral("  5 85100") + QString(45 + 9, ' ') + "F  12,0 ");
    EXPECT_EQ(page->SCHREIBSATZ().size(), 71);
    EXPECT_EQ(page->WICHTUNG(), "12,0");
    EXPECT_EQ(page->LESEANFORDERUNG(), "2");

    context().settings().DisplayNull = true;
    ASSERT_TRUE(make(3, definition(3, {"50", "50"}, "12")));
    load(3, QString());
    // shown as "0,00", stored blank as without the display of zeros
    EXPECT_EQ(page->LESEGEWSUMMEN(false), QString(21, ' '));
    EXPECT_EQ(page->LESEGEWSUMMEN(true), QString(42, ' '));
}

TEST_F(Gp2AreaTest, EntryModeJumpsAndTheHundredPointTest)
{
    ASSERT_TRUE(make(2, definition(2, {"40", "30", "30"}, "30")));
    load(2, QString());
    // Ticks the box first, because the fields 16 to 18 of the extra row are typed into below.
    page->BUTTONCLICK(1, true);
    struct Case {
        QString mode;
        int field;
        QStringList copied; // fields that take the value
        QString focus;
    };
    // Mode 1 copies the first examiner's value to the other two and moves on to the next sub-area,
    // from SLE4 to SLE7. After the last sub-area, and in the extra row, there is no next one, so
    // the focus ends on the third field. Mode 2 fills just the second examiner and stops at the
    // third.
    for (const Case& c :
         {Case{"1", 4, {"SLE5", "SLE6"}, "SLE7"}, Case{"1", 7, {"SLE8", "SLE9"}, "SLE9"},
          Case{"1", 16, {"SLE17", "SLE18"}, "SLE18"}, Case{"2", 1, {"SLE2"}, "SLE3"}}) {
        context().settings().ErfassModus = c.mode;
        type(c.field, "55");
        for (const QString& f : c.copied)
            EXPECT_EQ(page->z().text(f), "55") << c.field << f.toStdString();
        EXPECT_EQ(page->z().fokus(), c.focus) << c.field;
    }
    EXPECT_TRUE(field(3).isEmpty()); // mode 2 leaves P3 alone
    context().settings().ErfassModus = "3";
    type(10, "55");
    EXPECT_TRUE(field(11).isEmpty());

    type(13, "150");
    // The test takes effect on leaving the field: the entry is emptied and the focus returns to
    // it, so 150 does not stay there.
    EXPECT_TRUE(ui->shown("Fehler", "Sie haben mehr als 100 Punkte vergeben"));
    EXPECT_TRUE(field(13).isEmpty());
    EXPECT_EQ(page->z().fokus(), "SLE13");
    page->plus(14);
    EXPECT_EQ(field(14), "150");
}

TEST_F(Gp2AreaTest, GefuehrtBoxAndEmptying)
{
    ASSERT_TRUE(make(3, definition(3, {"25", "25", "25", "25"}, "30", QString(), "33")));
    load(3, bereichssatz(
                {"1", "2", "3", "", "", "", "", "", "", "", "", "", "", "", "", "90", "80", "70"},
                true));
    EXPECT_TRUE(page->z().haken("CHK1"));
    EXPECT_EQ(field(16).trimmed(), "90");
    // Index 6 is the oral row of area 3, again area + 3.
    EXPECT_EQ(owner.tabok[6], true);
    page->BUTTONCLICK(1, false);
    for (int n : {16, 17, 18}) {
        EXPECT_TRUE(field(n).isEmpty());
        EXPECT_FALSE(page->z().aktiv(Bereichsseite::feld(n)));
    }
    EXPECT_TRUE(cell(171).isEmpty());
    // Rows of GRUPPE count from 0 with three fields each, so row 5 begins with field 5 x 3 + 1 =
    // 16.
    EXPECT_EQ(page->GRUPPE()[5][0], "0");
    EXPECT_EQ(page->z().fokus(), "SLE16");
    // Offset 63 holds the "geführt" flag, which must follow the box back to "F", or the emptied
    // row would be stored as held.
    EXPECT_EQ(page->SCHREIBSATZ().mid(63, 1), "F");

    page->CLEARGRP(true);
    // Four sub-areas with three examiners make twelve fields; clearing empties them but must leave
    // them open for input.
    for (int n = 1; n <= 12; ++n)
        EXPECT_TRUE(page->z().aktiv(Bereichsseite::feld(n)) && field(n).isEmpty()) << n;
    EXPECT_EQ(owner.images[3], 2);
}

TEST_F(Gp2AreaTest, WisoBoxAsksClearsRecomputesAndSaves)
{
    ASSERT_TRUE(make(4, definition(4, {"100"}, "10")));
    EXPECT_TRUE(page->z().sichtbar("CHK2"));
    load(4, bereichssatz({"50", "50", "50"}, false));
    type(1, "60");
    ASSERT_TRUE(owner.input.pending());

    // No keeps the typed points as unsaved input and saves nothing
    ui->replies.push_back(ui::Reply::No);
    // The scripted reply has to be queued before the click, because the question is answered while
    // BUTTONCLICK runs.
    page->BUTTONCLICK(2, true);
    EXPECT_FALSE(page->z().haken("CHK2"));
    EXPECT_TRUE(owner.input.pending());
    EXPECT_EQ(owner.saves, 0);
    EXPECT_EQ(field(1), "60");

    ui->replies.push_back(ui::Reply::Yes);
    page->BUTTONCLICK(2, true);
    EXPECT_TRUE(ui->shown("Anfrage", "Sie haben die Checkbox * WISO befreit * angeklickt !"));
    EXPECT_TRUE(page->z().haken("CHK2"));
    EXPECT_FALSE(page->z().aktiv("CHK2"));
    EXPECT_EQ(cell(150), "0");
    EXPECT_EQ(owner.images[4], 1);
    EXPECT_TRUE(field(1).isEmpty());
    EXPECT_FALSE(page->z().aktiv("SLE1"));
    EXPECT_EQ(owner.rechne, 1);
    EXPECT_EQ(owner.saves, 1);
    // An exempt record has its "F" at offset 0 and blanks up to the usual length of 71, offset 63
    // included, so it cannot be mistaken for a normal record, whose first column holds points.
    EXPECT_EQ(page->SCHREIBSATZ(), "F" + QString(70, ' '));

    // an exempt record loads exempt and complete; the next candidate gets the weight back
    owner.tabok.clear();
    load(4, "F" + QString(99, ' '));
    EXPECT_TRUE(page->z().haken("CHK2"));
    EXPECT_EQ(cell(150), "0");
    // tabok was emptied before this load, so the entry comes from loading the exempt record and
    // not from the earlier click.
    EXPECT_EQ(owner.tabok[4], true);
    load(4, bereichssatz({"50", "50", "50"}, false));
    EXPECT_FALSE(page->z().haken("CHK2"));
    EXPECT_EQ(cell(150), "10,0");
    EXPECT_EQ(page->SCHREIBSATZ().left(9), " 50 50 50");
}

TEST_F(Gp2AreaTest, KeptAreaShowsItsStoredResultsAndStaysLocked)
{
    ASSERT_TRUE(make(2, definition(2, {"100"}, "12")));
    load(2, bereichssatz({"10", "10", "10"}, false)); // a previous candidate's points
    Rec r;
    // Area 2 begins at offset 42, behind the six numbers of area 1; the closing 42 blanks belong
    // to areas 3 and 4.
    r.f["GGW_G"] = QString(42, ' ') + "  60,00  66,00  72,00" + QString(42, ' ');
    r.f["G2_G"] = bereichssatz({}, false);
    page->UPWHOLER(r);
    EXPECT_EQ(owner.images[2], 1);
    EXPECT_EQ(owner.tabok[2], true);
    const QStringList expected = {"60,00", "66,00", "72,00", "198,00", "66,00"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cell(501 + i), expected[i]);
    // 198 x 12 / 100 = 23,76 and 66 x 12 / 100 = 7,92, calculated from the stored sums since the
    // record brings no points.
    EXPECT_EQ(cell(407), "23,76");
    EXPECT_EQ(cell(406), "7,92");
    EXPECT_EQ(owner.updates.last(), "198,00|66,00|2|12");
    EXPECT_TRUE(field(1).isEmpty());
    EXPECT_FALSE(page->z().aktiv("SLE1"));

    // nothing recomputes it from stale points: not a click, a field or the window
    owner.input.mark();
    page->BUTTONCLICK(1, true);
    page->RECHNENEU(true);
    page->SETMEP(true, "VO2021", 5);
    EXPECT_EQ(cell(504), "198,00");
    EXPECT_FALSE(page->z().aktiv("CHK1"));
    // The previous candidate's points were 10 each, and the weight is written as 12,0, so a "10"
    // in the packed record could come just from stale fields.
    EXPECT_FALSE(page->SCHREIBSATZ().contains("10"));

    // the extra row held with 90, 90, 90: written and oral weigh 2 : 1
    r.f["G2_G"] = bereichssatz(
        {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "90", "90", "90"}, true);
    page->UPWHOLER(r);
    // (2 x 60 + 90) / 3 = 70, and likewise 74 from 66 and 78 from 72.
    EXPECT_EQ(cell(501), "70,00");
    EXPECT_EQ(cell(502), "74,00");
    EXPECT_EQ(cell(503), "78,00");

    // a kept WiSo area of an exempt candidate without sums: its stored points, mean 0
    ASSERT_TRUE(make(4, definition(4, {"100"}, "10")));
    r.f["GGW_G"] = QString(105, ' ');
    r.f["G4_G"] = "F" + QString(70, ' ') + "  0,0000";
    page->UPWHOLER(r);
    EXPECT_TRUE(page->z().haken("CHK2"));
    EXPECT_EQ(cell(150), "0");
    EXPECT_EQ(owner.updates.last(), "||4|0");
}

TEST_F(Gp2AreaTest, KeptAreaOneShowsWhatTheLivePageShowed)
{
    // Fachgespräch 20: sub-areas weigh 80; all points 100 give 100 per examiner
    ASSERT_TRUE(make(1, definition(1, {"40", "40"}, "50", "20")));
    load(1, bereichssatz({"100", "100", "100", "100", "100", "100", "", "", "", "", "", "", "", "",
                          "", "100", "100", "100"},
                         true));
    // Copied before UPWHOLER overwrites the same cells, so that the kept display can be compared
    // with the live one: 100 x 40 / 100 twice plus 100 x 20 / 100 makes 100.
    const QStringList live = {cell(501), cell(502), cell(503), cell(504), cell(505)};
    EXPECT_EQ(live[0], "100,00");
    const QString ggw = page->LESEGEWSUMMEN(true);
    const QString gesamt = cell(407);

    Rec r;
    r.f["GGW_G"] = ggw + QString(63, ' ');
    // The record carries the flag but no points, so the values shown below have to come from
    // GGW_G.
    r.f["G1_G"] = bereichssatz({}, true);
    page->UPWHOLER(r);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cell(501 + i), live[i]) << i;
    EXPECT_EQ(cell(407), gesamt);
    EXPECT_EQ(owner.updates.last(), "300,00|100,00|1|50");
}

TEST_F(Gp2AreaTest, OralExaminationOffer)
{
    struct Case {
        int area;
        QString noten;
        QStringList points; // one sub-area of weight 100: S is their sum
        bool enabled;
        QString needed;
    };
    // The needed oral points follow from the 2 : 1 weighting as 3 x target - 2 x S. A 6 beside 3
    // and 4 must reach just 90, so 270 - 200 = 70. A 5 must reach 150: with S = 60 that takes 330,
    // more than the 300 three examiners can give. With S = 200 it takes 50, yet the box stays
    // locked while another area has a 6.
    for (const Case& c : {Case{2, "634", {"33", "33", "34"}, true, "70"},
                          Case{3, "553", {"20", "20", "20"}, false, "330"},
                          Case{2, "565", {"66", "67", "67"}, false, "50"},
                          Case{2, "544", {"66", "67", "67"}, true, "50"}}) {
        ASSERT_TRUE(make(c.area, definition(c.area, {"100"}, "30")));
        load(c.area, QString());
        owner.noten = c.noten;
        for (int n : {1, 2, 3})
            type(n, c.points[n - 1]);
        // The last argument is the tabok index of the area's oral row.
        page->SETMEP(true, "VO2021", c.area + 3);
        EXPECT_EQ(page->z().aktiv("CHK1"), c.enabled) << c.noten.toStdString();
        EXPECT_TRUE(page->z().sichtbar("PSHSINN"));
        EXPECT_TRUE(page->sinnText().contains(" ist " + c.needed + ","))
            << page->sinnText().toStdString();
        EXPECT_EQ(owner.tabok[c.area + 3], false);
    }
    EXPECT_TRUE(page->sinnText().contains("Note 4"));

    // another regulation enables the box and leaves the button alone
    page->z().setSichtbar("PSHSINN", false);
    page->SETMEP(true, "VO2013", 5);
    EXPECT_TRUE(page->z().aktiv("CHK1"));
    EXPECT_FALSE(page->z().sichtbar("PSHSINN"));

    // not possible: unticked and locked, unless the row is recorded as held
    page->SETMEP(false, "VO2021", 5);
    EXPECT_FALSE(page->z().aktiv("CHK1"));
    // The page left over from the last case is area 2, which matches index 5. The stored flag
    // alone counts as held here, although the record has no oral points.
    load(2, bereichssatz({"60"}, true));
    page->SETMEP(false, "VO2021", 5);
    EXPECT_TRUE(page->z().haken("CHK1"));
    EXPECT_EQ(owner.tabok[5], true);
}

TEST_F(Gp2AreaTest, LoadShowsCreditRegulationDateAndExpectedSums)
{
    struct Case {
        QString pp;
        bool wiso, nulltrim;
        QString shown;
    };
    // With the WiSo exemption the credit is scaled up by 10 / 9, so 27 becomes 30. Trimming
    // removes trailing zeros, "25,50" to "25,5", and turns an empty credit into an empty text
    // instead of " 0,000".
    for (const Case& c : {Case{"27", true, true, "30"}, Case{"27", false, true, "27"},
                          Case{"27", true, false, "30,000"}, Case{"", false, false, " 0,000"},
                          Case{"", false, true, ""}, Case{"25,50", false, true, "25,5"}})
        EXPECT_EQ(anrechnungT1(context(), c.pp, c.wiso, c.nulltrim), c.shown) << c.pp.toStdString();
    EXPECT_EQ(verordnungsDatum("VO2021"), "30.März 2021");
    // An empty regulation gets the same date as VO2013.
    EXPECT_EQ(verordnungsDatum(""), "25.Juli 2008");
    EXPECT_EQ(verordnungsDatum("VO2013"), "25.Juli 2008");

    ASSERT_TRUE(make(2, definition(2, {"100"}, "30")));
    load(2, bereichssatz({"60", "66", "72"}, false));
    // A null page adds blanks of its area's width, 42 for area 1 and 21 for each other one, which
    // keeps area 2 at offset 42.
    EXPECT_EQ(gewsummenDerSeiten({nullptr, page.get(), nullptr, nullptr}),
              QString(42, ' ') + "  60,00  66,00  72,00" + QString(42, ' '));
}
