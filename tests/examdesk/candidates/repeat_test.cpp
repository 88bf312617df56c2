// The repeat-examination record: the new record per mode, person number and time index, the
// prognosis text, the set-up's refusals and presets, and the record written by the window.
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "examdesk/support/candidates_fixture.h"

#include "common/tables/Satzfolge.h"
#include "examdesk/candidates/Wiederholung.h"
#include "examdesk/candidates/Window_WIEDERHOLUNG.h"
#include "examdesk/support/stoer_engine.h"
#include "support/slot_reopening_ui.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace edk::candidates;
using ui::Reply;

namespace
{

// G5_G: take-over flags, the text kept from 5 on, and the Teil-1 tail of an earlier attempt at 66.
QString g5(const QString& head, bool tail = true)
{
    // The head is filled with blanks to 65 characters, so the tail begins at the 66th. Without the
    // tail the blanks remain, and the comparisons below count them too.
    return head.leftJustified(65) + (tail ? QStringLiteral(" 30  12,005") : QString());
}

// The two periods differ, 2023SO for Teil 1 and 2024WI for Teil 2, so that VPJAHR shows which
// part's period was handed on.
WhVorgaenger vorgaenger(const QString& persnr = "C4711_000")
{
    return {7,          "4711",   persnr,    "20230301_101010_000007_00",
            "2023SO",   "2024WI", "G4DATEN", g5("    T1CREDIT"),
            "111111211"};
}

// Examiner-side values differ between the parts, 11 and 3 against 22 and 4, so a mix-up of the two
// would show. The repetition "1" becomes the second digit of WH, and folge 2 makes the time index
// end in "_01".
WhEingabe eingabe(WhModus m, Bereiche t = {})
{
    WhEingabe e;
    e.modus = m;
    e.ticked = t;
    e.neuerZeitraum = "2025SO";
    e.pnr1 = "11";
    e.grp1 = "3";
    e.pnr2 = "22";
    e.grp2 = "4";
    e.wiederholung = "1";
    e.pruefung = "000";
    e.folge = 2;
    return e;
}

// The first digit of WH follows the mode: 1 for Teil 1, 2 for Teil 2, 3 for both. In ANFORD the
// first five characters belong to Teil 1 and the last four to the areas; what is repeated turns
// blank. From "111111211", areas 1 and 3 give "11111 2 1". In G5_G the areas taken over get a "1"
// among the first four characters, so the same ticks give " 1 1". An exempt area 4 counts as taken
// over even when ticked.
TEST(RepeatRecord, ChangesPerMode)
{
    struct Case {
        const char* what;
        WhEingabe e;
        QString g4;
        std::map<QString, QString> texte;
        bool zu1, zu2;
    } cases[] = {
        {"Teil 1 complete",
         eingabe(WhModus::Teil1),
         "G4DATEN",
         {{"JAHR", "2025SO"},
          {"PNR", "11"},
          {"PGRP", "3"},
          {"PP", ""},
          {"G5", ""},
          {"PP100", ""},
          {"GGW", ""},
          {"G5_G", g5("    T1CREDIT", false)},
          {"VPJAHR", "2023SO"},
          {"WH", "11"},
          {"ANFORD", "     1211"}},
         false,
         true},
        {"Teil 2, areas 1 and 3",
         eingabe(WhModus::Teil2, {true, false, true, false}),
         "G4DATEN",
         {{"JAHR_G", "2025SO"},
          {"PNR_G", "22"},
          {"G1_G", ""},
          {"G3_G", ""},
          {"PP_G", ""},
          {"G5_G", g5(" 1 1T1CREDIT")},
          {"VPJAHR", "2024WI"},
          {"WH", "21"},
          {"ANFORD", "11111 2 1"}},
         true,
         false},
        {"both, WiSo exempt is kept",
         eingabe(WhModus::Beide, {false, false, false, true}),
         "F",
         {{"JAHR", "2025SO"},
          {"JAHR_G", "2025SO"},
          {"PP100", ""},
          {"GGW", ""},
          {"G5_G", g5("1111T1CREDIT", false)},
          {"WH", "31"},
          {"ANFORD", "     1211"}},
         false,
         false},
        {"both, WiSo repeated",
         eingabe(WhModus::Beide, {false, false, false, true}),
         "G4DATEN",
         {{"G4_G", ""}, {"G5_G", g5("111 T1CREDIT", false)}, {"ANFORD", "     121 "}},
         false,
         false},
    };
    for (const Case& c : cases) {
        // Built anew for each case, since g4G is overwritten with the case's value.
        WhVorgaenger v = vorgaenger();
        v.g4G = c.g4;
        const WhAenderung a = neuerWiederholer(v, c.e);
        // Only the fields a case lists are compared. The presence check comes first because at()
        // throws on a missing key.
        for (const auto& [f, val] : c.texte) {
            ASSERT_TRUE(a.texte.count(f)) << c.what << " " << f.toStdString();
            EXPECT_EQ(a.texte.at(f), val) << c.what << " " << f.toStdString();
        }
        // The part that is not repeated is closed in the new record: ZU2 for a Teil 1 repeat, ZU1
        // for a Teil 2 repeat, neither when both are repeated.
        EXPECT_EQ(a.logik.at("ZU1"), c.zu1) << c.what;
        EXPECT_EQ(a.logik.at("ZU2"), c.zu2) << c.what;
        // The new record points back to its predecessor by record number, here the 7 from
        // vorgaenger.
        EXPECT_EQ(a.vrecno, 7);
        // A field missing from texte is one the new record takes over unchanged, so absence is the
        // thing to test here, not an empty value.
        if (c.e.modus == WhModus::Teil2) {
            EXPECT_FALSE(a.texte.count("PP100") || a.texte.count("GGW")) << "Teil 1 is kept";
        }
        if (c.g4 == "F") {
            EXPECT_FALSE(a.texte.count("G4_G")) << "exempt WiSo kept";
        }
    }
}

TEST(RepeatRecord, PersonNumberAndTimeIndex)
{
    // The time index takes the chain place behind the chain's 22 characters (the form the chain
    // check writes); only a previous record without a whole time index passes its value on.
    struct Case {
        const char* persnr;
        const char* expected;
        bool tindexCopied;
        bool hint;
        // The default is a whole time index; only the last two cases replace it.
        const char* tindex = "20230301_101010_000007_00";
    } cases[] = {
        {"C4711_000", "C4711_001", false, false},
        {"A4711_009", "A4711_010", false, false}, // three digits kept
        {"X4711", "X4711", false, false},         // no "_": the last character becomes 1
        {"", "A4711_001", false, false},          // none yet: the form of a new record
        {"9876_123", "9876_000", false, true},    // ESCAPE form with another exam number
        {"9876_000", "9876_000", false, false},
        {"A4711_000", "A4711_001", true, false, ""},        // no time index: nothing to build on
        {"A4711_000", "A4711_001", true, false, "2023031"}, // a cut one is passed on as it is
    };
    for (const Case& c : cases) {
        WhVorgaenger v = vorgaenger(c.persnr);
        v.tindex = c.tindex;
        const WhEingabe e = eingabe(WhModus::Teil1);
        // For "9876_123" the exam number from the input, 000, replaces the 123 and a notice says
        // so. "9876_000" already has that number, so the result is the same and no notice comes.
        const PersnrNeu p = naechstePersnr(v, e);
        EXPECT_EQ(p.persnr, c.expected) << c.persnr;
        EXPECT_EQ(p.tindexKopiert, c.tindexCopied) << c.persnr;
        EXPECT_EQ(!p.hinweis.isEmpty(), c.hint) << c.persnr;
        const WhAenderung a = neuerWiederholer(v, e);
        // A copied time index shows up as no TINDEX entry among the changes.
        EXPECT_EQ(a.texte.count("TINDEX") == 0, c.tindexCopied);
        if (!c.tindexCopied) {
            // The first 22 characters stay as they are, and the ending is the chain place less
            // one: place 2 gives "_01".
            EXPECT_EQ(a.texte.at("TINDEX"), "20230301_101010_000007_01"); // place 2 of the chain
        }
    }
    // The loop above only ran in Teil 1 mode; this checks the wording and that the notice also
    // comes for Teil 2.
    EXPECT_TRUE(naechstePersnr(vorgaenger("9876_123"), eingabe(WhModus::Teil2))
                    .hinweis.startsWith("Mit ESCAPE wurde die neue Prüfungsnummer 000 übergeben."));
}

TEST(RepeatRecord, MarksReadyCheckAndPrognosis)
{
    // Grades 5 and 6 mark an area, 4 does not. A blank fourth grade leaves its area unmarked and
    // reports WiSo as exempt.
    const Markierung m = RECHNE({"5", "4", "6", ""});
    EXPECT_EQ(m.rot, (Bereiche{true, false, true, false}));
    EXPECT_TRUE(m.wisoFrei);
    // Without a mode nothing is ready, whatever else is filled in. Teil 1 is ready with the second
    // argument blank and no area ticked. Teil 2 does without the third argument but needs a ticked
    // area, and the combined repeat is refused while the third is blank.
    EXPECT_FALSE(CONTROLCHANGE(WhModus::Keiner, "1", "1", {true}));
    EXPECT_TRUE(CONTROLCHANGE(WhModus::Teil1, "", "1", {}));
    EXPECT_FALSE(CONTROLCHANGE(WhModus::Teil2, "1", "", {}));
    EXPECT_TRUE(CONTROLCHANGE(WhModus::Teil2, "1", "", {false, true}));
    EXPECT_FALSE(CONTROLCHANGE(WhModus::Beide, "1", "", {true}));

    // The 12 points lie below half of 30, so Teil 1 may be repeated. The 38,00 fits half of 30 +
    // 70 less those 12 points. The trailing blanks of "12    " must not reach the sentence.
    const QString p =
        prognoseText("12    ", "30", "21,60", 30, 70, {true, false, false, false}, {"4", "5", "5"});
    EXPECT_EQ(p,
              "Die Prognose-Methode wird künftig weiter ausgebaut !\r\n\r\n"
              "Die Teil1-Prüfung kann wiederholt werden, da mit 12 Punkten weniger als 50% "
              "erreicht.\r\nAuf die Wiederholung kann verzichtet werden, wenn im Teil2 mehr als  "
              "38,00 Punkte erreicht werden.\r\n"
              "Der Kundenauftrag muss wiederholt werden, da mit 21,60 Punkten weniger als 50% "
              "erreicht wurde.\r\n");
    // Here 20 points exceed half of 30, so Teil 1 may not be repeated. The closing counts cover
    // the three grades passed last: 5, 6, 5 gives two fives and one six, although only two areas
    // are ticked.
    const QString q =
        prognoseText("20", "40", "60,00", 30, 70, {false, true, false, true}, {"5", "6", "5"});
    EXPECT_TRUE(q.contains("Die Teil1-Prüfung kann nicht wiederholt werden, da mit 20 Punkten"));
    EXPECT_TRUE(q.endsWith("Die markierten Teil2-Block2-Prüfungsteile können/müssen wiederholt "
                           "werden, die Note 5 ist 2 mal, die Note 6 ist 1 mal vorhanden.\r\n"));
}

class RepeatWindow : public candtest::CandidatesTest
{
  protected:
    void SetUp() override
    {
        // The base set-up comes first, since the records below are added to the environment it
        // prepares.
        CandidatesTest::SetUp();
        // The one candidate who can be repeated: 45 percent in Teil 1 is below half, while 50 of
        // 70 points in Teil 2 is above it.
        auto r = kandidat("4711", "Adler, Anna", "2023WI", "05", "2024WI", "06");
        r["PP"] = "13,5";
        r["PP100"] = "45";
        r["PP_G"] = "50";
        r["GGW_G"] = "70";
        r["PERSNR"] = "C4711_000";
        auto empty = kandidat("4712", "Berg, Bernd");
        empty["GGW_G"] = "70";
        auto noAv = kandidat("", "Cramer, Carl");
        noAv["GGW_G"] = "70";
        noAv["PP"] = "10";
        auto noPoints = kandidat("4714", "Dorn, Dora");
        // Has weighted values in XHW_G, for which SETUP wants a group weighting for 2024SO; the
        // fixture has none, which gives the last refusal.
        auto xhw = kandidat("4715", "Eck, Emil");
        xhw["XHW_G"] = "  40,00  40,00  40,00   50,00  50,00  50,00 ";
        xhw["PP"] = "10";
        // The order fixes the record numbers 1 to 5 by which the tests call SETUP, so new
        // candidates belong at the end.
        add("PRUEFUNG", {r, empty, noAv, noPoints, xhw});
    }
};

// Record 1 is refused only for its repetition "3"; the other tests open the same record without
// one. The rest fail because of their own data.
TEST_F(RepeatWindow, SetupRefusals)
{
    struct Case {
        const char* recno;
        const char* repetition;
        const char* caption;
        const char* text;
    } cases[] = {
        {"2", "", "Hinweis zu Prüfling Berg, Bernd", "Beide Punktewerte der Prüfungen T1 und T2"},
        {"3", "", "Fehler im Setup des Wiederholer-Dialog",
         "Der Prüfling Cramer, Carl hat keine Ausbildungsvertragsnummer !"},
        {"4", "", "Fehler im Setup des Wiederholer-Dialog",
         "Der Datensatz für die Wiederholungsprüfung des Prüflings"},
        {"1", "3", "Prüfung Reihenfolge Wiederholer",
         "Prüfling >Adler, Anna< aktueller Satz 1\r\nDie Zahl 3"},
        {"5", "", "Fehler im Setup des Wiederholer-Dialog",
         "Für den Zeitraum 2024SO ist keine Gruppen-Wichtung"},
    };
    for (const Case& c : cases) {
        // Cleared so that the last box comes from this SETUP and not from the case before.
        ui->boxes.clear();
        WIEDER_WND w(context(), nullptr);
        EXPECT_FALSE(w.SETUP(c.recno, "", "", 0, c.repetition)) << c.recno;
        ASSERT_FALSE(ui->boxes.empty()) << c.recno;
        EXPECT_EQ(ui->boxes.back().caption, QString::fromUtf8(c.caption)) << c.recno;
        // Only the beginning is compared, as the messages go on after it.
        EXPECT_TRUE(ui->boxes.back().text.startsWith(QString::fromUtf8(c.text)))
            << ui->boxes.back().text.toStdString();
    }
}

TEST_F(RepeatWindow, Teil1RepeatIsCreatedAndThePreviousRecordClosed)
{
    WIEDER_WND w(context(), nullptr);
    ASSERT_TRUE(w.SETUP("1", "77")) << ui->log().join("\n").toStdString();
    // The mode is preset from the record, without a click by the user.
    EXPECT_EQ(w.modus(), WhModus::Teil1); // 45 % in Teil 1, no area marked
    EXPECT_EQ(w.control<QLineEdit>("SLE3")->text(), "77");
    // The prognosis is not offered for this Teil 1 repeat; the Teil 2 candidate further down does
    // get it.
    EXPECT_FALSE(w.control<QPushButton>("PSHPROGNOSE")->isEnabled());
    ASSERT_TRUE(w.control<QPushButton>("PSHOK")->isEnabled());
    w.control<QLineEdit>("SLE4")->setText("2");
    w.PSHOK();
    EXPECT_EQ(w.result(), 1);
    EXPECT_TRUE(context().mainWindow().dataSaved());
    const QJsonArray recs = records();
    ASSERT_EQ(recs.size(), 6);
    // The JSON array counts from 0 and records from 1: index 0 is record 1, index 5 the appended
    // record 6.
    const QJsonObject prev = recs[0].toObject(), neu = recs[5].toObject();
    // The previous attempt is closed in both parts, although only Teil 1 is repeated, so the new
    // record is the one that stays open.
    EXPECT_TRUE(prev["ZU1"].toBool() && prev["ZU2"].toBool());
    EXPECT_EQ(neu["WH"].toString(), "11");
    // The attempt was in 2023WI, and the window proposes the term after it. The old term moves to
    // VPJAHR.
    EXPECT_EQ(neu["JAHR"].toString(), "2024SO");
    EXPECT_EQ(neu["PNR"].toString().trimmed(), "77");
    EXPECT_EQ(neu["PGRP"].toString().trimmed(), "2");
    EXPECT_EQ(neu["PP"].toString().trimmed(), "");
    EXPECT_EQ(neu["PP100"].toString().trimmed(), ""); // the repeated attempt's percentage
    EXPECT_EQ(neu["VPJAHR"].toString().trimmed(), "2023WI");
    EXPECT_EQ(neu["VRECNO"].toDouble(), 1);
    EXPECT_EQ(neu["PERSNR"].toString().trimmed(), "C4711_001");
    // The chain check finds the new attempt in its place: nothing to correct.
    EXPECT_EQ(neu["TINDEX"].toString().trimmed(),
              prev["TINDEX"].toString().trimmed().left(22) + "_01");
    // Record 6 is the new one; an empty list of corrections means that its time index already
    // suits the chain.
    EXPECT_EQ(tables::FOLGENUMMER(context(), nullptr, true, 6).korrekturen, "");
    EXPECT_EQ(neu["NAME"].toString().trimmed(), "Adler, Anna");
    EXPECT_FALSE(neu["ZU1"].toBool());
    EXPECT_TRUE(neu["ZU2"].toBool());
    expectIndexesMatch();
}

// The window checks the right to change candidates itself, whatever opened it.
TEST_F(RepeatWindow, CreatingNeedsTheRightToChangeCandidates)
{
    // Set before the window is made. SETUP still succeeds and the button is still enabled, so the
    // refusal has to come from PSHOK itself.
    context().RECHTESTRING = "NJNN"; // capture and lists only
    WIEDER_WND w(context(), nullptr);
    ASSERT_TRUE(w.SETUP("1", "77"));
    ASSERT_TRUE(w.control<QPushButton>("PSHOK")->isEnabled());
    // Emptied so that a box found afterwards must come from PSHOK.
    ui->boxes.clear();
    w.PSHOK();
    EXPECT_FALSE(ui->boxes.empty());
    EXPECT_EQ(records().size(), 5);
    // The refusal must come before the previous attempt is closed, or the candidate would be left
    // without an open record.
    EXPECT_FALSE(records()[0].toObject()["ZU1"].toBool());
}

TEST_F(RepeatWindow, TheSamePeriodIsRefusedAndNothingWritten)
{
    {
        // The exclusive handle lives in its own block and is closed before the window needs the
        // table.
        std::unique_ptr<tables::Db> db =
            context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Exclusive);
        ASSERT_TRUE(db->goTo(1) && db->putStr("JAHR", "2024SO")) << db->lastError().toStdString();
        EXPECT_TRUE(db->close());
    }
    WIEDER_WND w(context(), nullptr);
    ASSERT_TRUE(w.SETUP("1", "77"));
    w.PSHOK(); // the proposed period is the current one, 2024SO
    EXPECT_TRUE(ui->shown("Zeitraum ändern", "Der Zeitraum ist identisch mit dem vorherigen !"));
    EXPECT_EQ(records().size(), 5);
    // After the refusal the button stays off, so the same input cannot simply be sent again.
    EXPECT_FALSE(w.control<QPushButton>("PSHOK")->isEnabled());
}

} // namespace

