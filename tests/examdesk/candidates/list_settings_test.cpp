// The settings of the candidate search window without the window: the list switches as stored
// ("TRUE" in any letter case), the test-number lengths of both parts with their 1..5 rule, and
// the automatic test number.
#include "examdesk/candidates/CandidateListSettings.h"
#include "examdesk/support/candidates_fixture.h"

#include "common/foundation/Funktionen_REG.h"
#include "support/run_context.h"

using candtest::CandidatesTest;
using edk::candidates::CandidateListSettings;

namespace
{

// Reads the value past CandidateListSettings, so that the checks compare the text really kept and
// not the class's own reading of it.
QString stored(const char* name)
{
    return edk::GETREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"),
                                  QString(), QLatin1String(name), false);
}

} // namespace

TEST_F(CandidatesTest, ListSettingsSwitches)
{
    using Switch = CandidateListSettings::Switch;
    const CandidateListSettings s(context(), nullptr);
    const std::vector<std::pair<Switch, const char*>> switches = {
        {Switch::OwnTradeAreaOnly, "BerufSelekt"},
        {Switch::ShowLocked, "PrSperre"},
        {Switch::SortByName, "SortName"}};
    for (const auto& [sw, name] : switches) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(s.isOn(sw)) << "unset is off";
        s.set(sw, true);
        EXPECT_EQ(stored(name), QStringLiteral("TRUE"));
        EXPECT_TRUE(s.isOn(sw));
        s.set(sw, false);
        EXPECT_EQ(stored(name), QStringLiteral("FALSE"));
        EXPECT_FALSE(s.isOn(sw));
        // Lower-case "true" is written past the class, since set() stores the capital form. The
        // switch was just turned off, so isOn() can answer true here only by reading this new
        // text.
        ASSERT_TRUE(edk::SAVEREG_EINZELWERT(context(), nullptr, QStringLiteral("HKCU"), QString(),
                                            QLatin1String(name), QStringLiteral("true")));
        EXPECT_TRUE(s.isOn(sw)) << "any letter case";
    }
    EXPECT_TRUE(ui->boxes.empty());
}

TEST_F(CandidatesTest, ListSettingsNumberLengths)
{
    struct Case {
        bool part2;
        const char* typed;
        const char* kept;
        bool refused;
    };
    // A refused length is replaced by "2", not by the length kept before: Teil 2 holds "5" from
    // the second case, and typing "0" leaves "2". "4a" passes the 1..5 rule and is kept with its
    // letter.
    const std::vector<Case> cases = {
        {false, "3", "3", false}, {true, "5", "5", false},   {false, "1", "1", false},
        {true, "0", "2", true},   {false, "6", "2", true},   {true, "", "2", true},
        {false, "x", "2", true},  {true, "4a", "4a", false},
    };
    const CandidateListSettings s(context(), nullptr);
    EXPECT_EQ(s.numberLength(false), QStringLiteral("2")) << "default when none is stored";
    EXPECT_EQ(s.numberLength(true), QStringLiteral("2"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part2 ? "Teil 2 " : "Teil 1 ") + c.typed);
        // The settings carry over from case to case, the boxes must not: front() below has to be
        // the first box of this case. That box comes for accepted lengths too and names the part;
        // only a refusal adds the 1 to 5 hint.
        ui->boxes.clear();
        EXPECT_EQ(s.storeNumberLength(c.part2, QLatin1String(c.typed)), QLatin1String(c.kept));
        EXPECT_EQ(stored(c.part2 ? "PruefNrLaengeT2" : "PruefNrLaengeT1"), QLatin1String(c.kept));
        EXPECT_EQ(s.numberLength(c.part2), QLatin1String(c.kept));
        ASSERT_FALSE(ui->boxes.empty());
        EXPECT_EQ(ui->boxes.front().caption, QStringLiteral("Wichtiger Hinweis"));
        EXPECT_TRUE(ui->boxes.front().text.contains(c.part2 ? QStringLiteral("für Teil 2")
                                                            : QStringLiteral("für Teil 1")));
        EXPECT_EQ(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("nur 1 bis 5 erlaubt")),
                  c.refused);
    }
}

TEST(CandidateListSettingsNumbers, NextNumber)
{
    struct Case {
        size_t listed;
        const char* length;
        const char* expected;
    };
    // The next number is the count plus one, filled with zeros to the length: 4 listed at length 3
    // gives "005". A longer number is not cut, so 120 at length 2 gives "121". An empty length
    // fills nothing, and "4a" counts as 4, giving "0010".
    for (const Case& c : {Case{4, "3", "005"}, Case{0, "2", "01"}, Case{120, "2", "121"},
                          Case{9, "", "10"}, Case{9, "4a", "0010"}}) {
        EXPECT_EQ(CandidateListSettings::nextNumber(c.listed, QLatin1String(c.length)),
                  QLatin1String(c.expected))
            << c.listed << " " << c.length;
    }
}
