// Record chains of repeating candidates: repair as described, doubtful links reported, a second
// run writes nothing.
#include "tables_fake_engine.h"
#include "tables_test_env.h"

#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

using namespace tables;

namespace
{

// One candidate record in positional order: AVNR, NAME, PLZ, PERSNR, TINDEX, JAHR_G, WH, GEBDATUM.
// Values left off at the end keep their defaults, so {"A1", "Solo1, X"} gets postcode 80331, empty
// numbers and a null birth date.
struct R {
    QString avnr, name, plz = "80331", persnr{}, tindex{}, jahrG{}, wh{};
    QDate geb = {};
};

class Chains : public ::testing::Test
{
  protected:
    testtables::DataPathEnv env;
    testtables::FakeEngine eng;
    ui::ScopedUi ui;
    // The fake table behind PRUEFUNG. Tests read and change its records directly, without record
    // locks, so lockTries and unlocks count just what the code under test does.
    std::shared_ptr<testtables::FakeTable> t;

    void SetUp() override
    {
        // The table is created under the path tableFile gives for this context, because
        // FOLGENUMMER is handed the context and no table. The same path then fetches the handle
        // for the tests.
        eng.create(tableFile(testsupport::context(), "PRUEFUNG"), DBSTRUC_PRUEFUNG(), false);
        t = eng.table(tableFile(testsupport::context(), "PRUEFUNG"));
    }
    // TearDown runs before the fixture's members are destroyed, so tables still open in the
    // context are closed while the fake engine exists.
    void TearDown() override { DATABASECLOSE(testsupport::context()); }

    // Appends a record that no run has touched: VRECNO 0, ZU1 and ZU2 false. The fixed DATUM is
    // why every new time index in these tests begins with "20240502_". The record number is the
    // size of the list after the call.
    void add(const R& r)
    {
        t->records.push_back({{"AVNR", r.avnr},
                              {"NAME", r.name},
                              {"PLZ", r.plz},
                              {"PERSNR", r.persnr},
                              {"TINDEX", r.tindex},
                              {"JAHR_G", r.jahrG},
                              {"WH", r.wh},
                              {"VRECNO", 0.0},
                              {"ZU1", false},
                              {"ZU2", false},
                              {"DATUM", QDate(2024, 5, 2)},
                              {"GEBDATUM", r.geb}});
        // Records and deletion flags are parallel lists, so they have to grow and be cleared
        // together.
        t->deleted.push_back(false);
    }
    // Adds n candidates that share neither contract number nor name, so none of them forms a
    // chain. Both are built from the next record number: on an empty table filler(4) gives A1 to
    // A4, and after one more record the next filler starts at A6.
    void filler(int n)
    {
        for (int i = 0; i < n; ++i)
            add({QString("A%1").arg(t->records.size() + 1),
                 QString("Solo%1, X").arg(t->records.size() + 1),
                 "1000" + QString::number(i % 10)});
    }
    // Record numbers start at 1 and the vector at 0, so f(5, ...) reads records[4]. A misspelt
    // field does not fail: the map's [] adds an empty value under that name, which would also show
    // up as a difference in a later snapshot.
    QString f(int rec, const char* field) { return t->records[size_t(rec - 1)][field].toString(); }
    double n(int rec, const char* field) { return t->records[size_t(rec - 1)][field].toDouble(); }
    bool b(int rec, const char* field) { return t->records[size_t(rec - 1)][field].toBool(); }
    // Returns a copy, so a snapshot taken before a run stays as it was while the run changes the
    // table.
    std::vector<std::map<QString, QVariant>> snapshot() { return t->records; }
};

} // namespace

