// Table definitions, opening by name, lock retries and appends, examiner sets, trade areas.
#include "tables_fake_engine.h"
#include "tables_test_env.h"

#include "common/tables/Berufe.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Prueferset.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tables;

namespace
{

// Exercises the functions that open, lock, extend, compare and create tables by name, on fake
// tables instead of real files. A test makes a table through the fixture, sets its records,
// deletion flags or failure counters directly, and then calls the function under test with the
// shared context. Opened tables sit in the slots of that context, which is why the fixture closes
// them after each test. Answers to questions are queued in the scripted UI beforehand, and the
// boxes shown are checked afterwards. Table definitions and period names need no table and are
// tested without the fixture.
class Access : public ::testing::Test
{
  protected:
    testtables::DataPathEnv env;
    // A reference into env, so it must stay declared after it.
    testsupport::TempDir& dir = env.dir;
    testtables::FakeEngine eng;
    ui::ScopedUi ui;
    void TearDown() override { DATABASECLOSE(testsupport::context()); }

    std::shared_ptr<testtables::FakeTable> make(const QString& name, const Structure& s)
    {
        // Both calls go through tableFile, so the table is stored and looked up under the same
        // path. The returned pointer shares the table with the engine: what a test puts into it is
        // what the code under test reads. Making a name again replaces the earlier table.
        eng.create(tableFile(testsupport::context(), name), s, false);
        return eng.table(tableFile(testsupport::context(), name));
    }
};

} // namespace

TEST(TableDefinitions, FieldCountsOrderAndTypes)
{
    EXPECT_EQ(DBSTRUC_PRUEFUNG().size(), 62u);
    EXPECT_EQ(DBSTRUC_PRUEFER().size(), 3u);
    EXPECT_EQ(DBSTRUC_BERUFE().size(), 4u);
    EXPECT_EQ(DBSTRUC_PARAM().size(), 4u);
    EXPECT_EQ(DBSTRUC_ZUGANG().size(), 3u);
    const Structure p = DBSTRUC_PRUEFUNG();
    // The positions are pinned as well as the types, because structures are compared field by
    // field in order. ANFORD at index 61 is the last of the 62 fields.
    EXPECT_EQ(p[0], (StructField{"PERSNR", 'C', 50, 0}));
    EXPECT_EQ(p[13], (StructField{"NOTIZ", 'M', 10, 0}));
    EXPECT_EQ(p[59], (StructField{"VRECNO", 'N', 6, 0}));
    EXPECT_EQ(p[61], (StructField{"ANFORD", 'C', 9, 0}));
    const Structure w = DBSTRUC_WICHTUNG();
    ASSERT_EQ(w.size(), 96u);
    // The groups start 17 fields apart: 6, 23, 40, 57, 74. The fifth ends with G55 at 74 + 16 =
    // 90, and five more fields up to FG2 at 95 make 96.
    EXPECT_EQ(w[6].name, "GT1");
    EXPECT_EQ(w[23].name, "GT2");
    EXPECT_EQ(w[40].name, "GT3");
    EXPECT_EQ(w[57].name, "GT4");
    EXPECT_EQ(w[74].name, "GT5");
    EXPECT_EQ(w[90].name, "G55");
    EXPECT_EQ(w[95].name, "FG2");
    EXPECT_EQ(w[5], (StructField{"DATUM", 'D', 8, 0}));
    for (const Structure& s :
         {p, w, DBSTRUC_PRUEFER(), DBSTRUC_BERUFE(), DBSTRUC_PARAM(), DBSTRUC_ZUGANG()})
        for (const StructField& f : s) {
            // Ten characters is the longest field name a DBF header can hold.
            EXPECT_LE(f.name.size(), 10);
            EXPECT_EQ(f.decimals, 0);
        }
    Structure out;
    // The period folder and the short period before WICHTUNG do not hinder the lookup, but the
    // case of the name counts, as the refused lower-case name shows.
    EXPECT_TRUE(definitionFor("2024SO/24SO_WICHTUNG", out));
    EXPECT_EQ(out.size(), 96u);
    EXPECT_FALSE(definitionFor("pruefung", out));
}

