// The check of the stored requirement counts over one record or the whole candidate table.
#include "common/grading/Anforderungen.h"

#include "fakes.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace edk;
using namespace gradingtest;

namespace
{

// Weighting table with Teil-1 counts 1..5 and Teil-2 counts 2, 1, 1, 1 for trade area 1.
std::shared_ptr<TableData> weighting(const QString& thirdPart1Weights = "34,33,33")
{
    auto t = std::make_shared<TableData>();
    t->fields = wichtungFields();
    // A tab page's count is the number of weights in its list, so these five groups give 1, 2, 3,
    // 4 and 5. The third list is the parameter: "25,25,25,25" makes the third count 4 instead of
    // 3.
    std::vector<GroupDef> p1 = {{"Planung", "20", {"100"}},
                                {"Montage", "20", {"50", "50"}},
                                {"Sicherheit", "20", thirdPart1Weights.split(',')},
                                {"Fehlersuche", "20", {"25", "25", "25", "25"}},
                                {"Übergabe", "20", {"20", "20", "20", "20", "20"}}};
    // Teil 2 adds the counts 2, 1, 1, 1. Behind the digits of Teil 1 that makes "123452111", the
    // value the tests below expect for a corrected record.
    std::vector<GroupDef> p2 = {{"Kundenauftrag", "36", {"40", "40"}},
                                {"Systementwurf", "12", {"100"}},
                                {"Fu/Sys", "12", {"100"}},
                                {"WiSo", "10", {"100"}}};
    // The first argument is the part of the examination, the second the trade area.
    t->records.push_back(wichtungRecord("1", "1", p1));
    t->records.push_back(wichtungRecord("2", "1", p2));
    return t;
}

// ANFORD holds one digit per tab page: five for Teil 1, counted by the weighting table of period
// JAHR, then four for Teil 2, counted by that of JAHR_G. A blank stands for a count not stored
// yet.
Record candidate(const QString& anford, const QString& jahr = "2024SO",
                 const QString& jahrG = "2025WI")
{
    Record r;
    // The trailing blanks imitate a fixed-width field; the report is expected to show the name
    // without them.
    r["NAME"] = "Muster, Max   ";
    r["JAHR"] = jahr;
    r["JAHR_G"] = jahrG;
    r["ANFORD"] = anford;
    r["WH"] = "  ";
    return r;
}

// One candidate table and the weighting tables of both default periods, built anew for each Env.
// The database shares `pruefung` by pointer, so a test can add records after construction and read
// back what the check wrote.
struct Env {
    MemDb db;
    GradingSettings settings;
    std::shared_ptr<TableData> pruefung = std::make_shared<TableData>();
    CancelToken cancel;
    Env()
    {
        pruefung->fields =
            QStringList{"NAME", "JAHR", "JAHR_G", "ANFORD", "WH",   "VERSION", "G1",  "G2",   "G3",
                        "G4",   "G5",   "G1_G",   "G2_G",   "G3_G", "G4_G",    "GGW", "GGW_G"};
        db.tables["PRUEFUNG"] = pruefung;
        db.tables["2024SO/24SO_WICHTUNG"] = weighting();
        db.tables["2025WI/25WI_WICHTUNG"] = weighting();
    }
    // Record numbers start at 1, and 0 checks the whole table. The whole-table run plans its
    // changes and asks nothing about differences, whereas a run over one record asks and writes by
    // itself.
    AnforderungsPruefung run(int recno = 0)
    {
        return PRUEFANFORDERUNGEN(testsupport::context(), nullptr, db, settings, cancel, recno);
    }
};

// What record `satz` would hold in `feld` once the planned changes were written (`sonst` when
// none is planned for it).
QString geplant(const AnforderungsPruefung& p, int satz, const QString& feld, const QString& sonst)
{
    // The first match is returned. A caller that passes the stored value as `sonst` therefore
    // accepts an unplanned field as unchanged; one that passes "" or "none" notices a missing
    // plan.
    for (const Anforderungsaenderung& a : p.aenderungen)
        if (a.satz == satz && a.feld == feld)
            return a.neu;
    return sonst;
}

// A ScriptedUi whose event pump presses the cancel button after `after` calls.
class CancellingUi : public ui::ScriptedUi
{
  public:
    // Must be set before the first processEvents() call that reaches `after`, because it is
    // dereferenced there without a test.
    CancelToken* flag = nullptr;
    int after = 1;
    void processEvents() override
    {
        // The base class comes first because it counts the call: with `after` = 1 the very first
        // call already requests the cancel.
        ui::ScriptedUi::processEvents();
        if (processEventsCalls >= after)
            flag->request();
    }
};

} // namespace

