// The backup and restore windows offscreen, answered through the scripted UI: folder names,
// refusals, the flag of changed data, the note file, the periods of the settings after a
// restore, and the main window's commands installed at start-up.
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "examdesk/admin/Window_KPL_SICH_IMPORT.h"
#include "examdesk/admin/Window_SICHERN.h"
#include "examdesk/admin/admin_fixture.h"
#include "examdesk/groups/Window_KONFIG.h"
#include "examdesk/imports/Window_PUNKTEIMP.h"
#include "examdesk/imports/dbf/Window_IN_DBF.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/startup/CompositionRoot.h"
#include "examdesk/support/program_commands.h"
#include "examdesk/support/shell_context.h"
#include "support/run_context.h"
#include "ui_SichImPORT_wnd.h"
#include "ui_Sich_wnd.h"

#include <QAbstractButton>
#include <QTest>

using namespace edk::admin;

namespace
{

// Fixture for tests that drive the admin windows by calling their slots or clicking their buttons.
// Beyond what AdminTest prepares, it points the settings' backup path at `sich` and marks the data
// as changed, so a test can tell a flag that was kept from one that was cleared.
class Windows : public admintest::AdminTest
{
  protected:
    // The base set-up runs first because the two settings below build on what it prepares.
    // noteDataSaved() leaves dataSaved() true at the start of each test; without it, the checks
    // that a refused or failed backup keeps the flag could not hold.
    void SetUp() override
    {
        AdminTest::SetUp();
        testsupport::context().settings().SichPath = sich;
        testsupport::context().mainWindow().noteDataSaved();
    }
};

TEST_F(Windows, BackupWindowComposesTheNameAndRefusesBadInput)
{
    SICH_WND w(testsupport::context(), groups, nullptr);
    ASSERT_TRUE(w.SETUP());
    EXPECT_EQ(w.form().TXT101->text(), dp);
    EXPECT_EQ(w.form().TXT102->text(), sich);
    // The expected name contains a literal date and time, so this comparison depends on the test
    // running with a fixed clock.
    EXPECT_EQ(w.ordnerName(), QStringLiteral("VO21_20240502_101530_DATEN_kpl"));
    w.form().RB3->click();
    w.form().SLE1->setText(QStringLiteral(" Test "));
    // RB3 changes the mode part from "kpl" to "DBFsolo", and the addition is trimmed before it is
    // joined with "_": " Test " ends up as "_Test".
    EXPECT_EQ(w.ordnerName(), QStringLiteral("VO21_20240502_101530_DATEN_DBFsolo_Test"));

    // Additions with characters outside letters, digits, "_" and "-", and a backup path inside
    // the data path: a message, nothing written, the flag kept.
    for (const char* zusatz : {"../x", "a b", "ä"}) {
        w.form().SLE1->setText(QString::fromUtf8(zusatz));
        w.PSHOK();
        EXPECT_TRUE(ui->shown(QStringLiteral("Problem"), QStringLiteral("Buchstaben"))) << zusatz;
    }
    // The last bad addition has to go first, or it could be the reason for the refusal instead of
    // the backup path.
    w.form().SLE1->clear();
    w.form().TXT102->setText(dp + QStringLiteral("Sicherung/"));
    w.PSHOK();
    EXPECT_TRUE(ui->shown(QStringLiteral("Problem"), QStringLiteral("nicht im Datenpfad")));
    EXPECT_TRUE(eintraege(sich).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dp + QStringLiteral("Sicherung")));
    EXPECT_TRUE(testsupport::context().mainWindow().dataSaved());
    // Three additions and one path give four boxes. The boxes are not cleared in between, so a
    // text found above could come from an earlier round; this count shows that each attempt was
    // answered by exactly one box and that no confirmation was asked.
    EXPECT_EQ(ui->boxes.size(), 4u) << ui->log().join(QLatin1Char('\n')).toStdString();
}

