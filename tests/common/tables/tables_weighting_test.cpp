// The weighting table as the group configuration writes it, on the real engine: an empty table
// is seeded with one filled record per trade area and part, a definition goes into the record
// of its own regulation only, and the empty task-table master has its fixed text.
#include "tables_test_env.h"

#include "common/tables/Berufe.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Wichtung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
#include "tests/support/run_context.h"
#include "tests/support/temp_env.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tables;

namespace
{

// Each test gets its own temporary data path and a newly created, empty weighting table in it. The
// trade list is swapped for two known entries during a test, so record counts and trade names can
// be worked out in advance.
class Weighting : public ::testing::Test
{
  protected:
    // Must stay declared before the file path below, which is initialised from its data path.
    testtables::DataPathEnv env;
    ui::ScopedUi ui;
    // Copied while the fixture is constructed, before SetUp replaces the list, so TearDown can put
    // the original back into the context.
    QStringList savedTrades = testsupport::context().runTables().BERUFSLISTE;
    QString file = env.dp + "24SO_WICHTUNG.DBF";

    void SetUp() override
    {
        testsupport::context().runTables().BERUFSLISTE = {
            "Elektroniker/-in Energie- und Gebäudetechnik", "Informationstechniker/-in"};
        // The last argument turns the ANSI code page off, so the umlaut in the first trade name
        // goes through the OEM one.
        ASSERT_TRUE(testsupport::context().engine().create(file, DBSTRUC_WICHTUNG(), false));
    }
    void TearDown() override { testsupport::context().runTables().BERUFSLISTE = savedTrades; }

    // Each call returns a separate shared handle owned by the caller, which lets a test look at
    // the table through a second handle while the first is still open.
    std::unique_ptr<Db> open() { return testsupport::context().engine().open(file, Share::Shared); }
};

} // namespace

TEST_F(Weighting, AnEmptyTableIsSeededWithFilledRecordsOnly)
{
    std::unique_ptr<Db> db = open();
    ASSERT_TRUE(db);
    ASSERT_TRUE(seedWeightingTable(testsupport::context(), nullptr, *db));
    // Two trades times two parts.
    ASSERT_EQ(db->recordCount(), 4u);
    // TEIL, KZ and WIG in record order: the part changes fastest, and the weights 30 and 70 add up
    // to 100 within each trade area.
    const char* want[][3] = {
        {"1", "1", "30"}, {"2", "1", "70"}, {"1", "2", "30"}, {"2", "2", "70"}};
    for (uint32_t r = 1; r <= 4; ++r) {
        ASSERT_TRUE(db->goTo(r));
        EXPECT_EQ(db->str("TEIL").trimmed(), want[r - 1][0]) << r;
        EXPECT_EQ(db->str("KZ").trimmed(), want[r - 1][1]) << r;
        EXPECT_EQ(db->str("WIG").trimmed(), want[r - 1][2]) << r;
        EXPECT_EQ(db->str("VO").trimmed(), kWichtungVO) << r;
        // Records 1 and 2 map to trade 0, records 3 and 4 to trade 1. The expected name is cut to
        // the length the field returns, so a trade name longer than the field still compares
        // equal.
        EXPECT_EQ(db->str("BERUF").trimmed(), testsupport::context()
                                                  .runTables()
                                                  .BERUFSLISTE.at(int(r - 1) / 2)
                                                  .left(db->str("BERUF").size()))
            << r;
        EXPECT_TRUE(db->date("DATUM").isValid()) << r;
    }
    // A table with records is left as it is.
    ASSERT_TRUE(seedWeightingTable(testsupport::context(), nullptr, *db));
    // The second call also reports success, so a true result does not mean that records were
    // added.
    EXPECT_EQ(db->recordCount(), 4u);
}

TEST_F(Weighting, ADefinitionGoesIntoTheRecordOfItsOwnRegulationOnly)
{
    std::unique_ptr<Db> db = open();
    ASSERT_TRUE(db);
    // An older regulation's record of the same part and area comes first.
    ASSERT_TRUE(ADD_REC(testsupport::context(), nullptr, db.get(), [](Db& r) {
        return r.putStr("TEIL", "2") && r.putStr("KZ", "1") && r.putStr("VO", "VO2019") &&
               r.putStr("GT1", "Alt");
    }));
    ASSERT_TRUE(seedWeightingTable(testsupport::context(), nullptr, *db));
    EXPECT_EQ(db->recordCount(), 1u) << "a table with records is not seeded";
    // Part and area match record 1 but its regulation does not, so the save reports Missing
    // instead of overwriting it.
    EXPECT_EQ(
        saveWeighting(testsupport::context(), nullptr, *db, "2", "1", {{"GT1", "Kundenauftrag"}}),
        WeightingSave::Missing);
    // This becomes record 2, the one the saves below must find although record 1 matches on part
    // and area.
    ASSERT_TRUE(ADD_REC(testsupport::context(), nullptr, db.get(), [](Db& r) {
        return r.putStr("TEIL", "2") && r.putStr("KZ", "1") && r.putStr("VO", kWichtungVO);
    }));

    // The cases run in order on the same record, so the checks after the loop see their combined
    // effect.
    struct Case {
        const char* label;
        std::vector<std::pair<QString, QString>> values;
        WeightingSave result;
    } cases[] = {
        {"values",
         {{"GT1", "Kundenauftrag"}, {"GW1", "50"}, {"FG2", "30"}},
         WeightingSave::Written},
        {"a text longer than its field is cut",
         {{"GT1", QString(80, 'x')}},
         WeightingSave::Written},
        {"a field the table lacks", {{"GT9", "x"}}, WeightingSave::Incomplete},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_EQ(saveWeighting(testsupport::context(), nullptr, *db, "2", "1", c.values, &why),
                  c.result)
            << c.label;
    }
    ASSERT_TRUE(db->goTo(1));
    EXPECT_EQ(db->str("GT1").trimmed(), "Alt");
    ASSERT_TRUE(db->goTo(2));
    // Written by the first case and still there after the second, which named GT1 alone: a save
    // leaves fields it is not given untouched.
    EXPECT_EQ(db->str("GW1").trimmed(), "50");
    EXPECT_EQ(db->str("GT1").trimmed(), QString(db->str("GT1").size(), 'x'));
    // No lock is left behind.
    std::unique_ptr<Db> other = open();
    // The first handle is still open here, so a record lock left by one of the saves would make
    // this lock fail.
    ASSERT_TRUE(other && other->goTo(2));
    EXPECT_TRUE(other->lockRecord());
}