TEST_F(Chains, RepeaterPairIsLinkedLockedAndSecondRunIsNoOp)
{
    // Four single records first, so that the pair sits at records 5 and 9. Record number and place
    // in the chain then differ, and a mix-up of the two would show in VRECNO or in the time index.
    filler(4);
    add({"12345", "Muster, Max", "80331", "", "", "2024SO", ""}); // record 5
    filler(3);
    add({"12345", "Muster, Max", "80331", "", "", "2025SO", "12"}); // record 9
    FolgenErgebnis r = FOLGENUMMER(testsupport::context(), nullptr);

    ASSERT_EQ(r.berichte.size(), 1u);
    EXPECT_EQ(r.berichte[0].recno, 5u);
    EXPECT_EQ(r.berichte[0].anzahl, 2);
    // A time index has 25 characters: date 8, time 6, record number 6 and chain place 2, joined by
    // three underscores. The time comes from the clock and cannot be pinned, so mid(16) skips date
    // and time and leaves "000005_00".
    const QString t5 = f(5, "TINDEX");
    EXPECT_EQ(t5.size(), 25);
    EXPECT_TRUE(t5.startsWith("20240502_"));
    EXPECT_EQ(t5.mid(16), "000005_00");
    EXPECT_EQ(f(5, "PERSNR"), "F12345_000");
    EXPECT_TRUE(b(5, "ZU1"));
    EXPECT_TRUE(b(5, "ZU2"));
    // The follower points back to record 5 through VRECNO and takes over its time index. left(22)
    // keeps date, time and record number, and just the last part changes from _00 to _01.
    EXPECT_EQ(n(9, "VRECNO"), 5.0);
    EXPECT_EQ(f(9, "PERSNR"), "F12345_001");
    EXPECT_EQ(f(9, "TINDEX"), t5.left(22) + "_01");
    // The last record of a chain has no follower yet and stays open; the lock falls on record 5,
    // which has one.
    EXPECT_FALSE(b(9, "ZU1"));
    const QString expected =
        "Personal-Nummer >F12345_000< aus AV-Nummer des 1. Satzes 5 erstellt.\r\n"
        "Folge > 2< ** Wiederholung >2<\r\n"
        "Folge > 2< Personal-Nummer >F12345_001< aus dem 1.Satz übernommen.\r\n"
        "Folge > 1< Satz >5 hat Folgesatz >9< - T1 und T2 wurde gesperrt.\r\n";
    // The whole protocol is compared, so the order of its lines counts as well as their words: the
    // number made for the first record comes before the checks of the second, and the lock comes
    // last.
    EXPECT_EQ(r.berichte[0].protokoll, expected);
    EXPECT_EQ(std::count_if(ui->boxes.begin(), ui->boxes.end(),
                            [](const ui::ShownBox& x) { return x.text.endsWith("gesperrt"); }),
              1);
    // Every record that stood alone got its time index, and nothing else.
    EXPECT_EQ(f(1, "TINDEX").mid(16), "000001_00");
    EXPECT_TRUE(f(1, "PERSNR").isEmpty());
    EXPECT_EQ(n(1, "VRECNO"), 0.0);
    EXPECT_GT(t->lockTries, 0); // writes went through the record lock

    // Second run: the same chain is reported, nothing is written, no box but the notice.
    const auto before = snapshot();
    // Counter and boxes are reset here so that the checks below measure the second run alone.
    t->lockTries = 0;
    ui->boxes.clear();
    r = FOLGENUMMER(testsupport::context(), nullptr);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(t->lockTries, 0);
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "Hinweis");
    ASSERT_EQ(r.berichte.size(), 1u);
    // The repetition line comes from a check that changes nothing, so it returns on every run,
    // while the lines about repairs are gone once the values are in place.
    EXPECT_EQ(r.berichte[0].protokoll, "Folge > 2< ** Wiederholung >2<\r\n");

    // The report text of the re-index.
    const QString text = folgeBerichtText(r.berichte);
    EXPECT_TRUE(text.startsWith("\r\nPrüfung der Satzfolge bei Wiederholern:\r\nFeldfolge: "
                                "Ausbildungsvertragsnummer | Name"));
    EXPECT_TRUE(text.endsWith("Es wurden 1 Prüflinge mit verknüpften Datensätzen erkannt.\r\n"));
    // The report lists the chain's first record, field by field on separate lines; the 5 and the 0
    // at the end match its record number and its VRECNO.
    EXPECT_TRUE(
        text.contains("12345\r\nMuster, Max\r\nF12345_000\r\n2024SO\r\n\r\n\r\n5\r\n0\r\n"));
}

