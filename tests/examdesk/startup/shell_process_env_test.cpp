// The shell over the running program's own values: the settings store of the foundation (in a
// temporary settings file), the rights and end flags of the run context.
#include "examdesk/support/program_commands.h"
#include "examdesk/support/shell_fixture.h"
#include "support/run_context.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/registry/registry.h"

#include <QAction>

using namespace edk::shell;
using shelltest::writeFile;

namespace
{
class ProcessEnvTest : public ::testing::Test
{
  protected:
    // Declared first and therefore destroyed last, so the folder outlives the message boxes and
    // the opener that a test uses with it.
    testsupport::TempDir root;
    ui::ScopedUi ui;
    // Shells receive its address. They are local to the test bodies and gone before this member is
    // destroyed.
    shelltest::RecordingOpener opener;

    void SetUp() override
    {
        // The first file takes the user's values (HKCU) and the second the machine's (HKLM). They
        // are set before the run context is touched, so nothing in the tests reaches the real
        // settings of the account.
        registry::setLocations(root.file(QStringLiteral("user.ini")),
                               root.file(QStringLiteral("machine.ini")));
        // The context is shared by the whole process and may carry values from an earlier test.
        // The start values come first because the temporary paths assigned below would otherwise
        // be open to being overwritten.
        testsupport::context().setStartValues();
        testsupport::context().PROGRAMMPFAD = root.path() + QStringLiteral("/");
        testsupport::context().settings().UserPath = root.path() + QStringLiteral("/DATEN/");
        testsupport::context().settings().InstallPath = testsupport::context().settings().UserPath;
        testsupport::context().setTempFolder(root.path() + QStringLiteral("/"));
        // The data path is a subfolder of the temporary folder and has to be created separately.
        QDir().mkpath(testsupport::context().settings().UserPath);
    }
    // Runs before the members are destroyed, so the settings files are let go while their folder
    // still exists, and later tests do not keep pointing into it.
    void TearDown() override { registry::setLocations({}, {}); }
};
} // namespace

TEST_F(ProcessEnvTest, ClosingStoresTheSixValuesThroughTheSettingsStore)
{
    // The end flag lives in the shared context, and other tests leave it set. Without this reset
    // the shell would close silently and the question expected below would not come.
    testsupport::context().mainWindow().askClosingQuestions();
    STANDARDSHELLWINDOW shell(testsupport::context(), &opener);
    testsupport::wireProgramCommands(shell);
    // The width is chosen so that it can be found again: the value "Breite" must read "1000"
    // below.
    shell.resize(1000, 700);
    ui->replies = {ui::Reply::No};
    // The answer No keeps the window open, yet the values are expected in the store afterwards:
    // saving does not depend on the close going through.
    EXPECT_FALSE(shell.QUERYCLOSE());
    // The session value and the position depend on the run, so the loop asks only that something
    // is stored under each name.
    for (const char* name : {"LastSession", "OriginX", "OriginY", "Breite", "Hoehe"})
        EXPECT_FALSE(edk::GETREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", {},
                                            QString::fromLatin1(name), false)
                         .isEmpty())
            << name;
    EXPECT_EQ(edk::GETREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", {}, "Breite", false),
              QStringLiteral("1000"));
    // Shows that the values reached the file on disk and are not merely held in memory.
    EXPECT_TRUE(QFile(root.file(QStringLiteral("user.ini"))).size() > 0);
    ASSERT_EQ(ui->boxes.size(), 1u);

    // The end flag of the process silences the questions.
    testsupport::context().mainWindow().endWithoutQuestions();
    ui->boxes.clear();
    // No reply is queued for this call; it returns true without asking anything, which the empty
    // box list confirms.
    EXPECT_TRUE(shell.QUERYCLOSE());
    EXPECT_TRUE(ui->boxes.empty());
}

TEST_F(ProcessEnvTest, RightsOfTheRunGreyTheMenuAndGuardTheCommands)
{
    // With this string the candidates right is granted and command 28770 is refused, so one shell
    // shows both outcomes.
    testsupport::context().RECHTESTRING = QStringLiteral("NNJN      4");
    STANDARDSHELLWINDOW shell(testsupport::context(), &opener);
    testsupport::wireProgramCommands(shell);
    // Items still without a handler get an empty one, so that a missing handler cannot be the
    // reason for a command that is grey afterwards.
    for (const auto& item : shell.menu().ITEMS())
        if (!shell.hasHandler(item.number))
            shell.setHandler(item.number, [] {});
    // Applied after the handlers are in place, so the state read below is the one left by the
    // rights.
    RECHTE(shell);
    EXPECT_TRUE(shell.menu().action(28757)->isEnabled());
    EXPECT_FALSE(shell.menu().action(28770)->isEnabled());
    EXPECT_TRUE(requireRight(testsupport::context(), nullptr, Right::Candidates));
    // The check accepts a command number as well as a right. For 28770 it gives the same answer as
    // the greyed menu item, so a command that is started another way is held back too.
    EXPECT_FALSE(requireRight(testsupport::context(), nullptr, 28770));
    // Two checks were made and one box appeared: a granted right says nothing, a refused one
    // reports itself.
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Zugriffsrechte"));
    // Set before the shell goes out of scope, so that its end raises no question.
    testsupport::context().mainWindow().endWithoutQuestions();
}

