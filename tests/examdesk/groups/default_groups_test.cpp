// The default groups without the window, from a PARAM table built in the test: titles and
// weights of the part's groups (a group number outside the part is ignored), and the presets of
// a newly made weighting table, which come only when PARAM holds a row of the part.
#include "examdesk/groups/DefaultGroups.h"
#include "examdesk/support/groups_fixture.h"

#include "common/grading/Wichtung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "support/run_context.h"

using edk::groups::ConfigContext;
using edk::groups::DefaultGroups;
using edk::groups::FieldTexts;
using groupstest::GroupsTest;

namespace
{

class DefaultGroupsTest : public GroupsTest
{
  protected:
    std::optional<FieldTexts> defaults(bool part2, bool newTable, const FieldTexts& current)
    {
        const ConfigContext ctx{testsupport::context(), nullptr, ui.get(),
                                testsupport::context().engine(), dp};
        return DefaultGroups(ctx).load(part2, newTable, current);
    }
};

} // namespace

TEST_F(DefaultGroupsTest, FieldsByPartAndNewTable)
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
        // A deleted row of group 2 after the live one: it feeds nothing.
        ASSERT_TRUE(db->appendBlank());
        ASSERT_TRUE(db->putStr("TEIL", "1") && db->putStr("FOLGE", "2") &&
                    db->putStr("BEZ", "Geloescht") && db->putStr("WICHT", "50"));
        ASSERT_TRUE(db->deleteRecord());
        EXPECT_TRUE(db->close());
    }
    struct Case {
        const char* what;
        bool part2;
        bool newTable;
        FieldTexts expected;
        FieldTexts current = {};
    };
    // A loaded definition of Teil 1: every group has a sub-area and the part weight is set.
    FieldTexts loaded{{100, "30"}};
    for (int g = 1; g <= 5; ++g)
        loaded[15 * (g - 1) + 3] = "100";
    const FieldTexts part1{{78, "Alpha"}, {79, "25"}, {80, "Beta"}, {81, "75"}};
    FieldTexts part1New = part1;
    for (int g = 1; g <= 5; ++g) {
        part1New[15 * (g - 1) + 1] = "1";
        part1New[15 * (g - 1) + 2] = "Schriftlich";
        part1New[15 * (g - 1) + 3] = "100";
    }
    part1New[100] = "30";
    const std::vector<Case> cases = {
        {"Teil 1, loaded definition", false, false, part1, loaded},
        {"Teil 1, empty window", false, false, part1New},
        {"Teil 1, new table", false, true, part1New, loaded},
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
          {90, "30"},
          {100, "70"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<FieldTexts> got = defaults(c.part2, c.newTable, c.current);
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
        EXPECT_TRUE(db->close());
    }
    const std::optional<FieldTexts> none = defaults(true, true, {});
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
}

// The built-in defaults, pressed in an empty window or for a new table, make a weighting that the
// save's sum rules and the capture's Fachgespräch range (20 to 30) accept; a Fachgespräch already
// in range is kept and group 1 takes the rest of its hundred.
TEST_F(DefaultGroupsTest, BuiltInDefaultsMakeAWeightingEveryWindowAccepts)
{
    struct Case {
        const char* what;
        bool part2;
        bool newTable;
        FieldTexts current;
        const char* fachgespraech; // expected SLE90 for Teil 2
    };
    const std::vector<Case> cases = {
        {"Teil 1, new table", false, true, {}, ""},
        {"Teil 1, empty window", false, false, {}, ""},
        {"Teil 2, new table", true, true, {}, "30"},
        {"Teil 2, empty window", true, false, {}, "30"},
        {"Teil 2, Fachgespräch 25 kept", true, false, {{90, "25"}}, "25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<FieldTexts> got = defaults(c.part2, c.newTable, c.current);
        ASSERT_TRUE(got.has_value());
        FieldTexts f = c.current;
        for (const auto& [n, v] : *got)
            f[n] = v;
        const int groups = c.part2 ? 4 : 5;
        QStringList weights;
        for (int g = 1; g <= groups; ++g)
            weights << f[77 + 2 * g];
        if (c.part2) {
            double sum = 0;
            ASSERT_TRUE(edk::teil2Summe(weights, f[100], sum));
            EXPECT_DOUBLE_EQ(sum, 100.0);
            EXPECT_EQ(f[90], QString::fromUtf8(c.fachgespraech));
            const double fg = edk::toDouble(f[90]);
            EXPECT_TRUE(fg >= 20 && fg <= 30) << fg;
        } else {
            EXPECT_TRUE(edk::summeGleich100(weights));
            EXPECT_TRUE(f[90].isEmpty());
        }
        for (int g = 1; g <= groups; ++g) {
            QStringList sub;
            for (int k = 1; k <= 5; ++k)
                sub << f[15 * (g - 1) + 3 * k];
            EXPECT_FALSE(f[15 * (g - 1) + 1].isEmpty()) << "group " << g;
            EXPECT_TRUE(edk::gruppeGleich100(sub, c.part2 && g == 1 ? f[90] : QString()))
                << "group " << g;
        }
        EXPECT_FALSE(f[100].isEmpty());
    }
}
