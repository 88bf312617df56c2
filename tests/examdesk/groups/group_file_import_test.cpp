// The take-over of an old single group file without the window: what the file name says, and
// which field texts a file of either part yields for a window of either part, from a file built
// in the test; files that are no group files and a declined question yield nothing.
#include "examdesk/groups/GroupFileImport.h"
#include "examdesk/support/groups_fixture.h"
#include "support/run_context.h"

#include <tuple>

using edk::groups::ConfigContext;
using edk::groups::GroupFileImport;
using groupstest::GroupsTest;

namespace
{

struct NameCase {
    const char* file;
    const char* part;
    bool part2;
    const char* period;
    int code;
};

class GroupFileNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(GroupFileNameTest, Describe)
{
    const NameCase& c = GetParam();
    const GroupFileImport::Source s = GroupFileImport::describe(QString::fromUtf8(c.file));
    EXPECT_EQ(s.part, QLatin1String(c.part));
    EXPECT_EQ(s.part2, c.part2);
    EXPECT_EQ(s.period, QLatin1String(c.period));
    EXPECT_EQ(s.code, c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Names, GroupFileNameTest,
    ::testing::Values(NameCase{"/x/G12003SO1A.DBF", "1", false, "2003SO", 1},
                      NameCase{"/x/g22024WI5.dbf", "2", true, "2024WI", 5},
                      NameCase{"/x/G12024SO7a.DBF", "1", false, "2024SO", 7},
                      // Only "G1" names Teil 1; anything else reads as Teil 2 but is no "G2" file.
                      NameCase{"/x/G32024SO3.DBF", "2", false, "2024SO", 3},
                      NameCase{"/x/G12024SOX.DBF", "1", false, "2024SO", 0}));

// A group file of `records` rows: rows 1..25 "U<r>|B<r>|<r>", 26/27 the talk phases 40/60,
// 28.. titles "T<g>" with weights 10+g.
void makeGroupFile(const QString& file, int records)
{
    ASSERT_TRUE(testsupport::context().engine().create(
        file, {{"UG", 'C', 5, 0}, {"BG", 'C', 25, 0}, {"GG", 'C', 6, 0}}, false));
    std::unique_ptr<tables::Db> db =
        testsupport::context().engine().open(file, tables::Share::Exclusive);
    ASSERT_TRUE(db && db->isOpen());
    for (int r = 1; r <= records; ++r) {
        ASSERT_TRUE(db->appendBlank());
        if (r <= 25) {
            ASSERT_TRUE(db->putStr("UG", QStringLiteral("U%1").arg(r)));
            ASSERT_TRUE(db->putStr("BG", QStringLiteral("B%1").arg(r)));
            ASSERT_TRUE(db->putStr("GG", QString::number(r)));
        } else if (r <= 27) {
            ASSERT_TRUE(db->putStr("GG", r == 26 ? "40" : "60"));
        } else {
            ASSERT_TRUE(db->putStr("BG", QStringLiteral("T%1").arg(r - 27)));
            ASSERT_TRUE(db->putStr("GG", QString::number(r - 17)));
        }
    }
    EXPECT_TRUE(db->close());
}

} // namespace

TEST_F(GroupsTest, GroupFileImportFieldsByPartOfFileAndWindow)
{
    struct Case {
        const char* name;
        int records;
        bool part2Window;
        std::map<int, QString> expected; // a sample of the fields; "-" = not set at all
        size_t count;                    // fields set in all
    };
    const std::vector<Case> cases = {
        // A full Teil 1 file into a Teil 1 window: grid 75, five titles and weights, talk phases.
        {"G12003SO1A",
         32,
         false,
         {{1, "U1"},
          {2, "B1"},
          {75, "25"},
          {76, "40"},
          {77, "60"},
          {78, "T1"},
          {79, "11"},
          {86, "T5"},
          {87, "15"}},
         75 + 10 + 2},
        // A Teil 2 file: 20 grid rows and four groups; no talk phases into a Teil 2 window.
        {"G22003SO2",
         32,
         true,
         {{60, "20"}, {61, "-"}, {76, "-"}, {77, "-"}, {84, "T4"}, {85, "14"}, {86, "-"}},
         60 + 8},
        // A short file: the rows it lacks come empty, the titles it lacks are not set, so that
        // the defaults stay.
        {"G12003SO3",
         10,
         false,
         {{30, "10"}, {31, ""}, {75, ""}, {76, ""}, {77, ""}, {78, "-"}, {79, "-"}},
         75 + 2},
    };
    const ConfigContext ctx{testsupport::context(), nullptr, ui.get(),
                            testsupport::context().engine(), dp};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dp + QLatin1String(c.name) + QStringLiteral(".DBF");
        makeGroupFile(file, c.records);
        ui->boxes.clear();
        ui->tones.clear();
        ui->replies = {ui::Reply::Yes};
        const std::optional<GroupFileImport::Fields> got =
            GroupFileImport(ctx).take(file, c.part2Window);
        ASSERT_TRUE(got.has_value()) << ui->log().join('\n').toStdString();
        EXPECT_EQ(got->size(), c.count);
        for (const auto& [n, text] : c.expected) {
            if (text == QLatin1String("-"))
                EXPECT_EQ(got->count(n), 0u) << "field " << n;
            else
                EXPECT_EQ(got->count(n) ? got->at(n) : QStringLiteral("<unset>"), text)
                    << "field " << n;
        }
        EXPECT_EQ(ui->tones.size(), 1u);
        // The file is closed again: it can be had exclusively.
        EXPECT_TRUE(testsupport::context().engine().open(file, tables::Share::Exclusive) !=
                    nullptr);
    }
}