TEST(Periods, OnlyFourDigitsAndSeasonAreAccepted)
{
    // Period names also serve as folder names, so text with dots or slashes around a valid period
    // must be refused as a whole and not trimmed to fit.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"2024SO", true},     {"2024WI", true},     {"2024so", false}, {"24SO", false},
        {"2024SO/..", false}, {"../2024SO", false}, {"2024XX", false}, {"20245SO", false},
        {"", false},          {"Escape", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPeriodId(c.text), c.ok) << c.text;
    // Summer is followed by winter of the same year, and winter by summer of the next.
    EXPECT_EQ(nextPeriod("2024SO"), "2024WI");
    EXPECT_EQ(nextPeriod("2024WI"), "2025SO");
}

TEST_F(Access, OpendbChoosesSlotsAndRefusesUnknownNames)
{
    make("PRUEFUNG", DBSTRUC_PRUEFUNG());
    // The period is a subfolder of the data path and is created on disk here, as the fake engine
    // supplies only the table.
    QDir().mkpath(env.dp + "2024SO");
    make("2024SO\\24SO_WICHTUNG", DBSTRUC_WICHTUNG());

    EXPECT_TRUE(OPENDB(testsupport::context(), "PRUEFUNG"));
    ASSERT_TRUE(testsupport::context().runTables().SERVER_PRUEFUNG);
    EXPECT_TRUE(OPENDB(testsupport::context(), "2024SO\\24SO_WICHTUNG"));
    ASSERT_TRUE(testsupport::context().runTables().SERVER_WICHTUNG);
    // The backslash of the name has become a slash, and the extension has been added.
    EXPECT_EQ(testsupport::context().runTables().SERVER_WICHTUNG->path(),
              env.dp + "2024SO/24SO_WICHTUNG.DBF");
    EXPECT_TRUE(ui->boxes.empty());

    // Unknown names: the box even with lMsg false; a period that is no period is unknown too.
    for (const char* bad :
         {"pruefung", "ZUGANG", "../WICHTUNG", "2024XX\\24SO_WICHTUNG", "..\\..\\x\\WICHTUNG"}) {
        // Cleared for each name, so that a box left by the previous one cannot satisfy the check.
        // ZUGANG is refused although a definition for it exists.
        ui->boxes.clear();
        EXPECT_FALSE(OPENDB(testsupport::context(), bad, true, false)) << bad;
        EXPECT_TRUE(ui->shown("Tabelle öffnen", "Versuch unbekannten Server zu öffnen !!")) << bad;
    }
    // A missing file: the message only with lMsg.
    ui->boxes.clear();
    // PRUEFER is a known name but was not made in this test, so this takes the path for a missing
    // file and not the one for an unknown name.
    EXPECT_FALSE(OPENDB(testsupport::context(), "PRUEFER", true, false));
    EXPECT_TRUE(ui->boxes.empty());
    EXPECT_FALSE(OPENDB(testsupport::context(), "PRUEFER"));
    EXPECT_TRUE(ui->shown("Tabelle fehlt", "ist nicht vorhanden !"));

    DATABASECLOSE(testsupport::context());
    EXPECT_FALSE(testsupport::context().runTables().SERVER_PRUEFUNG);
    EXPECT_FALSE(testsupport::context().runTables().SERVER_WICHTUNG);
    DATABASECLOSE(testsupport::context()); // all empty: nothing happens
}

