// Group definitions of a period and the check of its weighting table.
#include "common/grading/Gruppe.h"

#include "common/foundation/Funktionen_Datum.h"

#include "fakes.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"

#include <gtest/gtest.h>

using namespace edk;
using namespace gradingtest;

namespace
{

// Holds a database in memory with one weighting table, still without records, registered for the
// period 2024SO. The database and the fixture share the table through one shared_ptr, so records a
// test pushes into table after construction are what the functions under test read. With withFg2
// false the table gets the field list of an older file, without the FG2 field.
struct Fixture {
    MemDb db;
    GradingSettings settings;
    std::shared_ptr<TableData> table = std::make_shared<TableData>();
    Fixture(bool withFg2 = true)
    {
        table->fields = wichtungFields(withFg2);
        db.tables["2024SO/24SO_WICHTUNG"] = table;
        // Trade "1" is the default: calls of hole that leave beruf empty find the records stored
        // for trade 1. The names are picked by trade number counted from 1, so trade 2 appears in
        // messages as Automatisierung.
        settings.beruf = "1";
        settings.berufNamen = {"Energie- und Gebäudetechnik", "Automatisierung",
                               "Informationstechnik"};
        // Both paths are equal here, and then a file that is too old brings only a warning. Tests
        // that need the offer to copy set installPath to another folder.
        settings.datenpfad = "/daten/";
        settings.installPath = "/daten/";
    }
    // Calls HOLEGRUPPE for the period 2024SO. The abort flag starts as false on each call, so a
    // true in flag was set by this call; flag is overwritten in either case, so one variable can
    // serve several calls.
    Textzeilen hole(const QString& gruppe, bool alle = false, bool teil2 = false,
                    QString beruf = QString(), QString vo = QString(), bool* flag = nullptr)
    {
        bool abbruch = false;
        Textzeilen t = HOLEGRUPPE(testsupport::context(), db, settings, abbruch,
                                  {gruppe, alle, "2024SO", teil2, beruf, vo});
        if (flag)
            *flag = abbruch;
        return t;
    }
};

} // namespace

// The three records differ in part, trade and regulation, so each lookup can match only one of
// them. Part 2 and trade 3 fit both the second and the third record; the regulation decides
// between them.
TEST(HoleGruppe, FindsRecordByPartTradeAreaAndRegulation)
{
    ui::ScopedUi s;
    Fixture f;
    f.table->records.push_back(wichtungRecord("1", "1", {{"Planung", "20", {"100"}}}));
    f.table->records.push_back(
        wichtungRecord("2", "3", {{"A", "36", {"80"}}}, "20", "", "", "01.02.2024", "VO2013"));
    Record r = wichtungRecord("2", " 3", {{"Kundenauftrag", "36", {"40", "40"}}});
    f.table->records.push_back(r);
    Textzeilen p = f.hole("1", false, true, "3");
    ASSERT_EQ(p.size(), 9u);
    // zelltext counts rows and columns from 1, while the index operator on the rows counts from 0:
    // row 8 here is p[7]. In the nine rows of one group, row 8 holds the area name and row 9 the
    // group.
    EXPECT_EQ(zelltext(p, 8, 2), "Kundenauftrag"); // third record; " 3" matches "3"
    EXPECT_EQ(zelltext(p, 9, 2), "1");

    bool flag = false;
    // Blanks are ignored in the stored trade only. The argument " 3" finds no record, yet the
    // message below still names the third trade, Informationstechnik.
    EXPECT_TRUE(f.hole("1", false, true, " 3", QString(), &flag).empty()); // argument not trimmed
    EXPECT_TRUE(flag);
    EXPECT_TRUE(s->shown("Fehlende Wichtungs-Parameter",
                         "VO2021 Teil 2 Informationstechnik\r\nDie Wichtungs-Datei enthält keinen "
                         "gültigen Datensatz !"));
    EXPECT_EQ(f.hole("1", false, true, "3", "VO2013").size(), 9u);
    EXPECT_EQ(zelltext(f.hole("1", false, true, "3", "VO2013"), 8, 2), "A");
    // An unknown regulation finds nothing; there is no fallback to the VO2021 record of the same
    // part and trade.
    EXPECT_TRUE(f.hole("1", false, true, "3", "VO2030").empty());
    EXPECT_EQ(f.hole("1", false, true, "3", "").size(), 9u); // empty regulation means VO2021

    // missing record: the message names the trade area
    s->boxes.clear();
    EXPECT_TRUE(f.hole("1", false, false, "2").empty());
    EXPECT_TRUE(s->shown("Fehlende Wichtungs-Parameter", "VO2021 Teil 1 Automatisierung\r\n"));
}