namespace
{

TEST_F(RepeatWindow, FailedFlushKeepsThePreviousAttemptOpenAndTheDialog)
{
    WIEDER_WND w(context(), nullptr);
    ASSERT_TRUE(w.SETUP("1", "77"));
    w.control<QLineEdit>("SLE4")->setText("2");
    // Wraps the real engine and is put in place only after SETUP, so the disturbance hits the save
    // and not the opening of the dialog.
    importstest::StoerEngine stoer(context().engine());
    stoer.s.flushes = 1;
    context().setEngine(&stoer);
    w.PSHOK();
    // Taken out again before stoer goes out of scope, and before records() and the second attempt,
    // which need the undisturbed engine.
    context().setEngine(nullptr);
    EXPECT_NE(w.result(), 1);
    EXPECT_FALSE(
        ui->shown("Hinweis", "Der Datensatz für die Wiederholungsprüfung wurde angelegt."));
    EXPECT_TRUE(ui->shown("Fehler", "Der Datensatz für die Wiederholungsprüfung konnte NICHT "
                                    "angelegt werden."));
    EXPECT_FALSE(context().mainWindow().dataSaved());
    // no new record; the previous attempt, the only open one, stays open
    const QJsonArray recs = records();
    // Still the five records from SetUp, so the record begun by the failed save has not stayed
    // behind.
    ASSERT_EQ(recs.size(), 5);
    EXPECT_FALSE(recs[0].toObject()["ZU1"].toBool());
    EXPECT_FALSE(recs[0].toObject()["ZU2"].toBool());
    // the dialog keeps its input and can try again
    EXPECT_EQ(w.control<QLineEdit>("SLE4")->text(), "2");
    EXPECT_TRUE(w.control<QPushButton>("PSHOK")->isEnabled());
    // The second attempt must add exactly one record, which shows that the failed one left nothing
    // that gets in its way.
    w.PSHOK();
    EXPECT_EQ(w.result(), 1);
    EXPECT_EQ(records().size(), 6);
    expectIndexesMatch();
}

// While the save's notice of the exam number handed over waits for the user, another window
// (the pick list) opens and closes the candidate table through its shared slot: the save goes on
// with its own table, closes the previous attempt and keeps the new record.
TEST_F(RepeatWindow, TheSaveKeepsItsTableWhileThePickListReopensTheSlot)
{
    {
        std::unique_ptr<tables::Db> db =
            context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Exclusive);
        // A number of the form "E4711_000" together with the exam number 123 passed to SETUP below
        // leads to the notice during which the slot is reopened.
        ASSERT_TRUE(db && db->goTo(1) && db->putStr("PERSNR", "E4711_000") && db->flush());
        EXPECT_TRUE(db->close());
    }
    WIEDER_WND w(context(), nullptr);
    ASSERT_TRUE(w.SETUP("1", "77", "123")) << ui->log().join("\n").toStdString();
    w.control<QLineEdit>("SLE4")->setText("2");
    {
        // Reacts to the notice whose text has "Prüfungsnummer" in it. The block ends its life
        // right after the save.
        testsupport::SlotReopeningUi pickList(QStringLiteral("Prüfungsnummer"), ui.get());
        w.PSHOK();
        // Proves that the interruption really took place; without it the checks below would also
        // pass for an undisturbed save.
        EXPECT_EQ(pickList.reopened, 1) << pickList.log().join("\n").toStdString();
    }
    EXPECT_EQ(w.result(), 1);
    const QJsonArray recs = records();
    ASSERT_EQ(recs.size(), 6);
    EXPECT_TRUE(recs[0].toObject()["ZU1"].toBool() && recs[0].toObject()["ZU2"].toBool());
    EXPECT_EQ(recs[5].toObject()["PERSNR"].toString().trimmed(), "E4711_123");
    expectIndexesMatch();
}

} // namespace