TEST_F(Windows, BackupRunsClearTheFlagOnlyOnSuccess)
{
    // Passing `files` lets the test replace the copy step through copyWith and so make a single
    // file fail.
    SICH_WND w(testsupport::context(), groups, nullptr, &files);
    ASSERT_TRUE(w.SETUP());

    // Declining the question must leave both the flag and the backup folder as they were.
    ui->replies = {ui::Reply::No};
    w.PSHOK();
    EXPECT_TRUE(testsupport::context().mainWindow().dataSaved());
    EXPECT_TRUE(eintraege(sich).isEmpty());

    // A failing copy: "Problem" names the file, the flag stays, nothing remains.
    files.copyWith = [this](const QString& von, const QString& nach) {
        // Only PRUEFER.DBF reports failure; the other files go through savedCopy. Whatever was
        // copied before the failure must therefore be gone again for the backup folder to be empty
        // below.
        return !von.endsWith(QLatin1String("PRUEFER.DBF")) && savedCopy(von, nach);
    };
    ui->replies = {ui::Reply::Yes};
    w.PSHOK();
    EXPECT_TRUE(ui->shown(QStringLiteral("Problem"), QStringLiteral("PRUEFER.DBF")))
        << ui->log().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(testsupport::context().mainWindow().dataSaved());
    EXPECT_TRUE(eintraege(sich).isEmpty());
    EXPECT_FALSE(w.form().PSHHINWEIS->isEnabled());
    // The window stays usable after a failure: the same instance is started again below, this time
    // with a working copy step.
    EXPECT_TRUE(w.form().PSHOK->isEnabled());

    files.copyWith = savedCopy;
    ui->replies = {ui::Reply::Yes};
    w.PSHOK();
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("übertragen.")));
    EXPECT_FALSE(testsupport::context().mainWindow().dataSaved());
    EXPECT_TRUE(w.form().PSHHINWEIS->isEnabled());
    // ordnerName() is composed anew here and must still give the name the run used, which again
    // relies on the fixed clock.
    const QString ordner = sich + w.ordnerName() + QLatin1Char('/');
    // The note file beside the backups holds the full folder path with its trailing slash and one
    // CRLF, in the local 8-bit encoding.
    EXPECT_EQ(groupstest::readAll(sich + kHinweisDatei),
              (ordner + QStringLiteral("\r\n")).toLocal8Bit());
    EXPECT_TRUE(manifestStimmt(ordner));

    // The successful run cleared the flag. It is raised again so that the last check shows the
    // second mode clearing it too, not a leftover from the first run.
    testsupport::context().mainWindow().noteDataSaved();
    w.form().RB2->click();
    ui->replies = {ui::Reply::Yes};
    w.PSHOK();
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("und 3 Prüflings-Tabelle/n")));
    EXPECT_FALSE(testsupport::context().mainWindow().dataSaved());
}

TEST_F(Windows, RestoreWindowListsPeriodsRestoresAndLowersTheEarliestPeriods)
{
    QString backup;
    // The backup is taken before anything is changed, so it holds both periods, 2023WI and 2024SO.
    ASSERT_TRUE(sichern(SicherungsModus::Komplett, &backup).ok);
    SICHIMPORT_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(true));
    EXPECT_EQ(w.form().TXT104->text(), QStringLiteral("2024SO"));
    EXPECT_FALSE(w.form().PSHOK->isEnabled());
    // SETUP(true) starts with the current period excepted from the restore. This click lifts the
    // exception, so 2024SO is restored as well.
    w.form().CHK1->click();
    EXPECT_EQ(w.form().TXT104->text(), QStringLiteral("Keine"));

    // `sich` contains backups but is not one itself: it has no period folders directly below it,
    // so it is rejected and the start button stays disabled.
    ui->paths = {sich};
    w.PSHPFAD();
    EXPECT_TRUE(ui->shown(QStringLiteral("Kein gültiges Datenverzeichnis")));
    EXPECT_FALSE(w.form().PSHOK->isEnabled());

    ui->paths = {backup};
    // Emptying the box list limits the checks below, above all the one that a text is absent, to
    // what this choice shows.
    ui->boxes.clear();
    w.PSHPFAD();
    // The three fields show the earliest period, the latest period and their number in the chosen
    // backup.
    EXPECT_EQ(w.form().TXT101->text(), QStringLiteral("2023WI"));
    EXPECT_EQ(w.form().TXT102->text(), QStringLiteral("2024SO"));
    EXPECT_EQ(w.form().TXT103->text(), QStringLiteral("2"));
    ASSERT_TRUE(w.form().PSHOK->isEnabled());
    // The note names the button the window really has.
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                          QStringLiteral("Sie können den Vorgang jetzt mit der Schaltfläche "
                                         "\"Ausführen\" ausführen.")))
        << ui->log().join('\n').toStdString();
    EXPECT_FALSE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("OK-Button")));

    // The two settings lie on either side of the backup's earliest period, 2023WI. 2024SO is later
    // and must be lowered to 2023WI; 2018SO is already earlier and must stay.
    testsupport::context().settings().ZeitGP1 = QStringLiteral("2024SO");
    testsupport::context().settings().ZeitGP2 = QStringLiteral("2018SO");
    // This file is created after the backup. It must be missing after the restore, which shows
    // that the data path is replaced and not merely copied over.
    schreibe(dp + QStringLiteral("spaeter.txt"), "x");
    ui->replies = {ui::Reply::Yes};
    w.PSHOK();
    ASSERT_TRUE(ui->shown(QStringLiteral("Zusätzlicher Hinweis")))
        << ui->log().join('\n').toStdString();
    EXPECT_TRUE(
        ui->shown(QStringLiteral("Hinweis"), QStringLiteral("2023WI wurde für Tel1 und 2018SO")));
    EXPECT_EQ(testsupport::context().settings().ZeitGP1, QStringLiteral("2023WI"));
    // The lowered period must be stored as well as held in memory, or the old value would return
    // at the next start.
    EXPECT_EQ(edk::GETREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), {},
                                     QStringLiteral("ZeitGP1"), false),
              QStringLiteral("2023WI"));
    EXPECT_EQ(testsupport::context().settings().ZeitGP2, QStringLiteral("2018SO"));
    EXPECT_FALSE(QFileInfo::exists(dp + QStringLiteral("spaeter.txt")));
    EXPECT_TRUE(gleich(backup + QStringLiteral("2023WI"), dp + QStringLiteral("2023WI")));
    EXPECT_FALSE(w.form().PSHOK->isEnabled());
}