// The whole-table run writes nothing: the blank counts it would fill and the invalid repeat
// codes it would clear come back as planned changes, with the stored value beside the new one.
TEST(PruefAnforderungen, WholeTableRunPlansFillsAndClearsAndWritesNothing)
{
    ui::ScopedUi s;
    Env e;
    // Stored repeat code and the code expected after the planned changes. "1 " and "14" are to be
    // cleared; "12", "33" and the blank code stay as they are.
    const char* wh[][2] = {{"1 ", ""}, {"14", ""}, {"12", "12"}, {"33", "33"}, {"  ", "  "}};
    for (auto& w : wh) {
        Record r = candidate("         ");
        r["WH"] = w[0];
        e.pruefung->records.push_back(r);
    }
    const AnforderungsPruefung res = e.run();
    EXPECT_EQ(res.protokoll, "");
    EXPECT_TRUE(res.ok);
    EXPECT_EQ(e.pruefung->writes, 0);
    for (size_t i = 0; i < e.pruefung->records.size(); ++i) {
        EXPECT_EQ(e.pruefung->records[i]["ANFORD"], "         ") << i;
        EXPECT_EQ(e.pruefung->records[i]["WH"], wh[i][0]) << i;
        // The vector counts from 0, the planned changes name records from 1.
        const int satz = int(i) + 1;
        EXPECT_EQ(geplant(res, satz, "ANFORD", "         "), "123452111") << i;
        EXPECT_EQ(geplant(res, satz, "WH", wh[i][0]), wh[i][1]) << i;
    }
    const QStringList zeilen = aenderungsZeilen(res.aenderungen);
    // Seven changes are planned, five for ANFORD and two for WH, but the list has one line per
    // record, so record 1 shows both of its fields together.
    ASSERT_EQ(zeilen.size(), 5);
    EXPECT_EQ(zeilen.first(), "Satz >1<  WH >1 < -> ><  ANFORD >         < -> >123452111<");
    EXPECT_TRUE(s->boxes.empty());
    // The events are pumped once per record, which is what lets a cancel button take effect during
    // a long run.
    EXPECT_EQ(s->processEventsCalls, 5);
}