// Each case fills the table anew, runs the check twice and looks at the one report of the first
// run. In the changed contract case records 1 and 3 join under FA1_000 and FA1_001 although their
// contract numbers differ, while record 2 shares A1 with record 1 but keeps an empty PERSNR.
TEST_F(Chains, ProtocolCases)
{
    struct Case {
        const char* what;
        std::vector<R> recs;
        std::vector<QString> linesIn;  // expected in the protocol
        std::vector<QString> linesOut; // must not be in it
        // An empty list skips the check, whereas {"", ""} demands that both records still have no
        // number. The case with two names on one contract relies on that difference.
        std::vector<QString>
            persnr; // expected PERSNR per record after the run (empty: not checked)
    } cases[] = {
        {"repetition out of order",
         {{"777", "A, B", "1", "", "", "2024SO", ""},
          {"777", "A, B", "1", "", "", "2024WI", "11"},
          {"777", "A, B", "1", "", "", "2025SO", "11"}},
         {"Folge > 3< ** Wiederholung >1< * Fehler in Folge *\r\n"},
         {"Folge > 2< ** Wiederholung >1< * Fehler"},
         {}},
        {"stem with underscore renumbered silently",
         {{"4711", "C, D", "1", "F4711_000", "", "2024SO", ""},
          {"4711", "C, D", "1", "F4711_005", "", "2025SO", ""}},
         {},
         {"neu generiert", "übernommen"},
         {"F4711_000", "F4711_001"}},
        {"stem without underscore regenerated",
         {{"4711", "C, D", "1", "4711", "", "2024SO", ""},
          {"4711", "C, D", "1", "4712", "", "2025SO", ""}},
         {"Folge > 2< Personal-Nummer >4711_001< aus dem 1.Satz neu generiert.\r\n"},
         {},
         {"4711", "4711_001"}},
        {"two names on one contract number, even when one begins with the other",
         {{"55", "Meier-Schulz", "1", "", "", "2024SO", ""},
          {"55", "Meier", "1", "", "", "2025SO", ""}},
         {"Doppelte AVNR >55< in Satz >1< >Meier-Schulz< und Satz >2< >Meier<: verschiedene "
          "Namen - nicht verknüpft, bitte prüfen.\r\n"},
         {"< ** Name >", "gesperrt", "Personal-Nummer"},
         {"", ""}},
        {"a changed contract joins by name, postcode and birth date; another name on the "
         "first number stays apart",
         {{"A1", "X, Y", "1", "", "", "2024SO", "", QDate(2000, 1, 1)},
          {"A1", "Other, Z", "1", "", "", "2024WI", ""},
          {"B2", "X, Y", "1", "", "", "2025SO", "", QDate(2000, 1, 1)}},
         {"Doppelte AVNR >A1< in Satz >1< >X, Y< und Satz >2< >Other, Z<",
          "Folge > 1< Satz >1 hat Folgesatz >3< - T1 und T2 wurde gesperrt."},
         {"Satz >2 hat Folgesatz"},
         {"FA1_000", "", "FA1_001"}},
        {"period order",
         {{"66", "E, F", "1", "", "", "2025SO", ""}, {"66", "E, F", "1", "", "", "2024SO", ""}},
         {"Reihenfolge des Prüfungszeitraums stimmt nicht. Satz >2< >2024SO< vorheriger Satz >1< "
          ">2025SO<\r\n"},
         {},
         {}},
    };
    for (const Case& c : cases) {
        // The same fake table serves all cases. Emptying it makes the numbering start at 1 again,
        // which the record numbers in the expected lines depend on.
        t->records.clear();
        t->deleted.clear();
        for (const R& r : c.recs)
            add(r);
        ui->boxes.clear();
        const FolgenErgebnis res = FOLGENUMMER(testsupport::context(), nullptr);
        // One report is expected even where nothing is linked: two names on one contract number
        // are reported as well.
        ASSERT_EQ(res.berichte.size(), 1u) << c.what;
        const QString& p = res.berichte[0].protokoll;
        for (const QString& l : c.linesIn)
            EXPECT_TRUE(p.contains(l)) << c.what << "\n" << p.toStdString();
        for (const QString& l : c.linesOut)
            EXPECT_FALSE(p.contains(l)) << c.what << "\n" << p.toStdString();
        for (size_t i = 0; i < c.persnr.size(); ++i)
            EXPECT_EQ(f(int(i + 1), "PERSNR"), c.persnr[i]) << c.what;
        // Whatever the first run repaired, a second run writes nothing.
        const auto before = snapshot();
        FOLGENUMMER(testsupport::context(), nullptr);
        EXPECT_EQ(snapshot(), before) << c.what;
    }
}

