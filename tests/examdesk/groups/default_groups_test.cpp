// The default groups without the window, from a PARAM table built in the test: titles and
// weights of the part's groups (a group number outside the part is ignored), and the presets of
// a newly made weighting table, which come only when PARAM holds a row of the part.
#include "examdesk/groups/DefaultGroups.h"
#include "examdesk/support/groups_fixture.h"

#include "common/tables/Tabellen_Zugriff.h"
#include "support/run_context.h"

using edk::groups::ConfigContext;
using edk::groups::DefaultGroups;
using edk::groups::FieldTexts;
using groupstest::GroupsTest;

TEST_F(GroupsTest, DefaultGroupsFieldsByPartAndNewTable)
{
    {
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            dp + QStringLiteral("PARAM.DBF"), tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        const std::vector<std::array<const char*, 4>> rows = {{"1", "1", "Alpha", "25"},
                                                              {"1", "2", "Beta", "75"},
                                                              {"1", "6", "Zuviel", "9"},
                                                              {"2", "5", "Fuenf", "9"},
                                                              {"3", "1", "Gamma", "100"}};
        for (const auto& r : rows) {
            ASSERT_TRUE(db->appendBlank());
            ASSERT_TRUE(db->putStr("TEIL", r[0]) && db->putStr("FOLGE", r[1]) &&
                        db->putStr("BEZ", r[2]) && db->putStr("WICHT", r[3]));
        }
        db->close();
    }
    struct Case {
        const char* what;
        bool part2;
        bool newTable;
        FieldTexts expected;
    };
    const FieldTexts part1{{78, "Alpha"}, {79, "25"}, {80, "Beta"}, {81, "75"}};
    FieldTexts part1New = part1;
    for (int g = 1; g <= 5; ++g) {
        part1New[15 * (g - 1) + 1] = "1";
        part1New[15 * (g - 1) + 2] = "Schriftlich";
        part1New[15 * (g - 1) + 3] = "100";
    }
    part1New[100] = "30";
    const std::vector<Case> cases = {
        {"Teil 1", false, false, part1},
        {"Teil 1, new table", false, true, part1New},
        // Teil 2 has a row in PARAM, but for group 5 only, which Teil 2 does not have: no
        // titles, yet the presets of a new table.
        {"Teil 2, new table",
         true,
         true,
         {{1, "1"},
          {2, "Schriftlich"},
          {3, "70"},
          {16, "1"},
          {17, "Schriftlich"},
          {18, "100"},
          {31, "1"},
          {32, "Schriftlich"},
          {33, "100"},
          {46, "1"},
          {47, "Schriftlich"},
          {48, "100"},
          {100, "70"}}},
    };
    const ConfigContext ctx{testsupport::context(), nullptr, ui.get(),
                            testsupport::context().engine(), dp};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<FieldTexts> got = DefaultGroups(ctx).load(c.part2, c.newTable);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.expected);
    }
    EXPECT_TRUE(ui->boxes.empty()) << "a PARAM with rows is not filled again";

    // Without any row of the part, a new table gets no presets either.
    {
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            dp + QStringLiteral("PARAM.DBF"), tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        for (uint32_t r = 1; r <= db->recordCount(); ++r)
            if (db->goTo(r) && db->str("TEIL") == QLatin1String("2")) {
                ASSERT_TRUE(db->putStr("TEIL", "3"));
            }
        db->close();
    }
    const std::optional<FieldTexts> none = DefaultGroups(ctx).load(true, true);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
}