TEST_F(Access, LockRetriesAndAsksAfterTenWaits)
{
    auto t = make("PRUEFER", DBSTRUC_PRUEFER());
    ASSERT_TRUE(OPENDB(testsupport::context(), "PRUEFER"));
    // A borrowed pointer: the slot owns the table, so it is valid only while the slot is filled.
    Db* db = testsupport::context().runTables().SERVER_PRUEFER.get();

    // The number in refused is how many tries fail before the lock is granted. With 5 the sixth
    // try succeeds without a question. With 25 the user is asked twice, and the lock comes after
    // the second Yes.
    struct Case {
        const char* kind;
        int refused;
        std::vector<ui::Reply> replies;
        bool result;
        int questions;
        const char* caption;
    } cases[] = {
        {"F", 0, {}, true, 0, ""},
        {"r", 5, {}, true, 0, ""},                                 // lower case kind
        {"R", 11, {ui::Reply::No}, false, 1, "Satz-Verriegelung"}, // 11 refusals: question after 10
                                                                   // waits
        {"F", 10, {}, true, 0, ""}, // granted on the 11th try, no question
        {"File", 25, {ui::Reply::Yes, ui::Reply::Yes}, true, 2, "Datei-Verriegelung"},
        {"X", 0, {}, false, 0, ""},
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        // The replies are loaded afresh for each case, so an unused answer cannot slip into the
        // next one.
        ui->replies.assign(c.replies.begin(), c.replies.end());
        t->refuseLocks = c.refused;
        t->lockTries = 0;
        // The first letter selects the kind in either case, so "File" acts like "F". It also
        // decides the caption: Satz for a record, Datei for the whole file.
        EXPECT_EQ(LOCK(testsupport::context(), nullptr, db, c.kind), c.result)
            << c.kind << c.refused;
        EXPECT_EQ(int(ui->boxes.size()), c.questions) << c.kind << c.refused;
        if (c.questions) {
            EXPECT_EQ(ui->boxes[0].caption, c.caption);
            EXPECT_TRUE(ui->boxes[0].text.endsWith("\r\n\r\nMöchten Sie es erneut versuchen ?"));
        }
        if (QString(c.kind) == "X") {
            // An unknown kind must be refused before any lock is tried.
            EXPECT_EQ(t->lockTries, 0);
        }
    }
    t->refuseLocks = 0;
}

TEST_F(Access, AddRecAppendsUnderFileLockAndGivesUpOnNo)
{
    auto t = make("PRUEFER", DBSTRUC_PRUEFER());
    ASSERT_TRUE(OPENDB(testsupport::context(), "PRUEFER"));
    EXPECT_TRUE(ADD_REC(testsupport::context(), nullptr,
                        testsupport::context().runTables().SERVER_PRUEFER.get()));
    EXPECT_EQ(t->records.size(), 1u);
    // The new record is also the current one, so a caller can write its fields straight away.
    EXPECT_EQ(testsupport::context().runTables().SERVER_PRUEFER->recno(), 1u);

    // Ten failures are enough to bring the question here, whereas LOCK is still granted after ten
    // refusals. No ends the attempt, and the record count must stay at 1.
    t->failAppends = 10;
    ui->replies = {ui::Reply::No};
    EXPECT_FALSE(ADD_REC(testsupport::context(), nullptr,
                         testsupport::context().runTables().SERVER_PRUEFER.get()));
    EXPECT_TRUE(ui->shown("Datei-Satz anhängen",
                          "Ein neuer Satz kann nicht an die Datei angehängt werden "));
    EXPECT_EQ(t->records.size(), 1u);

    // Twelve failures outlast the first round. The single Yes starts another, in which the append
    // succeeds before a second question is due.
    t->failAppends = 12;
    ui->replies = {ui::Reply::Yes};
    EXPECT_TRUE(ADD_REC(testsupport::context(), nullptr,
                        testsupport::context().runTables().SERVER_PRUEFER.get()));
    EXPECT_EQ(t->records.size(), 2u);
}