TEST_F(Chains, SecondRunReportsTheChecksThatChangeNothing)
{
    // The protocol of a second run over a repaired table: only the lines of the checks that
    // change nothing, plus the regenerated numbers of a chain whose first number has no "_"
    // (its followers' stems never equal it), without any write.
    struct Case {
        const char* what;
        std::vector<R> recs;
        // Compared as a whole, not searched for parts, so any additional line in the second
        // protocol fails the case.
        QString secondProtocol;
    } cases[] = {
        {"first number without underscore",
         {{"4711", "C, D", "1", "4711", "", "2024SO", ""},
          {"4711", "C, D", "1", "4712", "", "2025SO", ""},
          {"4711", "C, D", "1", "4711_009", "", "2025WI", ""}},
         "Folge > 2< Personal-Nummer >4711_001< aus dem 1.Satz neu generiert.\r\n"
         "Folge > 3< Personal-Nummer >4711_002< aus dem 1.Satz neu generiert.\r\n"},
        {"first number with underscore",
         {{"4711", "C, D", "1", "F4711_000", "", "2024SO", ""},
          {"4711", "C, D", "1", "F4711_007", "", "2025SO", "21"}},
         "Folge > 2< ** Wiederholung >1<\r\n"},
    };
    for (const Case& c : cases) {
        t->records.clear();
        t->deleted.clear();
        for (const R& r : c.recs)
            add(r);
        // This run makes the repairs and its result is not looked at. It turns 4711_009 into
        // 4711_002 and F4711_007 into F4711_001, so the second run finds each number already at
        // the value it works out and has nothing to write.
        FOLGENUMMER(testsupport::context(), nullptr);
        const auto before = snapshot();
        t->lockTries = 0;
        const FolgenErgebnis second = FOLGENUMMER(testsupport::context(), nullptr);
        EXPECT_EQ(snapshot(), before) << c.what;
        EXPECT_EQ(t->lockTries, 0) << c.what;
        ASSERT_EQ(second.berichte.size(), 1u) << c.what;
        EXPECT_EQ(second.berichte[0].protokoll, c.secondProtocol) << c.what;
    }
}

// The whole-table check writes record after record under one file lock that it keeps from the
// first write on, not one lock round-trip per record; the lock goes at the end.
TEST_F(Chains, RepairsOfManyRecordsShareOneFileLock)
{
    filler(5); // every record gets its time index
    // Zeroed after the table is filled, so the count below is that of the run. With a lock for
    // each record it would come to 5 instead of 1.
    t->unlocks = 0;
    FOLGENUMMER(testsupport::context(), nullptr);
    for (int rec = 1; rec <= 5; ++rec)
        EXPECT_EQ(f(rec, "TINDEX").mid(16), QString("%1_00").arg(rec, 6, 10, QChar('0')));
    EXPECT_EQ(t->unlocks, 1);
    // The check worked on a table of its own: the shared slot holds what it held before.
    EXPECT_EQ(testsupport::context().runTables().SERVER_PRUEFUNG, nullptr);
}