// With the current period excepted and missing from the data path, the restore makes it, so that
// the next start finds a complete period structure.
TEST_F(Windows, ExceptedPeriodMissingFromTheDataPathIsCreated)
{
    QString backup;
    ASSERT_TRUE(sichern(SicherungsModus::Komplett, &backup).ok);
    // The period is removed only after the backup was taken, so the backup still has it while the
    // data path does not. CHK1 is not clicked in this test, so the period stays excepted.
    ASSERT_TRUE(baumEntfernen(dp + QStringLiteral("2024SO")));
    SICHIMPORT_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(true));
    ui->paths = {backup};
    w.PSHPFAD();
    ui->replies = {ui::Reply::Yes};
    w.PSHOK();
    ASSERT_TRUE(ui->shown(QStringLiteral("Zusätzlicher Hinweis")))
        << ui->log().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(dp + QStringLiteral("2024SO/Liesmich.Txt")));
    EXPECT_TRUE(QFileInfo(dp + QStringLiteral("2024SO/Tabellen/1_EnGeb")).isDir());
}

TEST_F(Windows, RestoreWindowRefusals)
{
    QString tab, kpl;
    ASSERT_TRUE(sichern(SicherungsModus::DbfTab, &tab).ok);
    ASSERT_TRUE(sichern(SicherungsModus::Komplett, &kpl).ok);
    // A complete backup without its manifest whose folder name does not say "_kpl".
    const QString umbenannt = sich + QStringLiteral("umbenannt/");
    // Renaming takes "_kpl" out of the folder name and the next step removes the manifest, so
    // neither sign of a complete backup is left although the data is all there.
    ASSERT_TRUE(QDir().rename(kpl, umbenannt));
    QFile::remove(umbenannt + kManifest);
    SICHIMPORT_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    // Snapshot of the data path, compared after each refused start to show that nothing was
    // touched.
    const QString snap = schnappschuss(dp);
    // A folder with period folders that the restore would refuse is refused when it is chosen,
    // with the reason, and cannot be started; a confirmed start is refused all the same.
    const struct {
        QString folder;
        const char* reason;
    } cases[] = {
        {tab, "BERUFE.DBF"},
        {umbenannt, "Der Ordner ist keine vollständige Datensicherung (_kpl)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        ui->boxes.clear();
        ui->paths = {c.folder};
        w.PSHPFAD();
        EXPECT_FALSE(w.form().PSHOK->isEnabled());
        EXPECT_TRUE(ui->shown(QStringLiteral("Keine vollständige Datensicherung"),
                              QString::fromUtf8(c.reason)))
            << ui->log().join('\n').toStdString();
        EXPECT_FALSE(ui->shown(QStringLiteral("Hinweis"))) << ui->log().join('\n').toStdString();
        ui->replies = {ui::Reply::Yes};
        // Calling the slot directly bypasses the disabled button, so the start has to check the
        // folder itself and not rely on the button's state.
        w.PSHOK();
        EXPECT_TRUE(ui->shown(QStringLiteral("Problem"), QString::fromUtf8(c.reason)));
        EXPECT_TRUE(gleich(snap, dp));
    }

    // A data folder with a suffix is not a restore target.
    w.form().TXT100->setText(root.path() + QStringLiteral("/DATEN_2013/"));
    ui->paths = {tab};
    w.PSHPFAD();
    w.PSHOK();
    // None of the reasons in the cases above contains this text, so it can only come from the
    // check of the target folder.
    EXPECT_TRUE(ui->shown(QStringLiteral("Problem"), QStringLiteral("nicht enthalten.Eine")));
}

TEST_F(Windows, MainWindowGetsBackupAndRestoreCommands)
{
    testsupport::ShellContext env(testsupport::context(), root.file(QStringLiteral("shell.ini")));
    env.data = dp;
    env.programDir = root.path() + QLatin1Char('/');
    env.apply();
    edk::shell::STANDARDSHELLWINDOW shell(testsupport::context());
    // The composition returned here is what installAdminCommands needs, so this call has to come
    // first.
    edk::startup::Composition& composition = testsupport::wireProgramCommands(shell);
    edk::startup::installAdminCommands(shell, composition);
    for (int befehl : {28765, 28795, 28796, 28801})
        EXPECT_TRUE(shell.hasHandler(befehl)) << befehl;
    EXPECT_TRUE(shell.hasHandler(28767));
    EXPECT_TRUE(shell.hasHandler(28768));
    // Without the right the backup command refuses and opens nothing.
    testsupport::context().RECHTESTRING = QStringLiteral("NNNN");
    ui->dialogs.clear();
    // The rights were changed after the commands were installed, so this passes only if the right
    // is checked each time the command runs.
    shell.runCommand(28767);
    EXPECT_TRUE(ui->dialogs.empty());
}

// The file and folder dialogs of the backup and of the imports from backup copies start in the
// backup folder of the settings, or in the user's home while that folder is missing; the second
// choice of a window starts where the first did, never in the program's folder.
TEST_F(Windows, BackupFolderDialogsStartInTheBackupFolderOrTheHome)
{
    // This folder is never created, which makes it the missing backup folder of the second round.
    const QString fehlt = root.path() + QStringLiteral("/fehlt/Sicherung/");
    const QString home = QDir::homePath();
    testsupport::ShellContext env(testsupport::context(), root.file(QStringLiteral("shell.ini")));
    env.data = dp;
    env.programDir = root.path() + QStringLiteral("/program/");
    env.apply();
    QDir().mkpath(env.programDir);
    struct Fall {
        const char* what;
        std::function<void()> run;
    };
    // ASSERT_TRUE returns from this lambda only, not from the test. It keeps a missing button from
    // being dereferenced, and the round then goes on.
    const auto knopf = [](QWidget& w, const char* name) {
        auto* b = w.findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_TRUE(b) << name;
        b->click();
    };
    const Fall faelle[] = {
        {"the backup offered at the end",
         [&] {
             edk::shell::STANDARDSHELLWINDOW shell(testsupport::context());
             edk::startup::Composition& composition = testsupport::wireProgramCommands(shell);
             edk::startup::installAdminCommands(shell, composition);
             shell.askClosingQuestions();
             shell.noteDataSaved();
             ui->replies = {ui::Reply::Yes, ui::Reply::No, ui::Reply::No, ui::Reply::No};
             shell.close();
             shell.endWithoutQuestions();
         }},
        {"the backup window's Ziel",
         [&] {
             SICH_WND w(testsupport::context(), groups, nullptr);
             ASSERT_TRUE(w.SETUP());
             // While the backup folder is missing, SETUP already opens a folder dialog. Dropping
             // that entry leaves only the start folder of the button's own dialog to be checked.
             ui->dialogFolders.clear();
             knopf(w, "PSHZIEL");
         }},
        {"the DBF import's file button, twice",
         [&] {
             edk::imports::DBFIN_WND w(testsupport::context(), nullptr, groups);
             ASSERT_TRUE(w.SETUP());
             knopf(w, "PSHDATEI");
             knopf(w, "PSHDATEI");
         }},
        {"the points import's file button",
         [&] {
             edk::imports::PUNKTEIMP_WND w(testsupport::context(), nullptr, groups);
             ASSERT_TRUE(w.SETUP());
             knopf(w, "PSHDATEI");
         }},
    };
    // Four cases with two folders each make eight rounds. Each starts with empty lists of dialog
    // folders and paths, so nothing chosen or recorded in one round carries over.
    for (const Fall& c : faelle)
        for (const QString& ordner : {sich, fehlt}) {
            SCOPED_TRACE(std::string(c.what) + " / " + ordner.toStdString());
            testsupport::context().settings().SichPath = ordner;
            ui->dialogFolders.clear();
            ui->paths.clear();
            c.run();
            // Closing the shell may ask fewer questions than there are answers queued; leftovers
            // must not answer a question of the next round.
            ui->replies.clear();
            const bool da = ordner == sich;
            // The backup window opens its folder choice by itself only while the folder is
            // missing.
            if (!da || QLatin1String(c.what) != QLatin1String("the backup offered at the end")) {
                // Without this check, a case that opened no dialog would pass unnoticed, since the
                // loop below would have nothing to compare. The closing case with an existing
                // folder is exempt because it may open none.
                ASSERT_FALSE(ui->dialogFolders.empty());
            }
            for (const QString& start : ui->dialogFolders) {
                EXPECT_EQ(start.toStdString(), (da ? sich : home).toStdString());
                EXPECT_FALSE(start.startsWith(env.programDir));
            }
        }
}

} // namespace