// The report lists the planned changes, asks once (default "Nein") and writes them only on "Ja",
// one write per field and record, never over a value changed since the check read it.
TEST(PruefAnforderungen, ReportWritesThePlannedChangesOnlyOnYes)
{
    // The event pump of the question: another workstation saves record 2 meanwhile.
    class AndererPlatz : public ui::ScriptedUi
    {
      public:
        std::function<void()> vorher;
        ui::Reply box(QWidget* o, ui::Kind k, const QString& c, const QString& t, ui::Buttons b,
                      ui::Reply d) override
        {
            // Runs for questions and not for plain notices. It comes before the answer is given,
            // so the record changes between the check's reading and the writing that follows "Ja".
            if (vorher && b != ui::Buttons::Ok)
                vorher();
            return ui::ScriptedUi::box(o, k, c, t, b, d);
        }
    };
    // No reply given: the default answer of the question.
    for (const std::optional<ui::Reply> answer :
         {std::optional<ui::Reply>(), std::optional(ui::Reply::No),
          std::optional(ui::Reply::Yes)}) {
        // A fresh Ui for each answer, so boxes and replies don't carry over. It is installed as a
        // bare pointer and has to be removed before the loop body ends and destroys it.
        AndererPlatz u;
        ui::install(&u);
        Env e;
        Record anna = candidate("         ");
        anna["WH"] = "14";
        e.pruefung->records.push_back(anna);
        // The blanks at places 3, 6 and 8 are to be filled with 3, 2 and 1, which gives
        // "123452111".
        e.pruefung->records.push_back(candidate("12 45 1 1"));
        // This record already holds the right counts, so it must not appear in the list: the
        // question speaks of 2 records, not 3.
        e.pruefung->records.push_back(candidate("123452111"));
        // Changes the stored record directly, past the table's write counter, so that the count
        // checked below covers the report's own writes.
        u.vorher = [&] { e.pruefung->records[1]["ANFORD"] = "12345 112"; };
        if (answer)
            u.replies = {*answer};
        const QString bericht =
            ANFORDERUNGSBERICHT(testsupport::context(), nullptr, e.db, e.settings, e.cancel);
        ui::install(nullptr);
        const QString liste = "Satz >1<  WH >14< -> ><  ANFORD >         < -> >123452111<\r\n"
                              "Satz >2<  ANFORD >12 45 1 1< -> >123452111<\r\n";
        ASSERT_EQ(u.boxes.size(), 1u);
        EXPECT_EQ(u.boxes[0].caption, "Anforderungen korrigieren");
        EXPECT_EQ(u.boxes[0].buttons, ui::Buttons::YesNo);
        EXPECT_EQ(u.boxes[0].text, "Die Prüfung der Anforderungen würde 2 Datensätze "
                                   "ändern:\r\n\r\n" +
                                       liste +
                                       "\r\nSollen diese Änderungen jetzt geschrieben werden?");
        const QString kopf = "\r\nÄnderungen der Prüfung der Anforderungen (leere Anzahl "
                             "ergänzen, ungültiges Wiederholer-Kennzeichen WH leeren):\r\n";
        // An empty optional is unequal to Yes as well, so the run without a given reply takes this
        // branch together with the explicit "Nein".
        if (answer != ui::Reply::Yes) {
            EXPECT_EQ(bericht, kopf + liste + "Die Änderungen wurden nicht geschrieben.\r\n");
            EXPECT_EQ(e.pruefung->writes, 0);
            EXPECT_EQ(e.pruefung->records[0]["WH"], "14");
            EXPECT_EQ(e.pruefung->records[0]["ANFORD"], "         ");
            continue;
        }
        EXPECT_EQ(bericht, kopf + liste +
                               "Satz >2< ANFORD wurde nicht geschrieben (inzwischen geändert oder "
                               "gesperrt).\r\nDie übrigen Änderungen wurden geschrieben.\r\n");
        // Both writes belong to record 1, one for WH and one for ANFORD. The planned write to
        // record 2 is dropped because its ANFORD no longer holds the value the check read.
        EXPECT_EQ(e.pruefung->writes, 2);
        EXPECT_EQ(e.pruefung->records[0]["WH"], "");
        EXPECT_EQ(e.pruefung->records[0]["ANFORD"], "123452111");
        EXPECT_EQ(e.pruefung->records[1]["ANFORD"], "12345 112"); // the other workstation's
    }
}

// A blank count and a wrong count are treated differently: the blank is planned to be filled, the
// wrong digit is just reported and keeps its place in the planned value.
TEST(PruefAnforderungen, WholeTableRunReportsDifferencesWithoutChangingThem)
{
    ui::ScopedUi s;
    Env e;
    e.db.tables["2024SO/24SO_WICHTUNG"] = weighting("25,25,25,25"); // group 3: four sub-areas
    // The third digit is 5 where the table now gives 4, and the sixth is blank.
    Record r = candidate("12545 111");
    r["G3"] = packGroup({50, 60, 70});
    e.pruefung->records.push_back(r);
    const AnforderungsPruefung res = e.run();
    EXPECT_EQ(res.protokoll,
              "Datensatz >1< Name >Muster, Max\r\n2024SO Teil 1 TAB 3 >Sicherheit< hat ein "
              "Problem mit der Anzahl der Anforderungen.\r\nGespeichert >5< Aktuell >4<\r\n>" +
                  packGroup({50, 60, 70}).left(65) + "<\r\n\r\n");
    // Nothing is written; only the blank would be filled.
    EXPECT_EQ(e.pruefung->records[0]["ANFORD"], "12545 111");
    // The blank becomes 2 while the differing 5 stays, so filling a record never hides the
    // difference that was reported for it.
    EXPECT_EQ(geplant(res, 1, "ANFORD", ""), "125452111");
    EXPECT_TRUE(s->boxes.empty());
}