TEST_F(Access, ExaminerSetsMatchWholeKeysWithExactCase)
{
    auto t = make("PRUEFER", DBSTRUC_PRUEFER());
    // The set field holds several keys separated by bars. The key "a" fits Meier, Braun, Kunz and
    // Roth, but neither "ab" nor "A".
    struct Row {
        const char* name;
        const char* group;
        const char* set;
    } rows[] = {
        {"Meier", "1", "a|b"}, {"Schulz", "2", "ab"}, {"Braun", "3", "a"}, {"Weiss", "2", ""},
        {"Kunz", "1", "a||b"}, {"Lang", "2", "A"},    {"Roth", "3", "a"},
    };
    // Each record needs its own deletion flag, so both lists must grow together. The comma keeps
    // the two calls in the loop's single statement.
    for (const Row& r : rows)
        t->records.push_back({{"PRNAME", r.name}, {"GRUPPE", r.group}, {"SET", r.set}}),
            t->deleted.push_back(false);

    SetPruefer s = PRUEFERSET(testsupport::context(), "a");
    EXPECT_EQ(s[0][0], "Meier");
    EXPECT_EQ(s[1][0], "Braun");
    // Roth also matches but comes fourth, and the result has room for three.
    EXPECT_EQ(s[2][0], "Kunz"); // only the first three in record order
    EXPECT_EQ(s[2][1], "1");
    // The third column holds the searched key between bars, not the stored field, which is "a|b"
    // for Meier.
    EXPECT_EQ(s[0][2], "|a|");
    EXPECT_EQ(PRUEFERSET(testsupport::context(), "|a")[0][0],
              "Meier"); // a bar typed into the key is dropped
    EXPECT_EQ(PRUEFERSET(testsupport::context(), "ab")[0][0], "Schulz");
    EXPECT_TRUE(PRUEFERSET(testsupport::context(), "x")[0][0].isEmpty());
    EXPECT_EQ(PRUEFERSET(testsupport::context(), "A")[0][0], "Lang");
    // A key of blanks finds nobody, even though Weiss has an empty set field.
    EXPECT_TRUE(PRUEFERSET(testsupport::context(), "   ")[0][0].isEmpty());
    // Each key is listed once, in the order of its first appearance. The empty part in "a||b" and
    // the empty field of Weiss add nothing.
    EXPECT_EQ(HOLEPRSET(testsupport::context()), (QStringList{"a", "b", "ab", "A"}));
    // The table is closed after the lookup, but the slot still holds its object. DATABASECLOSE, by
    // contrast, empties the slot.
    EXPECT_FALSE(testsupport::context().runTables().SERVER_PRUEFER->isOpen());
}

TEST_F(Access, TradeAreasFillEmptyTableAndBuildCleanFolderNames)
{
    auto t = make("BERUFE", DBSTRUC_BERUFE());
    // On an empty table the call reports that there are no entries and then writes the eight
    // built-in areas itself.
    HOLEBERUFE(testsupport::context(), nullptr);
    EXPECT_EQ(ui->boxes.size(), 1u);
    EXPECT_TRUE(
        ui->shown("Berufe-Datenbank", "Es bestehen keine Einträge in der Berufe-Datenbank !"));
    ASSERT_EQ(testsupport::context().runTables().BERUFSORDNER.size(), 8);
    // A folder name is the area's number, an underscore and its short name.
    EXPECT_EQ(testsupport::context().runTables().BERUFSORDNER.first(), "1_EnGeb");
    EXPECT_EQ(testsupport::context().runTables().BERUFSORDNER.last(), "8_Masch");
    EXPECT_EQ(testsupport::context().runTables().BERUFSLISTE[3],
              "Geräte-,IT- und Bürosystemtechnik");

    // A ninth area with trailing blanks and a name that tries to leave its folder.
    t->records.push_back({{"BERUF", "Neu"}, {"KURZ", "../x  "}, {"LANG", ""}, {"FOLGE", "9"}});
    t->deleted.push_back(false);
    ui->boxes.clear();
    HOLEBERUFE(testsupport::context(), nullptr);
    EXPECT_TRUE(ui->boxes.empty());
    // Nine areas show that the eight built-in ones were really stored in the table by the first
    // call, since the test added only one.
    ASSERT_EQ(testsupport::context().runTables().BERUFSORDNER.size(), 9);
    EXPECT_EQ(testsupport::context().runTables().BERUFSORDNER[8], "9___x");

    setBeruf(testsupport::context(), "4");
    // The area is chosen by its number, and the short name comes back without the number prefix.
    EXPECT_EQ(TAB_BERUF(testsupport::context()), "GeItBueSys");
    setBeruf(testsupport::context(), "9");
    EXPECT_EQ(TAB_BERUF(testsupport::context()),
              "__x"); // the table's own areas count, cleaned for folder use
}