// A blank weight and a weight of "0" are different things. The blank ones at positions 2 and 5
// lose their number and name and show "0"; the stored "0" at position 4 keeps both.
TEST(HoleGruppe, OneGroupParametersWithBlankWeights)
{
    ui::ScopedUi s;
    Fixture f;
    Record r = wichtungRecord(
        "1", "1", {{"Planung", "20", {"100"}}, {" Montage ", "30", {"50", "", "50", "0", ""}}},
        "20", "10", "5");
    // The text of SGT1 comes back in the second column of row 6.
    r["SGT1"] = "x1";
    f.table->records.push_back(r);
    Textzeilen p = f.hole("2");
    ASSERT_EQ(p.size(), 9u);
    const Textzeilen want = {
        {"1", "Teil 1", "50"}, {"", "", "0"},         {"3", "Teil 3", "50"},
        {"4", "Teil 4", "0"},  {"", "", "0"},         {"10", "x1", "100"},
        {"5", "", "3"},        {"", "Montage", "30"}, {"20", "2", ""},
    };
    EXPECT_EQ(p, want);
    // Rows 2, 4 and 5 all show the weight "0", but only row 4 is listed. The weight column
    // therefore cannot tell an unused row from one weighted 0; the empty number and name do.
    EXPECT_EQ(gewichteteZeilen(p), (std::vector<int>{1, 3, 4}));
    // The group " 2" still finds the second area, but row 9 returns the argument with its blank,
    // so a caller must not compare that cell with "2" untrimmed.
    EXPECT_EQ(zelltext(f.hole(" 2"), 9, 2), " 2"); // the group argument as passed
    EXPECT_EQ(zelltext(f.hole(" 2"), 8, 2), "Montage");
    EXPECT_TRUE(s->boxes.empty());
}

// The whole definition has 34 rows: the parts of the first group start at index 0, the area names
// at 27, the record's date is at 32 and the FG2 value at 33. The stored date 20240215 comes out as
// 15.02.2024.
TEST(HoleGruppe, WholeDefinitionAndOlderTableWithoutFachgespraech)
{
    ui::ScopedUi s;
    Fixture f(false);
    Record r =
        wichtungRecord("1", "1", {{"Planung", "20", {"60", "40"}}}, "", "10", "5", "20240215");
    f.table->records.push_back(r);
    Textzeilen d = f.hole("", true);
    ASSERT_EQ(d.size(), 34u);
    EXPECT_EQ(d[0], (Textzeile{"1", "Teil 1", "60"}));
    EXPECT_EQ(d[1], (Textzeile{"2", "Teil 2", "40"}));
    EXPECT_EQ(d[25][2], "10");
    EXPECT_EQ(d[26][2], "5");
    EXPECT_EQ(d[27], (Textzeile{"", "Planung", "20"}));
    EXPECT_EQ(d[32][0], "15.02.2024");
    EXPECT_EQ(d[33][0], "20");                  // no FG2 field: the one default of both programs
    EXPECT_EQ(zelltext(f.hole("1"), 9, 1), ""); // one group: empty without the field

    Fixture g(true);
    g.table->records.push_back(wichtungRecord("1", "1", {{"Planung", "20", {"60"}}}, ""));
    EXPECT_EQ(g.hole("", true)[33][0], ""); // a blank FG2 stays empty
}