TEST_F(Chains, DoubtfulNamePostcodeLinksAreReportedNotMerged)
{
    // Same name and postcode, but birth dates 2003 and 2004: too little to join them, enough to
    // report them. The Schmidt pair below also has two contract numbers, yet shares its birth date
    // and is linked.
    add({"1001", "Müller, Thomas", "80331", "", "", "2024SO", "", QDate(2003, 1, 1)});
    add({"2002", "Müller, Thomas", "80331", "", "", "2025SO", "", QDate(2004, 6, 6)});
    add({"3003", "Schmidt, Anna", "10115", "", "", "2024SO", "", QDate(2004, 2, 2)});
    add({"3004", "Schmidt, Anna", "10115", "", "", "2025SO", "",
         QDate(2004, 2, 2)}); // same person, new contract

    FolgenErgebnis r = FOLGENUMMER(testsupport::context(), nullptr);
    // The Müller records stay apart and unlocked; the pair is reported once.
    EXPECT_EQ(n(2, "VRECNO"), 0.0);
    EXPECT_FALSE(b(1, "ZU1"));
    EXPECT_TRUE(f(1, "PERSNR").isEmpty());
    EXPECT_TRUE(f(2, "PERSNR").isEmpty());
    // Counted over all reports, because the line could otherwise appear once under each of the two
    // records without being noticed.
    int doubtful = 0;
    for (const FolgeBericht& x : r.berichte)
        doubtful += x.protokoll.count("Zweifelhafte Verknüpfung: Satz >1< und Satz >2<");
    EXPECT_EQ(doubtful, 1);
    // The same birth date shows one person with a changed contract: linked.
    EXPECT_EQ(n(4, "VRECNO"), 3.0);
    EXPECT_TRUE(b(3, "ZU1"));

    const auto before = snapshot();
    FOLGENUMMER(testsupport::context(), nullptr);
    EXPECT_EQ(snapshot(), before);
}

// Two people with one contract number (a typing error) stay two people: nothing is linked,
// renumbered or locked, and the pair is reported once.
TEST_F(Chains, TwoNamesOnOneContractNumberStayTwoPeople)
{
    // Both records already carry a personal number and a time index of their own. The run
    // therefore has nothing to fill in, and the snapshots must be equal in every field.
    add({"X10050", "Müller, Kandidat050", "80331", "X10050_000", "20240101_101010_000001_00",
         "2024SO", ""});
    add({"X10050", "Schäfer, Kandidat051", "80332", "X10051_000", "20240101_101010_000002_00",
         "2024WI", ""});
    const auto before = snapshot();
    const FolgenErgebnis r = FOLGENUMMER(testsupport::context(), nullptr);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(ui->shown("Hinweis", "gesperrt"));
    ASSERT_EQ(r.berichte.size(), 1u);
    // The report counts one record, not two: the second person is named in the protocol but is no
    // member of a chain.
    EXPECT_EQ(r.berichte[0].anzahl, 1);
    EXPECT_EQ(r.berichte[0].protokoll,
              "Doppelte AVNR >X10050< in Satz >1< >Müller, Kandidat050< und Satz >2< "
              ">Schäfer, Kandidat051<: verschiedene Namen - nicht verknüpft, bitte prüfen.\r\n");

    // The one-record mode of either record finds it alone.
    for (uint32_t rec : {1u, 2u})
        EXPECT_EQ(FOLGENUMMER(testsupport::context(), nullptr, false, rec).folge.size(), 1u);
}