// The built-in trade areas that cannot be written are reported, not taken as stored.
TEST_F(Access, TradeAreasThatCannotBeWrittenAreReported)
{
    struct Case {
        const char* what;
        int failFlushes;
        bool reported;
    } cases[] = {
        {"written", 0, false},
        {"the flush fails", 1, true},
    };
    for (const Case& c : cases) {
        // A new, empty table for each case, because the built-in areas are written only when there
        // are no entries.
        auto t = make("BERUFE", DBSTRUC_BERUFE());
        t->failFlushes = c.failFlushes;
        ui->boxes.clear();
        HOLEBERUFE(testsupport::context(), nullptr);
        EXPECT_EQ(ui->shown("Fehler", "Die vordefinierten Berufe konnten nicht vollständig "
                                      "gespeichert werden !"),
                  c.reported)
            << c.what;
        // The box about the empty table appears in both cases, so a failed write brings the count
        // to 2 and not to 1.
        EXPECT_EQ(ui->boxes.size(), c.reported ? 2u : 1u) << c.what;
    }
}

TEST_F(Access, TaskTablesOfPeriodAndPartWithoutMasters)
{
    const QString folder = dir.path() + "/tab/";
    QDir().mkpath(folder);
    // Each name differs from a match in one respect: the LEER master, another GP number, another
    // digit before GP, a prefix or another extension.
    for (const char* n : {"24SO1GP1_A.TAB", "24SO1GP1_LEER.TAB", "24SO1GP2_A.TAB", "24SO2GP1_A.TAB",
                          "x24SO1GP1.TAB", "24SO1GP1.txt"})
        QFile(folder + n).open(QIODevice::WriteOnly);
    setBeruf(testsupport::context(), "1");
    QStringList names;
    for (const QFileInfo& fi : HOLETABELLEN(testsupport::context(), "1", "2024SO", folder))
        names << fi.fileName();
    // Sorted because the test does not depend on the order in which the folder is listed.
    names.sort();
    // The period 2024SO appears as 24SO in file names. The prefixed x24SO1GP1.TAB is found too, so
    // the pattern may stand anywhere in the name.
    EXPECT_EQ(names, (QStringList{"24SO1GP1_A.TAB", "x24SO1GP1.TAB"}));
    EXPECT_TRUE(
        HOLETABELLEN(testsupport::context(), "1", "2024SO", dir.path() + "/missing").isEmpty());
}

TEST_F(Access, StructureComparisonAndImportFieldNames)
{
    auto s = DBSTRUC_PRUEFER();
    make("PRUEFER", s);
    EXPECT_TRUE(PRUEFDB_STRUC(testsupport::context(), nullptr, env.dp, "PRUEFER"));

    // Without the count a table may be shorter than its definition but not longer: two of three
    // fields pass, four do not. Names are compared without regard to case, while length and
    // position must agree.
    struct Case {
        const char* what;
        std::function<void(Structure&)> change;
        bool compareCount;
        bool same;
    } cases[] = {
        {"names in lower case", [](Structure& x) { x[0].name = "prname"; }, true, true},
        {"one length changed", [](Structure& x) { x[2].length = 40; }, true, false},
        {"moved field", [](Structure& x) { std::swap(x[1], x[2]); }, true, false},
        {"missing trailing field", [](Structure& x) { x.pop_back(); }, true, false},
        {"missing trailing field without count", [](Structure& x) { x.pop_back(); }, false, true},
        {"extra field without count",
         [](Structure& x) {
             x.push_back({"MEHR", 'C', 1, 0});
         },
         false, false},
    };
    for (const Case& c : cases) {
        // Every case changes a fresh copy, so the changes do not add up.
        Structure x = DBSTRUC_PRUEFER();
        c.change(x);
        make("PRUEFER", x);
        EXPECT_EQ(PRUEFDB_STRUC(testsupport::context(), nullptr, env.dp, "PRUEFER", c.compareCount),
                  c.same)
            << c.what;
    }
    ui->boxes.clear();
    EXPECT_FALSE(PRUEFDB_STRUC(testsupport::context(), nullptr, env.dp, "FREMD"));
    EXPECT_TRUE(ui->shown("Fehler", "Struktur FREMD nicht bekannt!"));

    // One unknown name is enough to refuse the import, as with VORNAME beside NAME. Known fields
    // may be few: GEB alone is accepted.
    struct Import {
        Structure fields;
        bool known;
    } imports[] = {
        {{{"NAME", 'C', 40, 0}, {"AVNR", 'C', 30, 0}}, true},
        {{{"NAME", 'C', 40, 0}, {"VORNAME", 'C', 30, 0}}, false},
        {{{"GEB", 'D', 8, 0}}, true},
    };
    for (const Import& i : imports) {
        eng.create(env.dp + "IMPORT.DBF", i.fields, false);
        EXPECT_EQ(
            PRUEFDB_STRUC_FELDNAME_PRUEFUNG(testsupport::context(), nullptr, env.dp + "IMPORT.DBF"),
            i.known);
    }
    eng.create(env.dp + "IMPORT.DBF", {{"PRNAME", 'C', 40, 0}}, false);
    // The table is the same in both calls, so the last argument alone decides: PRNAME passes with
    // false and is refused with true.
    EXPECT_TRUE(PRUEFDB_STRUC_FELDNAME_PRUEFUNG(testsupport::context(), nullptr,
                                                env.dp + "IMPORT.DBF", false));
    EXPECT_FALSE(PRUEFDB_STRUC_FELDNAME_PRUEFUNG(testsupport::context(), nullptr,
                                                 env.dp + "IMPORT.DBF", true));
}