TEST(HoleGruppe, EmptyAndMissingTables)
{
    ui::ScopedUi s;
    Fixture f;
    bool flag = false;
    Textzeilen t = f.hole("1", false, false, QString(), QString(), &flag);
    EXPECT_EQ(t.size(), 34u); // table without records: 34 empty rows, both modes, no message
    EXPECT_EQ(f.hole("", true).size(), 34u);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(s->boxes.empty());

    f.db.tables.clear();
    EXPECT_TRUE(f.hole("1", false, false, QString(), QString(), &flag).empty());
    EXPECT_TRUE(flag);
    EXPECT_TRUE(s->shown("Fehlende Wichtungs-Parameter-Datei",
                         "Die Wichtungs-Datei 2024SO/24SO_WICHTUNG fehlt im Jahresordner!"));

    // a period that is not four digits and SO/WI never reaches the file system
    bool flag2 = false;
    // Earlier calls may already have opened tables, so the test compares the count before and
    // after instead of expecting zero.
    const auto openedBefore = f.db.opened.size();
    EXPECT_TRUE(HOLEGRUPPE(testsupport::context(), f.db, f.settings, flag2,
                           {"1", false, "../../x", false, {}, {}})
                    .empty());
    EXPECT_TRUE(flag2);
    EXPECT_EQ(f.db.opened.size(), openedBefore);
}

// The reference date itself still counts as current: a record of 01.01.2024 passes for 2024SO, one
// of 31.12.2023 does not. Without a readable header date even a record of 2020 is accepted, as it
// is with the age check off.
TEST(PruefGruppe, ReferenceDatesAndAgeCheck)
{
    EXPECT_EQ(stichtag("2024SO"), QDate(2024, 1, 1));
    EXPECT_EQ(stichtag("2024WI"), QDate(2024, 6, 1));
    EXPECT_EQ(stichtag("2024wi"), QDate(2024, 6, 1));
    EXPECT_EQ(stichtag("2024so"), QDate(2024, 1, 1));

    struct Case {
        const char* name;
        bool warn;
        std::optional<QDate> header;
        QString recordDate;
        bool want;
        const char* caption; // box shown, or "" for none
    };
    // The clock is not set here. The last case gets its warning because 01.01.2024 has already
    // passed.
    const Case cases[] = {
        {"age check off", false, QDate(2020, 1, 1), "01.01.2020", true, ""},
        {"header unreadable", true, std::nullopt, "01.01.2020", true, ""},
        {"current file and record", true, QDate(2024, 1, 1), "01.01.2024", true, ""},
        {"record older than the reference date", true, QDate(2024, 1, 1), "31.12.2023", false,
         "Fehlende Wichtungs-Parameter"},
        {"file too old, same paths", true, QDate(2023, 12, 31), "01.01.2024", true,
         "ACHTUNG! Das Datum der Gruppen-Datei 2024SO ist zu alt !"},
    };
    for (const Case& c : cases) {
        ui::ScopedUi s;
        Fixture f;
        f.settings.warnGrDat = c.warn;
        if (c.header)
            f.db.headerDates["2024SO/24SO_WICHTUNG.DBF"] = *c.header;
        f.table->records.push_back(
            wichtungRecord("1", "1", {{"P", "20", {"100"}}}, "20", "", "", c.recordDate));
        EXPECT_EQ(PRUEFGRUPPE(testsupport::context(), nullptr, f.db, f.settings, "2024SO", false),
                  c.want)
            << c.name;
        if (*c.caption)
            EXPECT_TRUE(s->shown(QString::fromUtf8(c.caption))) << c.name;
        else
            EXPECT_TRUE(s->boxes.empty()) << c.name;
    }
}