// A check asks first: the repair is worked out, listed in one question and written only on
// "Ja"; a check that needs nothing asks nothing.
TEST_F(Chains, QueryListsTheRepairAndWritesOnlyOnYes)
{
    // Only part of this chain is wrong, which keeps the list short. Both personal numbers fit;
    // record 1 lacks its two locks, and record 2 lacks the link back and has a time index of its
    // own instead of record 1's with _01.
    add({"12345", "Muster, Max", "80331", "F12345_000", "20240502_101010_000001_00", "2024SO", ""});
    add({"12345", "Muster, Max", "80331", "F12345_001", "20240502_101010_000002_00", "2025SO",
         "21"});
    const auto before = snapshot();
    ui->replies = {ui::Reply::No};
    FolgenErgebnis r = FOLGENUMMER(testsupport::context(), nullptr, true);
    EXPECT_EQ(snapshot(), before);
    // Not even a lock is tried before the answer, so a declined check does not get in the way of
    // other users of the table.
    EXPECT_EQ(t->lockTries, 0);
    EXPECT_FALSE(r.geschrieben);
    const QString list = "Satz >1<  ZU1 >F< -> >T<  ZU2 >F< -> >T<\r\n"
                         "Satz >2<  VRECNO >0< -> >1<  TINDEX >20240502_101010_000002_00< -> "
                         ">20240502_101010_000001_01<\r\n";
    EXPECT_EQ(r.korrekturen, list);
    // Counts the questions by their caption, since other boxes may be shown in the same run. The
    // boxes are cleared before each later run, so the count belongs to that run alone.
    const auto asked = [&] {
        return std::count_if(ui->boxes.begin(), ui->boxes.end(), [](const ui::ShownBox& b) {
            return b.caption == "Satzfolge korrigieren";
        });
    };
    EXPECT_EQ(asked(), 1);
    EXPECT_TRUE(ui->shown("Satzfolge korrigieren", "würde 2 Datensätze ändern:\r\n\r\n" + list));
    EXPECT_FALSE(ui->shown("Hinweis", "gesperrt"));

    ui->boxes.clear();
    ui->replies = {ui::Reply::Yes};
    // The declined run left the table as it was, so this one must work out the identical list
    // before it writes.
    r = FOLGENUMMER(testsupport::context(), nullptr, true);
    EXPECT_TRUE(r.geschrieben);
    EXPECT_EQ(r.korrekturen, list);
    EXPECT_EQ(asked(), 1);
    EXPECT_TRUE(b(1, "ZU1"));
    EXPECT_TRUE(b(1, "ZU2"));
    EXPECT_EQ(n(2, "VRECNO"), 1.0);
    EXPECT_EQ(f(2, "TINDEX"), "20240502_101010_000001_01");

    ui->boxes.clear();
    r = FOLGENUMMER(testsupport::context(), nullptr, true);
    EXPECT_TRUE(r.korrekturen.isEmpty());
    EXPECT_EQ(asked(), 0);
}

TEST_F(Chains, RefusedRecordLockWritesNothing)
{
    add({"12345", "Muster, Max", "80331", "", "x_y_z", "2024SO", ""});
    add({"12345", "Muster, Max", "80331", "", "x_y_z", "2025SO", ""});
    // Refusals and "Nein" replies are both set far higher than two records should need, so the run
    // cannot get a lock by outlasting them.
    t->refuseLocks = 1000;
    ui->replies.assign(1000, ui::Reply::No);
    const auto before = snapshot();
    const FolgenErgebnis r = FOLGENUMMER(testsupport::context(), nullptr);
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(r.berichte.size(), 1u);
    EXPECT_TRUE(r.berichte[0].protokoll.contains("konnte nicht gespeichert werden."));
    EXPECT_TRUE(ui->shown("Satz-Verriegelung"));
    t->refuseLocks = 0;
}