// The record stores three sub-areas for WiSo where the weighting has one. On "Ja" the points are
// rebuilt from the weighted sums of that tab page in GGW_G; on "Nein" the record stays untouched.
TEST(PruefAnforderungen, SingleRecordQuestionRebuildsOneSubAreaRecordKeepingExtraRows)
{
    for (ui::Reply answer : {ui::Reply::Yes, ui::Reply::No}) {
        ui::ScopedUi s;
        Env e;
        Record r = candidate("123452113");
        // Three characters per value, three values per row: two rows of points, three rows without
        // any, then a sixth row at offset 45 with 85, 86, 87, which a rebuild must not lose.
        QString g4 = packGroup(
            {40, 50, 60, 70, 80, 90, -1, -1, -1, -1, -1, -1, -1, -1, -1, 85, 86, 87}, true);
        // putAt counts positions from 1, while the mid() calls below count from 0: position 72
        // here is mid(71, 8) there.
        putAt(g4, 67, "10,0");
        putAt(g4, 72, "  1,0000");
        putAt(g4, 90, "5");
        r["G4_G"] = g4;
        QString ggw = QString(105, ' ');
        // Three sums of seven characters each at positions 85 to 105.
        putAt(ggw, 85, "  60,00  66,40  71,50");
        r["GGW_G"] = ggw;
        e.pruefung->records.push_back(r);
        s->replies.push_back(answer);
        const AnforderungsPruefung res = e.run(1);
        // In a run over one record the difference goes into the question and not into the report.
        EXPECT_EQ(res.protokoll, "");
        ASSERT_EQ(s->boxes.size(), 1u);
        EXPECT_EQ(s->boxes[0].caption, "Problem");
        EXPECT_EQ(s->boxes[0].buttons, ui::Buttons::YesNo);
        EXPECT_TRUE(s->boxes[0].text.contains("2025WI Teil 2 TAB 4 >WiSo< hat ein Problem"));
        EXPECT_TRUE(s->boxes[0].text.endsWith("Soll das Problem jetzt korrigiert werden ?"));
        const Record& after = e.pruefung->records[0];
        if (answer == ui::Reply::No) {
            EXPECT_EQ(after["ANFORD"], "123452113");
            EXPECT_EQ(after["G4_G"], g4);
            continue;
        }
        EXPECT_EQ(after["ANFORD"], "123452111");
        const QString g = after["G4_G"];
        // The sums 60,00, 66,40 and 71,50, rounded to whole points, become the single remaining
        // row.
        EXPECT_EQ(g.left(9), " 60 66 72");
        // Values 4 to 15 are cleared, among them the old second row 70, 80, 90, which has no
        // sub-area any more.
        EXPECT_EQ(g.mid(9, 36), QString(36, ' '));
        EXPECT_EQ(g.mid(45, 9), " 85 86 87"); // the oral examination's entries stay
        EXPECT_EQ(g.mid(63, 8), g4.mid(63, 8));
        EXPECT_EQ(g.mid(71, 8), " 19,8000"); // (60 + 66 + 72) * 10 / 100
        EXPECT_EQ(g.mid(89, 1), "5");
    }
}