TEST(PruefGruppe, MissingEmptyAndOldFilesWithCopyOffer)
{
    {
        ui::ScopedUi s;
        Fixture f;
        f.db.tables.clear();
        EXPECT_FALSE(
            PRUEFGRUPPE(testsupport::context(), nullptr, f.db, f.settings, "2019WI", false));
        EXPECT_TRUE(s->shown("Fehlende Wichtungs-Parameter-Datei",
                             "fehlt im Ordner\r\n/daten/2019WI/19WI_WICHTUNG.DBF\r\n"));
    }
    {
        ui::ScopedUi s; // before 2020 only the presence counts
        Fixture f;
        // The table has no records and no header date, and the period still passes; the same empty
        // table is refused for 2024SO below.
        f.db.tables["2019WI/19WI_WICHTUNG"] = f.table;
        EXPECT_TRUE(
            PRUEFGRUPPE(testsupport::context(), nullptr, f.db, f.settings, "2019WI", false));
    }
    {
        ui::ScopedUi s; // empty table
        Fixture f;
        // A current header date takes the check past the file's age and on to its records, which
        // is where the empty table is noticed.
        f.db.headerDates["2024SO/24SO_WICHTUNG.DBF"] = QDate(2024, 2, 1);
        EXPECT_FALSE(
            PRUEFGRUPPE(testsupport::context(), nullptr, f.db, f.settings, "2024SO", false));
        EXPECT_TRUE(s->shown("Fehlende Wichtungs-Parameter", "enthält keine Datensätze."));
    }
    for (ui::Reply answer : {ui::Reply::No, ui::Reply::Yes}) {
        ui::ScopedUi s;
        Fixture f;
        f.settings.installPath = "/setup/daten/";
        f.db.headerDates["2024SO/24SO_WICHTUNG.DBF"] = QDate(2023, 11, 30);
        // The answer has to be queued before the call, because the box is answered while
        // PRUEFGRUPPE runs.
        s->replies.push_back(answer);
        const bool ok =
            PRUEFGRUPPE(testsupport::context(), nullptr, f.db, f.settings, "2024SO", false);
        EXPECT_TRUE(ok); // "Nein" goes on with the period's own file
        // The table is empty here, yet only the age warning appears and the result is true: after
        // that warning no message about missing records follows.
        ASSERT_EQ(s->boxes.size(), 1u);
        EXPECT_EQ(s->boxes[0].kind, ui::Kind::Warning);
        // The caption differs from the one for equal paths, which begins with "ACHTUNG!". The
        // comparison is exact, so the 20 trailing blanks belong to it.
        EXPECT_EQ(s->boxes[0].caption,
                  "Datum der Gruppen-Datei 2024SO ist zu alt !" + QString(20, ' '));
        EXPECT_TRUE(
            s->boxes[0].text.contains("mit dem Erstellungs-Datum: 30.11.2023 ist zu alt !"));
        EXPECT_TRUE(s->boxes[0].text.contains(
            "Die Datei muss nach dem 01.01.2024 bearbeitet worden sein."));
        EXPECT_EQ(f.db.copies.size(), answer == ui::Reply::Yes ? 1u : 0u);
        if (!f.db.copies.empty()) {
            EXPECT_EQ(f.db.copies[0].fileName, "24SO_WICHTUNG.DBF");
            // The copy is given the period's reference date, not the date of the old file.
            EXPECT_EQ(f.db.copies[0].ref, QDate(2024, 1, 1));
        }
    }
    {
        ui::ScopedUi s; // winter period: record of 31.05. is not current
        Fixture f;
        f.db.tables["2024WI/24WI_WICHTUNG"] = f.table;
        // The file itself is current, one day after 01.06.2024, so the refusal can come only from
        // the record, dated one day before.
        f.db.headerDates["2024WI/24WI_WICHTUNG.DBF"] = QDate(2024, 6, 2);
        f.table->records.push_back(
            wichtungRecord("2", "1", {{"K", "36", {"80"}}}, "20", "", "", "31.05.2024"));
        EXPECT_FALSE(
            PRUEFGRUPPE(testsupport::context(), nullptr, f.db, f.settings, "2024WI", true));
        EXPECT_TRUE(s->shown(
            "Fehlende Wichtungs-Parameter",
            "Die Gruppen-Datei 2024WI für die Bewertung Teil 2 hat keinen gültigen Eintrag"));
        // ... and says from which day a saved weighting counts for the period.
        EXPECT_TRUE(s->shown("Fehlende Wichtungs-Parameter",
                             "gilt nur eine Wichtung, die am oder nach dem Stichtag 01.06.2024 "
                             "gespeichert wurde"))
            << s->log().join('\n').toStdString();
    }
}