// Another workstation writes a member of the chain while the box after the locked pair waits:
// a run on the shared table finds that under the record lock and keeps the other value.
TEST_F(Chains, AWriteFromElsewhereDuringTheBoxIsNotOverwritten)
{
    // Stands in for the other workstation: it acts at the moment the "gesperrt" box is up, between
    // the write of the first record and that of its follower.
    struct Elsewhere : ui::ScriptedUi {
        std::function<void()> atBox;
        ui::Reply box(QWidget* owner, ui::Kind kind, const QString& caption, const QString& text,
                      ui::Buttons buttons, ui::Reply defaultReply) override
        {
            // The callback is taken out of atBox before it is called, so it runs for the first
            // such box only.
            if (text.endsWith("gesperrt") && atBox)
                std::exchange(atBox, nullptr)();
            return ScriptedUi::box(owner, kind, caption, text, buttons, defaultReply);
        }
    } elsewhere;
    add({"12345", "Muster, Max", "80331", "", "", "2024SO", ""});
    add({"12345", "Muster, Max", "80331", "", "", "2025SO", ""});
    // Index 1 is record 2, the follower, which the run has read but not yet written. The change
    // goes straight into the list, past the record lock.
    elsewhere.atBox = [&] { t->records[1]["PERSNR"] = QString("X9_001"); };
    testsupport::context().setUi(&elsewhere);
    const FolgenErgebnis r = FOLGENUMMER(testsupport::context(), nullptr);
    // The fixture's own interface has to be put back before elsewhere goes out of scope, or the
    // context would keep a pointer to a destroyed object. No ASSERT may stand between the two
    // calls, because it would leave the test early.
    testsupport::context().setUi(&ui.get());
    // An empty atBox proves that the box came and the foreign write happened; without this the
    // checks below would have no meaning.
    EXPECT_FALSE(elsewhere.atBox);
    EXPECT_EQ(f(2, "PERSNR"), "X9_001");
    // VRECNO stays 0 too: the record is left alone as a whole, not just in the field that was
    // changed elsewhere.
    EXPECT_EQ(n(2, "VRECNO"), 0.0);
    ASSERT_EQ(r.berichte.size(), 1u);
    EXPECT_TRUE(r.berichte[0].protokoll.contains("Satz >2< konnte nicht gespeichert werden."));
}

TEST_F(Chains, OneRecordModeReturnsTheChain)
{
    add({"9", "G, H", "1", "", "", "2024SO", ""});
    add({"8", "Alone", "2", "", "", "2024SO", ""});
    add({"9", "G, H", "1", "", "", "2025SO", ""});
    // Started from record 3, the later member, the search must also look backwards: the chain
    // comes back from its first record, 1, on.
    FolgenErgebnis r = FOLGENUMMER(testsupport::context(), nullptr, false, 3);
    EXPECT_TRUE(ui->boxes.empty() || !ui->shown("Hinweis", "zeitraubend"));
    ASSERT_EQ(r.folge.size(), 2u);
    EXPECT_EQ(r.folge[0].recno, 1u);
    EXPECT_EQ(r.folge[1].recno, 3u);
    EXPECT_EQ(r.folge[1].vrecno, 1);
    // In this mode the findings come in protokoll and liste of the result, and the list of reports
    // stays empty.
    EXPECT_TRUE(r.berichte.empty());
    EXPECT_TRUE(r.protokoll.contains("< - T1 und T2 wurde gesperrt."));
    EXPECT_TRUE(r.liste.startsWith("9\r\nG, H\r\n"));

    // A record without a chain is returned as a chain of one, so folge is not empty here although
    // there is nothing to report.
    r = FOLGENUMMER(testsupport::context(), nullptr, false, 2);
    ASSERT_EQ(r.folge.size(), 1u);
    EXPECT_TRUE(r.protokoll.isEmpty());
}

TEST(SortAndScan, ExactVariants)
{
    std::vector<QString> a{"ab", "a", "b"};
    ASORTEXACT(a);
    EXPECT_EQ(a, (std::vector<QString>{"a", "ab", "b"}));
    std::vector<int> v{5, 4, 3, 2, 1};
    // Start and count, with the start counted from 1: places 2 to 4 hold 4, 3, 2 and become 2, 3,
    // 4, while the 5 and the 1 outside them stay where they are.
    ASORTEXACT(v, 2, 3);
    EXPECT_EQ(v, (std::vector<int>{5, 2, 3, 4, 1}));
    // The result counts from 1, and 0 means not found. "ab" is passed over although it begins with
    // "a", so the match is on the whole text.
    EXPECT_EQ(ASCANEXACT(QStringList{"ab", "a"}, "a"), 2);
    EXPECT_EQ(ASCANEXACT(QStringList{"ab"}, "a"), 0);
    EXPECT_EQ(ASCANEXACT(QStringList{}, "a"), 0);
}