// The count is corrected in each of these cases, but the group field is left as it was: rebuilding
// would wipe an exemption mark, replace points by blanks or turn old sums into points.
TEST(PruefAnforderungen, CorrectionKeepsRecordsThatHoldNothingToRebuildFrom)
{
    QString exempt = QStringLiteral("F") + QString(70, ' ');
    putAt(exempt, 72, "  0,0000");
    putAt(exempt, 90, "x");
    putAt(exempt, 92, "10");
    // Three points and a result without weighted sums in GGW_G: there is nothing to calculate a
    // new row from, so the captured points must survive.
    QString captured = packGroup({40, 50, 60}, false);
    putAt(captured, 67, "10,0");
    putAt(captured, 72, " 15,0000");
    struct Case {
        const char* name;
        QString g4;
        const char* sums; // weighted sums of tab page 4, positions 85 to 105 of GGW_G
    };
    const Case cases[] = {
        {"exempt from WiSo: the mark stays", exempt, "  60,00  66,00  72,00"},
        {"no weighted sums stored: the points stay", captured, "                     "},
        {"no points (an area a repeat emptied): the old sums stay sums", QString(),
         "  45,00  45,00  45,00"},
    };
    for (const Case& c : cases) {
        ui::ScopedUi s;
        Env e;
        Record r = candidate("123452113");
        r["G4_G"] = c.g4;
        QString ggw = QString(105, ' ');
        putAt(ggw, 85, c.sums);
        r["GGW_G"] = ggw;
        e.pruefung->records.push_back(r);
        s->replies.push_back(ui::Reply::Yes);
        e.run(1);
        const Record& after = e.pruefung->records[0];
        EXPECT_EQ(after["ANFORD"], "123452111") << c.name;
        EXPECT_EQ(after["G4_G"], c.g4) << c.name;
    }
}

// Each question rewrites the record on "Ja" only: Return answers "Nein" and keeps it.
TEST(PruefAnforderungen, TwoDifferencesGiveTwoQuestions)
{
    for (const bool ret : {true, false}) {
        ui::ScopedUi s;
        Env e;
        // The first and the last digit are wrong, one in Teil 1 and one in Teil 2, so the two
        // questions come from different weighting tables.
        e.pruefung->records.push_back(candidate("923452119"));
        if (!ret)
            s->replies = {ui::Reply::Yes, ui::Reply::Yes};
        e.run(1);
        ASSERT_EQ(s->boxes.size(), 2u);
        for (const ui::ShownBox& b : s->boxes)
            EXPECT_EQ(b.defaultReply, ui::Reply::No);
        EXPECT_EQ(e.pruefung->records[0]["ANFORD"], ret ? "923452119" : "123452111");
    }
}

// One record's check may keep the weighting tables open from one tab page to the next, but none
// is open while the user answers a question (another workstation may want it for itself
// meanwhile), and a correction still reads the weighting table as it is stored after the
// question.
TEST(PruefAnforderungen, NoWeightingTableIsOpenWhileTheUserAnswers)
{
    // The fake's tables, counting the open ones by name.
    struct Offene : MemDb {
        std::map<QString, int> offen;
        class Gezaehlt : public MemTable
        {
          public:
            // Opening counts up and the destructor counts down, so the number follows the lifetime
            // of the handle. The reference stays valid when further names are added, because a
            // std::map does not move its elements; copying is deleted since a copy would count
            // down twice.
            Gezaehlt(std::shared_ptr<TableData> d, int& n) : MemTable(std::move(d)), n_(n) { ++n_; }
            ~Gezaehlt() override { --n_; }
            Gezaehlt(const Gezaehlt&) = delete;
            Gezaehlt& operator=(const Gezaehlt&) = delete;

          private:
            int& n_;
        };
        std::unique_ptr<Tabelle> open(const QString& name) override
        {
            // An unknown name gives no table, and its counter is not touched.
            auto it = tables.find(name);
            if (it == tables.end())
                return nullptr;
            return std::make_unique<Gezaehlt>(it->second, offen[name]);
        }
        int offeneWichtungen() const
        {
            int n = 0;
            for (const auto& [name, zahl] : offen)
                n += name.contains(QLatin1String("WICHTUNG")) ? zahl : 0;
            return n;
        }
    };
    // Boxes that note the open weighting tables at each question.
    struct Fragen : ui::ScriptedUi {
        // Has to be set before the first box appears: calling an empty std::function throws.
        std::function<void()> beiFrage;
        ui::Reply box(QWidget* owner, ui::Kind kind, const QString& caption, const QString& text,
                      ui::Buttons buttons, ui::Reply defaultReply) override
        {
            beiFrage();
            return ScriptedUi::box(owner, kind, caption, text, buttons, defaultReply);
        }
    } fragen;
    Offene db;
    Env e;
    // Copies the map but shares the tables behind its pointers, so what the check writes through
    // `db` shows up in `e.pruefung`.
    db.tables = e.db.tables;
    std::vector<int> offenBeiFrage;
    fragen.beiFrage = [&] { offenBeiFrage.push_back(db.offeneWichtungen()); };
    testsupport::context().setUi(&fragen);
    fragen.replies = {ui::Reply::Yes, ui::Reply::Yes};
    e.pruefung->records.push_back(candidate("923452119"));

    // Called directly because Env::run() would use the Env's own database, which counts nothing.
    PRUEFANFORDERUNGEN(testsupport::context(), nullptr, db, e.settings, e.cancel, 1);
    // One entry per question. Two zeros show both that two questions came and that no weighting
    // table was open at either of them.
    EXPECT_EQ(offenBeiFrage, (std::vector<int>{0, 0}));
    EXPECT_EQ(e.pruefung->records[0]["ANFORD"], "123452111");
    EXPECT_EQ(db.offeneWichtungen(), 0);
    EXPECT_EQ(db.offen["PRUEFUNG"], 0);
}