TEST_F(Access, FillingNewFields)
{
    auto t = make("PARAM", DBSTRUC_PARAM());
    t->records = {{{"BEZ", "alt"}}, {{"BEZ", ""}}};
    t->deleted = {false, false};
    // With false at the end only empty fields are filled: the first record keeps "alt" and the
    // second gets "neu". With true the call below overwrites filled fields as well.
    EXPECT_TRUE(
        FUELLENEUEFELDER(testsupport::context(), nullptr, env.dp, "PARAM", "BEZ", "neu", false));
    EXPECT_EQ(t->records[0]["BEZ"].toString(), "alt");
    EXPECT_EQ(t->records[1]["BEZ"].toString(), "neu");
    EXPECT_TRUE(
        FUELLENEUEFELDER(testsupport::context(), nullptr, env.dp, "PARAM", "BEZ", "alle", true));
    EXPECT_EQ(t->records[0]["BEZ"].toString(), "alle");
    EXPECT_FALSE(
        FUELLENEUEFELDER(testsupport::context(), nullptr, env.dp, "PARAM", "FEHLT", "x", true));
    EXPECT_TRUE(
        ui->shown("Fehler !", "Das Feld FEHLT ist in der Datenbank PARAM nicht vorhanden !"));
    ui->boxes.clear();
    // A missing table also returns false, but without a box, unlike the missing field above.
    EXPECT_FALSE(
        FUELLENEUEFELDER(testsupport::context(), nullptr, env.dp, "NICHTDA", "BEZ", "x", true));
    EXPECT_TRUE(ui->boxes.empty());
}

TEST_F(Access, RecreatingATableWithRecordsAsksFirst)
{
    auto t = make("PRUEFER", DBSTRUC_PRUEFER());
    t->records.push_back({{"PRNAME", "Weber"}});
    t->deleted.push_back(false);
    // The question appears because the table holds a record. No must leave both the table and the
    // record in place.
    ui->replies = {ui::Reply::No};
    EXPECT_FALSE(DAT_CREATE(testsupport::context(), nullptr, env.dp + "PRUEFER", true));
    EXPECT_TRUE(ui->shown("Anfrage Datei", "enthält 1 Datensätze !"));
    // The table is looked up again instead of using t, which was fetched before the call and could
    // still point to a replaced table.
    EXPECT_EQ(eng.table(tableFile(testsupport::context(), "PRUEFER"))->records.size(), 1u);
    // The record survived the first answer, so the second call asks again, and this time Yes
    // leaves an empty table.
    ui->replies = {ui::Reply::Yes};
    EXPECT_TRUE(DAT_CREATE(testsupport::context(), nullptr, env.dp + "PRUEFER", true));
    EXPECT_TRUE(eng.table(tableFile(testsupport::context(), "PRUEFER"))->records.empty());
}
