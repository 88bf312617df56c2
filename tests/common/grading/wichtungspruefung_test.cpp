// A weighting produces results only when every group a part uses adds up to 100 % (group 1 of
// Teil 2 together with the Fachgespräch): the check names the first group that does not.
#include "common/grading/Wichtungspruefung.h"

#include "fakes.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"

#include <gtest/gtest.h>

using namespace gradingtest;

namespace
{

// Each entry holds the group's name, its weight in the part and the weights of its sub-areas. The
// sub-area weights of each group here add up to exactly 100, so a case can swap one entry and have
// just that group at fault.
const std::vector<GroupDef> kTeil1 = {{"Planung", "20", {"50", "50"}},
                                      {"Montage", "40", {"100"}},
                                      {"Sicherheit", "20", {"33,33", "33,33", "33,34"}},
                                      {"Fehlersuche", "10", {"100"}},
                                      {"Übergabe", "10", {"100"}}};
// Group 1 reaches 100 only with the Fachgespräch: 75 here plus the "25" that the cases hand to
// wichtungRecord as its last argument. The other three groups must reach 100 on their own.
const std::vector<GroupDef> kTeil2 = {{"Kundenauftrag", "50", {"75"}},
                                      {"Entwurf", "20", {"100"}},
                                      {"Analyse", "20", {"100"}},
                                      {"WiSo", "10", {"100"}}};

} // namespace

TEST(Wichtungspruefung, NamesTheFirstGroupThatIsNot100)
{
    // An empty umfang covers both parts and every trade area used here, while teil(false) limits
    // the check to Teil 1. A group with some weights is measured with its blanks as 0, so 60 and a
    // blank give 60 and a fault. A group with no sub-area weights at all is skipped, even when it
    // has a group weight.
    struct Case {
        const char* name;
        std::vector<Record> records;
        edk::Wichtungsumfang umfang;
        int gruppe;       // 0: sound
        const char* teil; // of the fault
        const char* summe;
    } cases[] = {
        {"sound",
         {wichtungRecord("1", "1", kTeil1), wichtungRecord("2", "1", kTeil2, "25")},
         {},
         0,
         "",
         ""},
        {"Teil 2 group 1 with the Fachgespräch at 125",
         {wichtungRecord("1", "1", kTeil1),
          wichtungRecord(
              "2", "1", {{"Kundenauftrag", "50", {"100"}}, kTeil2[1], kTeil2[2], kTeil2[3]}, "25")},
         {},
         1,
         "2",
         "125"},
        {"the same fault outside the part asked for",
         {wichtungRecord("1", "1", kTeil1),
          wichtungRecord(
              "2", "1", {{"Kundenauftrag", "50", {"100"}}, kTeil2[1], kTeil2[2], kTeil2[3]}, "25")},
         edk::Wichtungsumfang::teil(false),
         0,
         "",
         ""},
        {"the same fault of another trade area than asked for",
         {wichtungRecord(
             "2", "3", {{"Kundenauftrag", "50", {"100"}}, kTeil2[1], kTeil2[2], kTeil2[3]}, "25")},
         {true, true, QStringLiteral("1")},
         0,
         "",
         ""},
        {"Teil 1 group 3 at 90",
         {wichtungRecord(
             "1", "1",
             {kTeil1[0], kTeil1[1], {"Sicherheit", "20", {"45", "45"}}, kTeil1[3], kTeil1[4]})},
         edk::Wichtungsumfang::teil(false),
         3,
         "1",
         "90"},
        {"one of two sub-area weights blank",
         {wichtungRecord("2", "1", {kTeil2[0], kTeil2[1], {"Analyse", "20", {"60", ""}}, kTeil2[3]},
                         "25")},
         {},
         3,
         "2",
         "60"},
        {"group weight without any sub-area: not configured",
         {wichtungRecord("2", "1", {kTeil2[0], kTeil2[1], {"Analyse", "20", {}}, kTeil2[3]}, "25")},
         {},
         0,
         "",
         ""},
        {"unused groups and an unconfigured trade area",
         {wichtungRecord("1", "1", {kTeil1[0], kTeil1[1]}), wichtungRecord("2", "4", {}, "")},
         {},
         0,
         "",
         ""},
        {"Fachgespräch counts only in group 1 of Teil 2",
         {wichtungRecord("1", "1", kTeil1, "25")},
         {},
         0,
         "",
         ""},
    };
    for (const Case& c : cases) {
        // The trace adds the case name to failure messages until this pass of the loop ends, since
        // the checks below don't print it themselves.
        SCOPED_TRACE(c.name);
        MemDb db;
        auto table = std::make_shared<TableData>();
        table->fields = wichtungFields();
        table->records = c.records;
        // The table lies under the full period, but its own name starts with the period without
        // the century. The check is given only "2024SO" and has to find the table from that.
        db.tables["2024SO/24SO_WICHTUNG"] = table;
        const std::optional<edk::Wichtungsmangel> m =
            edk::wichtungsmangel(db, QStringLiteral("2024SO"), c.umfang);
        // Group 0 in a case means that no fault may be reported. A mismatch ends the whole test,
        // so later cases don't run.
        ASSERT_EQ(m.has_value(), c.gruppe != 0);
        if (!m)
            continue;
        // The group is a number, but part and sum are texts, and the sum carries no padding
        // places: "125", not "125,00".
        EXPECT_EQ(m->gruppe, c.gruppe);
        EXPECT_EQ(m->teil, QString::fromLatin1(c.teil));
        EXPECT_EQ(m->summe, QString::fromLatin1(c.summe));
    }
}

TEST(Wichtungspruefung, RefusalBoxNamesGroupPartAndPeriod)
{
    // The scripted UI has to be in place before the check runs, because the box it raises is
    // looked up here afterwards.
    ui::ScopedUi ui;
    MemDb db;
    auto table = std::make_shared<TableData>();
    table->fields = wichtungFields();
    table->records = {wichtungRecord(
        "2", "1", {{"Kundenauftrag", "50", {"100"}}, kTeil2[1], kTeil2[2], kTeil2[3]}, "25")};
    // The trade name is set on the finished record because the box text ends its second line with
    // it.
    table->records[0]["BERUF"] = QStringLiteral("Beruf Eins");
    db.tables["2024SO/24SO_WICHTUNG"] = table;
    EXPECT_FALSE(edk::PRUEFWICHTUNG(testsupport::context(), nullptr, db, QStringLiteral("2024SO")));
    EXPECT_TRUE(ui->shown(
        QStringLiteral("Fehler: Gruppe 1 ist ungleich 100%"),
        QStringLiteral("Die Gewichtungs-Werte in Gruppe 1 (Kundenauftrag) (inkl. Fachgespräch) "
                       "sind 125 %\r\nZeitraum 2024SO, Teil 2, Beruf Eins\r\n")));
    // A missing table is no fault of the weighting: its readers report it.
    ui->boxes.clear();
    // No table was stored for 2025SO, so the check lets the period pass. The boxes were emptied
    // beforehand, as the one from the first call would fail the next line.
    EXPECT_TRUE(edk::PRUEFWICHTUNG(testsupport::context(), nullptr, db, QStringLiteral("2025SO")));
    EXPECT_TRUE(ui->boxes.empty());
}