// Records 1 and 2 lack the period of Teil 2; records 3 and 4 name a period for Teil 1 that has no
// weighting table. Such gaps make the result not ok, but they don't count as a cancelled run.
TEST(PruefAnforderungen, MissingPeriodOrDefinitionIsReportedOnceAndTheRunGoesOn)
{
    ui::ScopedUi s;
    Env e;
    e.pruefung->records.push_back(candidate("         ", "2024SO", ""));
    e.pruefung->records.push_back(candidate("         ", "2024SO", ""));
    e.pruefung->records.push_back(candidate("         ", "2023SO", "2025WI"));
    e.pruefung->records.push_back(candidate("         ", "2023SO", "2025WI"));
    const AnforderungsPruefung res = e.run();
    EXPECT_FALSE(res.ok);
    EXPECT_FALSE(res.abgebrochen);
    int periodBoxes = 0, definitionBoxes = 0;
    for (const auto& b : s->boxes) {
        periodBoxes += b.caption == "Anforderungen prüfen";
        definitionBoxes += b.caption.startsWith("Fehlende Wichtungs-Parameter");
    }
    EXPECT_EQ(periodBoxes, 1);
    EXPECT_EQ(definitionBoxes, 1);
    // The missing period is logged for each of the two records although its box appears once; the
    // missing definition is logged once for both records that need it.
    EXPECT_EQ(res.protokoll.count("Fehlender Jahreszeitraum in Teil 2"), 2);
    EXPECT_EQ(res.protokoll.count("Keine Gruppen-Definition für 2023SO Teil 1"), 1);
    // every record was still checked as far as its definitions reach
    EXPECT_EQ(geplant(res, 1, "ANFORD", ""), "12345    ");
    EXPECT_EQ(geplant(res, 2, "ANFORD", ""), "12345    ");
    EXPECT_EQ(geplant(res, 4, "ANFORD", ""), "     2111");
    EXPECT_EQ(e.pruefung->writes, 0);
}

// The cancel comes with the first event pump, during record 1. That record is still finished, the
// later ones are not started, and the plan made so far is returned.
TEST(PruefAnforderungen, HonoursTheCancelFlagWithoutClearingIt)
{
    CancellingUi cu;
    Env e;
    cu.flag = &e.cancel;
    cu.after = 1;
    ui::install(&cu);
    for (int i = 0; i < 3; ++i)
        e.pruefung->records.push_back(candidate("         "));
    const AnforderungsPruefung res = e.run();
    ui::install(nullptr);
    EXPECT_TRUE(res.abgebrochen);
    // The flag stays set, so the caller can still see the request after the check has returned.
    EXPECT_TRUE(e.cancel.requested());
    EXPECT_EQ(geplant(res, 1, "ANFORD", ""), "123452111"); // the record under way finishes
    EXPECT_EQ(geplant(res, 2, "ANFORD", "none"), "none");
}

