// User rights on the main menu: which commands a rights text leaves enabled, the menu lock of
// capture windows and the index rebuild, and the rights check inside writing commands.
#include "examdesk/support/shell_fixture.h"

#include "examdesk/shell/Funktionen_Menue.h"

#include <QAction>
#include <set>

using namespace edk::shell;
using shelltest::ShellTest;

namespace
{
// Commands that stay enabled whatever the rights text says: the rows "NNNN" and "N" expect exactly
// this set, and the menu lock leaves it usable too. The other expected sets are built on top of
// it.
const std::set<int> kKept = {28755, 28806, 28807, 28808, 32031, 28813};

// The base is taken by value, so adding a case's extra commands leaves kKept itself unchanged.
std::set<int> with(std::set<int> base, std::initializer_list<int> more)
{
    base.insert(more);
    return base;
}

std::set<int> allCommands(const EMPTYSHELLMENU& menu)
{
    std::set<int> all;
    for (const auto& item : menu.ITEMS())
        all.insert(item.number);
    return all;
}

// Collects the numbers whose QAction is enabled. Comparing this whole set with the expected one
// catches a command left on by mistake as well as one wrongly greyed. The action pointer is used
// unchecked, so each listed item needs an action.
std::set<int> usable(const EMPTYSHELLMENU& menu)
{
    std::set<int> on;
    for (const auto& item : menu.ITEMS())
        if (menu.action(item.number)->isEnabled())
            on.insert(item.number);
    return on;
}

struct RightsCase {
    const char* rights;
    bool printProgram;
    std::set<int> enabled; // expected enabled commands unless one of the flags says "all"
    // Expects the full menu less 28786, the command that depends on the certdesk file.
    bool allButPrintProgram = false;
    bool all = false;
};
} // namespace

TEST_F(ShellTest, RightsTextGreysExactlyTheCommandsItDoesNotGrant)
{
    // Position and case of each letter decide. An upper-case J in second place adds five commands,
    // in third 28757, in fourth 28767; "NjNN" adds nothing. "jJJJ" gets those three groups but not
    // the full menu that "J " opens. Places missing from a short text grant nothing, and the "3"
    // far behind the four letters changes nothing.
    const RightsCase cases[] = {
        {"J ", true, {}, false, true},
        {"J ", false, {}, true, false},
        {"NJNN", true, with(kKept, {28752, 28753, 28785, 28787, 28791})},
        {"NNJN", true, with(kKept, {28757})},
        {"NNNJ", true, with(kKept, {28767})},
        {"NNNN", true, kKept},
        {"jJJJ", true, with(kKept, {28752, 28753, 28785, 28787, 28791, 28757, 28767})},
        {"NjNN", true, kKept},
        {"N", true, kKept},
        {"NJNN      3", true, with(kKept, {28752, 28753, 28785, 28787, 28791})},
    };
    for (const RightsCase& c : cases) {
        SCOPED_TRACE(std::string(c.rights) +
                     (c.printProgram ? " with certdesk" : " without certdesk"));
        // The program folder outlives a loop pass, so the file from the first "J " row would
        // otherwise still be there for the second, which expects 28786 greyed.
        QFile::remove(env->programDir + QStringLiteral("certdesk"));
        if (c.printProgram)
            shelltest::writeFile(env->programDir + QStringLiteral("certdesk"));
        testsupport::context().RECHTESTRING = QString::fromLatin1(c.rights);
        makeShell();
        fillHandlers();
        RECHTE(*shell);
        std::set<int> expected = c.enabled;
        if (c.all || c.allButPrintProgram)
            expected = allCommands(shell->menu());
        if (c.allButPrintProgram)
            expected.erase(28786);
        EXPECT_EQ(usable(shell->menu()), expected);
    }
}

TEST_F(ShellTest, MenuLockKeepsTheKeptCommandsAndReleaseRestoresTheUsersMenu)
{
    struct Case {
        const char* rights;
        std::set<int> locked;
        bool releasedAll; // administrators get every command back but the missing print program
        std::set<int> released;
    };
    // Under the lock the "J " user keeps 28804 besides the kept commands, while "NJNN" loses even
    // the five commands its second letter grants.
    const Case cases[] = {
        {"J ", with(kKept, {28804}), true, {}},
        {"NJNN", kKept, false, with(kKept, {28752, 28753, 28785, 28787, 28791})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights);
        testsupport::context().RECHTESTRING = QString::fromLatin1(c.rights);
        makeShell(); // no print program in the program folder
        fillHandlers();
        RECHTE(*shell);
        HAUPTMENUE(*shell, false);
        EXPECT_EQ(usable(shell->menu()), c.locked);
        HAUPTMENUE(*shell, false); // locks are not counted
        // One release has to undo both locks above.
        HAUPTMENUE(*shell, true);
        std::set<int> all = allCommands(shell->menu());
        all.erase(28786); // "Niederschriften / Zeugnisse / Tabellen" without certdesk
        EXPECT_EQ(usable(shell->menu()), c.releasedAll ? all : c.released);
    }
}

TEST_F(ShellTest, LoginDuringTheRunTakesEffectAtTheNextRelease)
{
    makeShell();
    fillHandlers();
    RECHTE(*shell);
    // Changing the text alone leaves the menu as it was: 28764 is still enabled on the next line.
    // The lock and release then apply the new text, whose third letter leaves 28757 beside the
    // kept commands.
    testsupport::context().RECHTESTRING = QStringLiteral("NNJN      2");
    EXPECT_TRUE(shell->menu().action(28764)->isEnabled());
    HAUPTMENUE(*shell, false);
    HAUPTMENUE(*shell, true);
    EXPECT_EQ(usable(shell->menu()), with(kKept, {28757}));
}

TEST(ShellRights, CommandGrantedFollowsThePositions)
{
    struct Case {
        const char* rights;
        int command;
        bool granted;
    };
    // Asks the rule directly, without a shell or menu. An empty text still grants the kept 28755,
    // and a lower-case j in first place does not grant 28804.
    const Case cases[] = {
        {"J ", 28764, true},    {"NJNN", 28764, false}, {"NJNN", 28752, true},
        {"NJNN", 28757, false}, {"NNJN", 28757, true},  {"NNNJ", 28767, true},
        {"NNNN", 28813, true},  {"NNNN", 28770, false}, {"", 28755, true},
        {"jNNN", 28804, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commandGranted(QString::fromLatin1(c.rights), c.command), c.granted)
            << c.rights << " " << c.command;
    EXPECT_TRUE(rightGranted(QStringLiteral("J "), Right::Candidates));
    EXPECT_FALSE(rightGranted(QStringLiteral("NJNN"), Right::Candidates));
}

TEST_F(ShellTest, WritingCommandRefusesAUserWithoutTheRightEvenWhenCalledDirectly)
{
    shelltest::writeFile(env->temp + QStringLiteral("Prot_CSV_IMP_20240101_101010.TXT"));
    testsupport::context().RECHTESTRING = QStringLiteral("NJNN");
    // RECHTE is not run here, so the refusal has to come from the command itself and not from a
    // greyed menu entry.
    makeShell();
    shell->DELETETEMP();
    // Asserted, not merely expected, because the next lines index the first box.
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Zugriffsrechte"));
    EXPECT_EQ(ui->boxes[0].kind, ui::Kind::Error);
    EXPECT_TRUE(QFile::exists(env->temp + QStringLiteral("Prot_CSV_IMP_20240101_101010.TXT")));

    // Emptied so that the count below covers only the second command's refusal.
    ui->boxes.clear();
    shell->KPLSICHIMPORT();
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Zugriffsrechte"));
}