TEST_F(GroupsTest, GroupFileImportRefusals)
{
    const ConfigContext ctx{testsupport::context(), nullptr, ui.get(),
                            testsupport::context().engine(), dp};
    const QString good = dp + QStringLiteral("G12003SO1.DBF");
    makeGroupFile(good, 32);
    const QString noFields = dp + QStringLiteral("G12003SO2.DBF");
    ASSERT_TRUE(testsupport::context().engine().create(
        noFields, {{"UG", 'C', 5, 0}, {"BG", 'C', 25, 0}}, false));
    const QString noArea = dp + QStringLiteral("G12003SO9.DBF"); // eight trade areas installed
    makeGroupFile(noArea, 32);

    struct Case {
        const char* what;
        QString file;
        ui::Reply answer;
        bool refusedAsNoGroupFile;
    };
    const std::vector<Case> cases = {
        {"declined", good, ui::Reply::No, false},
        {"fields missing", noFields, ui::Reply::Yes, true},
        {"trade area unknown", noArea, ui::Reply::Yes, true},
        {"not there", dp + QStringLiteral("G12003SO4.DBF"), ui::Reply::Yes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui->boxes.clear();
        ui->tones.clear();
        ui->replies = {c.answer};
        EXPECT_FALSE(GroupFileImport(ctx).take(c.file, false).has_value());
        EXPECT_TRUE(ui->tones.empty());
        EXPECT_EQ(ui->shown(QStringLiteral("Anfrage zur Daten-Übernahme"),
                            QStringLiteral("ist keine Gruppen-Datei")),
                  c.refusedAsNoGroupFile);
    }
    // A cancelled file choice asks nothing.
    ui->boxes.clear();
    EXPECT_FALSE(GroupFileImport(ctx).run(false).has_value());
    EXPECT_TRUE(ui->boxes.empty());
}

// Each value passes the check of incoming values against the field of the weighting record it is
// stored in (a title as long as the configuration keeps it, a weight of five characters), and a
// weight the check of the window's weight fields (a word is no weight), as the file holds it but
// for the blanks around it: a value refused is not among the fields to set, and the question
// names it; the others are.
TEST_F(GroupsTest, GroupFileImportHoldsBackValuesTheCheckRefuses)
{
    const ConfigContext ctx{testsupport::context(), nullptr, ui.get(),
                            testsupport::context().engine(), dp};
    const QString file = dp + QStringLiteral("G12003SO1.DBF");
    makeGroupFile(file, 32);
    {
        std::unique_ptr<tables::Db> db =
            testsupport::context().engine().open(file, tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        for (const auto& [r, feld, wert] :
             {std::tuple{1, "UG", QStringLiteral("\x1b")},
              std::tuple{2, "GG", QStringLiteral("zwölf")},
              std::tuple{4, "GG", QStringLiteral("100.00")},
              std::tuple{5, "BG", QStringLiteral("Fünf\r\n")},
              std::tuple{26, "GG", QStringLiteral("4\t0")},
              std::tuple{29, "GG", QStringLiteral("elf")},
              std::tuple{30, "BG", QStringLiteral("Fünfzehn Zeichen")}}) {
            ASSERT_TRUE(db->goTo(uint32_t(r)));
            ASSERT_TRUE(db->putStr(QString::fromLatin1(feld), wert));
        }
        EXPECT_TRUE(db->close());
    }
    ui->replies = {ui::Reply::Yes};
    const std::optional<GroupFileImport::Fields> got = GroupFileImport(ctx).take(file, false);
    ASSERT_TRUE(got.has_value()) << ui->log().join('\n').toStdString();
    for (const int n : {1, 6, 12, 14, 76, 81, 82})
        EXPECT_EQ(got->count(n), 0u) << "field " << n;
    EXPECT_EQ(got->size(), 75u + 10u + 2u - 7u);
    EXPECT_EQ(got->at(2), "B1");
    EXPECT_EQ(got->at(77), "60");
    EXPECT_EQ(got->at(83), "13");
    EXPECT_TRUE(ui->shown(
        QStringLiteral("Anfrage zur Daten-Übernahme"),
        QStringLiteral("- Satz >1<, Feld UG: Steuerzeichen (Zeichen 0x1B) >[0x1B]<\r\n"
                       "- Satz >2<, Feld GG: keine Zahl >zwölf<\r\n"
                       "- Satz >4<, Feld GG: Wert mit 6 Zeichen, das Feld fasst 5 >100.0...<\r\n"
                       "- Satz >5<, Feld BG: Zeilenumbruch (Zeichen 0x0D) in einem einzeiligen "
                       "Feld >Fünf[0x0D][0x0A]<\r\n"
                       "- Satz >26<, Feld GG: Steuerzeichen (Zeichen 0x09) >4[0x09]0<\r\n"
                       "- Satz >29<, Feld GG: keine Zahl >elf<\r\n"
                       "- Satz >30<, Feld BG: Wert mit 16 Zeichen, das Feld fasst 15 "
                       ">Fünfzehn Zeiche...<\r\n")))
        << ui->log().join('\n').toStdString();
}