namespace
{

// A stored Teil-2 area: points, maximum and grade at their places in the packed record.
QString bereich(const QString& punkte, const QString& max, const QString& note)
{
    return QString(71, ' ') + punkte.rightJustified(8) + ' ' + max.rightJustified(8) + ' ' + note;
}

// A candidate whose Kundenauftrag failed (43,20 of 108) while Teil 2 as a whole reached 35,20
// of 70 and Teil 1 21 points: the prognosis names the area's own points and numbers without the
// blanks of their fields; the record made for the repeat leaves the Kundenauftrag's requirement
// count blank, so that the new period's weighting fills it.
TEST_F(RepeatWindow, PrognosisQuotesTheAreaAndTheNewAttemptStartsWithoutTheOldCount)
{
    // Added after the five from SetUp, so this is record 6 and its repeat becomes record 7.
    auto r = kandidat("4716", "Falk, Fritz", "2023WI", "07", "2024WI", "08");
    r["PP"] = "21";
    r["PP100"] = "70";
    r["PP_G"] = "35,20";
    r["GGW_G"] = "70";
    // 43,20 is below half of 108, which is 54, and has grade 5. The other two areas reach exactly
    // half, 30 of 60, with grade 4 and are not marked.
    r["G1_G"] = bereich("43,20", "108,00", "5");
    r["G2_G"] = bereich("30,00", "60,00", "4");
    r["G3_G"] = bereich("30,00", "60,00", "4");
    r["ANFORD"] = "111111211";
    add("PRUEFUNG", {r});
    WIEDER_WND w(context(), nullptr);
    ASSERT_TRUE(w.SETUP("6")) << ui->log().join("\n").toStdString();
    EXPECT_EQ(w.modus(), WhModus::Teil2);
    // Ticked by SETUP because of the grade 5 in the first area.
    ASSERT_TRUE(w.control<QCheckBox>("CHK1")->isChecked());
    ASSERT_TRUE(w.control<QPushButton>("PSHPROGNOSE")->isEnabled());
    // A real click, so the connection from the button to the prognosis is tested too.
    QTest::mouseClick(w.control<QPushButton>("PSHPROGNOSE"), Qt::LeftButton);
    ASSERT_FALSE(ui->boxes.empty());
    const QString text = ui->boxes.back().text;
    EXPECT_EQ(ui->boxes.back().caption, "Bestehens-Prognose");
    EXPECT_TRUE(text.contains("Der Kundenauftrag muss wiederholt werden, da mit 43,20 Punkten "
                              "weniger als 50% erreicht wurde."))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Die Teil1-Prüfung kann nicht wiederholt werden, da mit 21 Punkten "
                              "gleich/größer 50% erreicht."))
        << text.toStdString();

    w.control<QLineEdit>("SLE1")->setText("55");
    ASSERT_TRUE(w.control<QPushButton>("PSHOK")->isEnabled());
    w.PSHOK();
    EXPECT_EQ(w.result(), 1);
    const QJsonArray recs = records();
    ASSERT_EQ(recs.size(), 7);
    const QJsonObject neu = recs[6].toObject();
    EXPECT_EQ(neu["G1_G"].toString().trimmed(), "");
    // Only the sixth character, the count of the first area, is blank; the five of Teil 1 and the
    // other three areas keep theirs.
    EXPECT_EQ(neu["ANFORD"].toString(), "11111 211");
    // The blank belongs to the new record alone; the previous attempt keeps the counts it was
    // assessed with.
    EXPECT_EQ(recs[5].toObject()["ANFORD"].toString(), "111111211");
}

} // namespace