TEST_F(ProcessEnvTest, StartingThePrintProgramSetsTheProcessEndFlag)
{
    // Starts from a cleared flag; otherwise the true at the end could stem from an earlier test.
    testsupport::context().mainWindow().askClosingQuestions();
    // The command looks for this file before it starts anything. Its content does not matter,
    // because the recording opener takes the start.
    writeFile(testsupport::context().PROGRAMMPFAD + QStringLiteral("certdesk"));
    STANDARDSHELLWINDOW shell(testsupport::context(), &opener);
    testsupport::wireProgramCommands(shell);
    shell.runCommand(28786);
    EXPECT_TRUE(testsupport::context().mainWindow().endsWithoutQuestions());
    ASSERT_EQ(opener.starts.size(), 1);
}

TEST_F(ProcessEnvTest, BackgroundTitleNamesTheAssociationOfTheSettings)
{
    struct Case {
        const char* user;    // value in the user's settings, nullptr: none
        const char* machine; // value in the machine's settings
        const char* shown;
    } cases[] = {
        {nullptr, nullptr, "Fachverband"},
        {nullptr, "Landesverband Nord", "Landesverband Nord"},
        {"Innung Süd", "Landesverband Nord", "Innung Süd"},
    };
    for (const Case& c : cases) {
        // Both files are deleted for each case, so a value written in one round cannot answer in
        // the next.
        QFile::remove(root.file(QStringLiteral("user.ini")));
        QFile::remove(root.file(QStringLiteral("machine.ini")));
        // A null pointer leaves the value unwritten, which is a different case from storing an
        // empty text.
        if (c.user)
            edk::SAVEREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), {},
                                    QStringLiteral("Verband"), QString::fromUtf8(c.user));
        if (c.machine)
            edk::SAVEREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKLM"), {},
                                    QStringLiteral("Verband"), QString::fromUtf8(c.machine));
        const QStringList lines =
            edk::shell::backgroundTitleText(testsupport::context()).split(QStringLiteral("\r\n"));
        // Six parts mean five line breaks. The leading break makes part 0 empty, so index 4 is the
        // fourth line of visible text. The size is checked first because the next line indexes
        // into the list.
        ASSERT_EQ(lines.size(), 6); // begins with a line break
        EXPECT_EQ(lines[4], QStringLiteral("Elektroniker (") + QString::fromUtf8(c.shown) + ")")
            << c.shown;
    }
}

// The main window's folders, the rights check and the main window's boxes work in the context they
// are handed, not in the one installed for the process.
TEST_F(ProcessEnvTest, HandedContextIsTheOneReadAndWritten)
{
    // A second context beside the installed one. Each value set on it differs from the fixture's,
    // so a function that falls back on the process-wide context gives a visibly wrong answer.
    edk::RunContext other;
    ui::ScriptedUi otherUi;
    other.setUi(&otherUi);
    other.RECHTESTRING = QStringLiteral("NJNN      2");
    other.mainWindow().askClosingQuestions();
    other.setTempFolder(root.file(QStringLiteral("anders")));
    // Read back below through tableOpenFolder, which shows where the shell takes its data folder
    // from.
    other.settings().UserPath = root.file(QStringLiteral("ANDERS/"));

    // The refusal is told through the handed context's message boxes.
    EXPECT_FALSE(requireRight(other, nullptr, Right::Administrator));
    EXPECT_TRUE(otherUi.shown(QStringLiteral("Zugriffsrechte")));
    // The installed message boxes must stay silent; a refusal that appeared there would mean the
    // wrong context was used.
    EXPECT_TRUE(ui->log().isEmpty());
    // The same question passes in the installed context, so the refusal above came from the rights
    // of the context handed over.
    EXPECT_TRUE(requireRight(testsupport::context(), nullptr, Right::Administrator));

    // Closing asks its questions in the window's own context.
    other.mainWindow().askClosingQuestions();
    // The answer waits in the handed context's boxes; asked anywhere else, the question would not
    // find it.
    otherUi.replies = {ui::Reply::No};
    STANDARDSHELLWINDOW shell(other, &opener);
    EXPECT_EQ(shell.tableOpenFolder(), root.file(QStringLiteral("ANDERS/")));
    // The No queued in otherUi is what turns the close down, so the result itself depends on the
    // right context being asked.
    EXPECT_FALSE(shell.QUERYCLOSE());
    EXPECT_FALSE(otherUi.log().isEmpty());
    EXPECT_TRUE(ui->log().isEmpty());
}