// Four edge cases: a weighting table without records, a record number past the end, no candidate
// table, and a record that cannot be locked.
TEST(PruefAnforderungen, EmptyWeightingTableOutOfRangeRecordAndMissingTable)
{
    {
        ui::ScopedUi s;
        Env e;
        e.db.tables["2024SO/24SO_WICHTUNG"] = std::make_shared<TableData>();
        e.db.tables["2024SO/24SO_WICHTUNG"]->fields = wichtungFields();
        e.pruefung->records.push_back(candidate("  3      "));
        const AnforderungsPruefung res = e.run();
        // A weighting table that exists but has no records counts as 0 sub-areas, so the blanks of
        // Teil 1 become 0, while the stored 3 stays and is reported. Teil 2 comes from the other
        // period's table and gives 2111. Unlike a missing table, this leaves the result ok.
        EXPECT_EQ(geplant(res, 1, "ANFORD", ""), "00300" + QString("2111"));
        EXPECT_TRUE(res.protokoll.contains("TAB 3 >Sicherheit<"));
        EXPECT_TRUE(res.protokoll.contains("Gespeichert >3< Aktuell >0<"));
        EXPECT_TRUE(res.ok);
    }
    {
        ui::ScopedUi s;
        Env e;
        e.pruefung->records.push_back(candidate("         "));
        // The table holds one record, so number 2 is past its end: nothing is checked, shown or
        // written.
        const AnforderungsPruefung res = e.run(2);
        EXPECT_EQ(res.protokoll, "");
        EXPECT_TRUE(s->boxes.empty());
        EXPECT_EQ(e.pruefung->writes, 0);
    }
    {
        ui::ScopedUi s;
        Env e;
        e.db.tables.erase("PRUEFUNG");
        const AnforderungsPruefung res = e.run();
        EXPECT_FALSE(res.ok);
        EXPECT_TRUE(s->shown("Anforderungen prüfen",
                             "Die Prüflings-Datenbank PRUEFUNG kann nicht geöffnet werden."));
    }
    {
        ui::ScopedUi s; // a refused record lock makes the check incomplete
        Env e;
        e.pruefung->refuseLockFields << "ANFORD";
        e.pruefung->records.push_back(candidate("         "));
        EXPECT_FALSE(e.run(1).ok);
    }
}

// The candidate's own trade area chooses the weighting records, and the area from the settings
// steps in when the record has none.
TEST(PruefAnforderungen, CountsAreThoseOfTheCandidatesTradeArea)
{
    // Trade area 2 has groups of one sub-area each in both parts; the installation is area 1.
    struct Case {
        const char* beruf;
        const char* anford;
        bool reported;
    } const cases[] = {
        {"2", "111111111", false}, // the candidate's area
        {"", "123452111", false},  // none stored: the installation's area
        {"1", "123452111", false},
        {"2", "123452111", true}, // another area's counts
    };
    for (const Case& c : cases) {
        ui::ScopedUi s;
        Env e;
        e.settings.beruf = "1";
        e.pruefung->fields << "BERUF";
        const std::vector<GroupDef> eins = {{"A", "20", {"100"}},
                                            {"B", "20", {"100"}},
                                            {"C", "20", {"100"}},
                                            {"D", "20", {"100"}},
                                            {"E", "20", {"100"}}};
        for (const char* jahr : {"2024SO/24SO_WICHTUNG", "2025WI/25WI_WICHTUNG"}) {
            // Area 2 is added to the tables that already hold area 1, so the check has to pick by
            // area and cannot just take the first record of a part.
            e.db.tables[jahr]->records.push_back(wichtungRecord("1", "2", eins));
            // Teil 2 has four tab pages, hence the first four of the five groups. Area 2 thus
            // counts "111111111".
            e.db.tables[jahr]->records.push_back(
                wichtungRecord("2", "2", {eins.begin(), eins.begin() + 4}));
        }
        Record r = candidate(c.anford);
        r["BERUF"] = c.beruf;
        e.pruefung->records.push_back(r);
        const AnforderungsPruefung res = e.run();
        // No place is blank in these records, so nothing is planned even where the counts differ;
        // a difference shows in the report alone.
        EXPECT_TRUE(res.aenderungen.empty());
        EXPECT_EQ(!res.protokoll.isEmpty(), c.reported) << c.beruf << " " << c.anford;
        EXPECT_EQ(e.pruefung->records[0]["ANFORD"], c.anford) << c.beruf;
    }
}