TEST(WeightingMaster, NameAndTextOfAnEmptyTaskTable)
{
    ui::ScopedUi ui;
    // Umlauts of the title and the sub-area are written out, never dropped; blanks and the
    // characters other programs reject go; tables named before keep their old name.
    struct Case {
        const char* title;
        const char* subArea;
        const char* name;
        const char* older;
    } const cases[] = {
        {"Kunden auftrag", "Schriftlich", "24SO1GP2_Kundenauftrag_Schriftlich_LEER.TAB",
         "24SO1GP2_Kundenauftrag_Schriftlich_LEER.TAB"},
        {"Übergabe", "Größe/Maß", "24SO1GP2_Uebergabe_GroesseMass_LEER.TAB",
         "24SO1GP2_bergabe_GreMa_LEER.TAB"},
        {"Prüfung: Ölen", "Ä-Ü", "24SO1GP2_PruefungOelen_AeUe_LEER.TAB",
         "24SO1GP2_Prfunglen__LEER.TAB"},
    };
    for (const Case& c : cases) {
        // The period 2024SO shortens to 24SO, followed by trade 1 and GP2 for the part.
        EXPECT_EQ(masterFileName("2024SO", "1", "2", QString::fromUtf8(c.title),
                                 QString::fromUtf8(c.subArea)),
                  QString::fromUtf8(c.name));
        // Leaving umlauts out can empty a part altogether: "Ä-Ü" becomes nothing, and two
        // underscores meet before LEER.
        EXPECT_EQ(masterFileName("2024SO", "1", "2", QString::fromUtf8(c.title),
                                 QString::fromUtf8(c.subArea), Umlaute::Weglassen),
                  QString::fromUtf8(c.older));
    }
    // A candidate's name key ends the name as it is given.
    EXPECT_EQ(taskTableFileName("26WI", "1", "GP1", "Übergabe", "1", QStringLiteral("Key")),
              "26WI1GP1_Uebergabe_1_Key.TAB");
    // The path: the current name, or an older table's name when only that one is there.
    testsupport::TempDir dir;
    const QString folder = dir.path() + QStringLiteral("/");
    const QString neu = QStringLiteral("26WI1GP1_Uebergabe_1_LEER.TAB");
    const QString alt = QStringLiteral("26WI1GP1_bergabe_1_LEER.TAB");
    // With neither file on disk the current name is returned, so a new table never gets the old
    // form.
    EXPECT_EQ(taskTablePath(folder, neu, alt), folder + neu);
    // The temporary file object closes at the end of the statement and leaves an empty file; its
    // existence is what the lookup depends on.
    QFile(folder + alt).open(QIODevice::WriteOnly);
    EXPECT_EQ(taskTablePath(folder, neu, alt), folder + alt);
    QFile(folder + neu).open(QIODevice::WriteOnly);
    // With both files present the current name wins.
    EXPECT_EQ(taskTablePath(folder, neu, alt), folder + neu);
    // The time is passed in, which keeps the first line of the text predictable. The 5 becomes the
    // prefix of the task numbers, and each weight gives one W line, so three weights yield 5.1 to
    // 5.3.
    const QString text = masterFileText(QDateTime(QDate(2024, 5, 2), QTime(10, 0, 5)), "2024WI",
                                        "1", "Informationstechniker/-in", "Planung", "Schriftlich",
                                        5, {"33,33", "33,33", "33,34"});
    EXPECT_EQ(text, "T;02.05.2024 10:00:05\r\n"
                    "T;GP1;Informationstechniker/-in;WINTER 2024\r\n"
                    "T;Planung Zeile: Schriftlich\r\n"
                    "T;Nr;P1;P2;P3;%;Summe;P1%;P2%;P3%;Aufgabe\r\n"
                    "W;;;;;33,33;;;;;Aufgabe 5.1\r\n"
                    "W;;;;;33,33;;;;;Aufgabe 5.2\r\n"
                    "W;;;;;33,34;;;;;Aufgabe 5.3\r\n");
}