// The age check says only what is true: a period whose reference date lies ahead has no current
// file yet, so a file made before it (the coming periods a first start lays down) is not called
// too old; from the reference date on it is, and the warning names the menu item that switches
// it off as the main menu shows it. Return on the offer to copy the installation's period folder
// answers "Nein": that copy would replace the period's files.
TEST(PruefGruppe, TheAgeWarningWaitsForTheReferenceDateAndNamesAMenuThatExists)
{
    // A warning needs both conditions: today is on or after 01.01.2024 and the file's date is
    // before it. The file of 15.12.2023 is quiet on 15.12.2023 and brings the warning on
    // 01.01.2024.
    const struct {
        const char* name;
        QDate today;
        QDate header;
        bool warned;
    } cases[] = {
        {"made today, reference date ahead", QDate(2023, 12, 15), QDate(2023, 12, 15), false},
        {"made earlier, reference date ahead", QDate(2023, 12, 15), QDate(2023, 6, 1), false},
        {"reference date reached", QDate(2024, 1, 1), QDate(2023, 12, 15), true},
        {"reference date passed", QDate(2024, 3, 1), QDate(2023, 12, 15), true},
        {"file made after the reference date", QDate(2024, 3, 1), QDate(2024, 1, 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool otherSetupPath : {false, true}) {
            // Sets the current time for this pass only, so the result does not depend on the day
            // the test runs.
            ScopedJetzt now(QDateTime(c.today, QTime(9, 0)));
            ui::ScopedUi s;
            Fixture f;
            if (otherSetupPath)
                f.settings.installPath = "/setup/daten/";
            f.db.headerDates["2024SO/24SO_WICHTUNG.DBF"] = c.header;
            // Dated on the reference date itself, the record is current and cannot add a second
            // box to the count below.
            f.table->records.push_back(
                wichtungRecord("1", "1", {{"P", "20", {"100"}}}, "20", "", "", "01.01.2024"));
            EXPECT_TRUE(
                PRUEFGRUPPE(testsupport::context(), nullptr, f.db, f.settings, "2024SO", false));
            // This must stop the test on a mismatch, because front() below needs a box to exist.
            ASSERT_EQ(s->boxes.size(), c.warned ? 1u : 0u) << s->log().join("\n").toStdString();
            // No reply is queued in this test, so an offer left unanswered must not copy anything.
            EXPECT_TRUE(f.db.copies.empty());
            if (!c.warned)
                continue;
            const ui::ShownBox& b = s->boxes.front();
            EXPECT_TRUE(b.text.contains("im Menü unter 'Optionen - System/Pfade - Parameter' "
                                        "('Warnung Gewichtungsdaten anzeigen')"));
            EXPECT_FALSE(b.text.contains("Systemeinstellungen"));
            // Only a different installation path makes the box a question; with equal paths there
            // is nothing to copy from.
            if (otherSetupPath) {
                EXPECT_EQ(b.buttons, ui::Buttons::YesNo);
                EXPECT_EQ(b.defaultReply, ui::Reply::No);
            }
        }
    }
}
