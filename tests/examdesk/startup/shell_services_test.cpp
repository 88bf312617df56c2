// Services of the main window: handing files and links to the desktop (with the link question),
// the German start errors, the child list and SENDTOCHILDREN, the start of certdesk, the about
// box's greyed command, the table-open dialog, the window-position guard and the background.
#include "examdesk/support/shell_fixture.h"

#include "examdesk/shell/Gradientfill.h"
#include "examdesk/support/program_commands.h"
#include "support/fake_xdg_open.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QTest>

using namespace edk::shell;
using shelltest::ShellTest;
using shelltest::writeFile;

namespace
{
// The tests tell the boxes apart by caption: this one belongs to the question before a link,
// kErrorCaption to a failed start, and "Hinweis" to the notice about a document that exists but
// was not opened.
const QString kLinkCaption = QStringLiteral("Wichtiger Hinweis");
const QString kErrorCaption = QStringLiteral("Fehler bei Ausführung einer Datei");

// Creates a small script and adds the owner's execute bit to the permissions it already has, so
// that the path counts as a program. It returns the path, which lets callers create and name the
// file in one expression.
QString makeProgram(const QString& path)
{
    writeFile(path, "#!/bin/sh\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}
} // namespace

TEST_F(ShellTest, WebLinksAreRecognisedInAnyCaseAndAlwaysAsked)
{
    struct Case {
        QString file;
        ui::Reply reply;
        int result;
        QString opened; // URL handed to the desktop, empty when none
    };
    const QString localWithWww =
        dir(QStringLiteral("DATEN")) + QStringLiteral("www.docs/Liesmich.Txt");
    writeFile(localWithWww);
    const Case cases[] = {
        {QStringLiteral("https://example.org/index.htm"),
         ui::Reply::No,
         start_result::kDeclined,
         {}},
        {QStringLiteral("HTTPS://EXAMPLE.ORG/INDEX.HTM"), ui::Reply::Yes, start_result::kStarted,
         QStringLiteral("https://example.org/INDEX.HTM")},
        {QStringLiteral("WWW.Example.org"), ui::Reply::Yes, start_result::kStarted,
         QStringLiteral("http://www.example.org")},
        {localWithWww, ui::Reply::Yes, start_result::kStarted,
         QUrl::fromLocalFile(localWithWww).toString()},
        // A link-looking text with a foreign scheme is asked about and then refused.
        {QStringLiteral("javascript:alert('http')"),
         ui::Reply::Yes,
         start_result::kNoAssociation,
         {}},
    };
    makeShell();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // One shell, one box list and one opener serve all cases, so the records are emptied
        // before each.
        ui->boxes.clear();
        opener.urls.clear();
        ui->replies = {c.reply};
        EXPECT_EQ(shell->CALLEXPLORER(shell.get(), c.file), c.result);
        // Fatal because the next lines read the first box; the exact number is compared at the end
        // of the round.
        ASSERT_GE(ui->boxes.size(), 1u);
        EXPECT_EQ(ui->boxes[0].caption, kLinkCaption);
        // The question repeats the text as the caller gave it, before QUrl normalises it, so the
        // upper-case address appears in upper case.
        EXPECT_EQ(
            ui->boxes[0].text,
            QStringLiteral("Sie rufen einen LINK zu einer Internetseite auf.\r\n") + c.file +
                QStringLiteral("\r\nEine Haftung für möglicherweise fehlerhaften Inhalt oder "
                               "Schadsoftware auf dieser Seite wird nicht übernommen !\r\n\r\n"
                               "Möchten Sie den LINK ausführen ?"));
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(opener.urls.isEmpty());
        } else {
            ASSERT_EQ(opener.urls.size(), 1);
            EXPECT_EQ(opener.urls[0].toString(), c.opened);
        }
        // A declined link shows nothing further; a refused one reports the error.
        EXPECT_EQ(ui->boxes.size(), c.result == start_result::kNoAssociation ? 2u : 1u);
    }
    // The list of starts is not cleared inside the loop, so this covers all cases at once: links
    // go to the desktop and do not start a program directly.
    EXPECT_TRUE(opener.starts.isEmpty());
}

TEST_F(ShellTest, FilesGoToTheConfiguredProgramsWithTheirPathAsOneArgument)
{
    const QString textProg = makeProgram(dir(QStringLiteral("program")) + QStringLiteral("editor"));
    // The name holds spaces and characters that a command shell would interpret. It must arrive as
    // one unchanged argument, which it would not if the call were put together as a command line.
    const QString protocol = env->temp + QStringLiteral("Prot; rm -rf $HOME & x.txt");
    // The upper-case ending checks that the choice of the table program ignores case.
    const QString csv = env->temp + QStringLiteral("Ergebnis 1.CSV");
    writeFile(protocol);
    writeFile(csv);

    struct Case {
        QString textProg;
        QString tableProg;
        QString file;
        QString verb;
        QString startedProgram; // empty: handed to the desktop as a local file
    };
    // The ending picks the setting: text files use the text program, CSV files the table program.
    // If that setting is empty the desktop gets the file, even when the other program is set, as
    // the fourth row shows. The verb "print" changes nothing for a configured program.
    const Case cases[] = {
        {textProg, {}, protocol, {}, textProg},
        {textProg, {}, protocol, QStringLiteral("print"), textProg},
        {{}, {}, protocol, {}, {}},
        {textProg, {}, csv, {}, {}},
        {{}, textProg, csv, {}, textProg},
    };
    makeShell();
    for (const Case& c : cases) {
        SCOPED_TRACE((c.file + QLatin1Char(' ') + c.textProg + QLatin1Char(' ') + c.tableProg)
                         .toStdString());
        env->textProg = c.textProg;
        env->tableProg = c.tableProg;
        // The two fields take effect through this call, so it has to come after they are set and
        // before the file is opened.
        env->apply();
        opener.urls.clear();
        opener.starts.clear();
        ui->boxes.clear();
        // The extra argument must not turn up anywhere: the start below is expected with the file
        // as its sole argument.
        EXPECT_EQ(shell->CALLEXPLORER(shell.get(), c.file, {}, c.verb, {QStringLiteral("ignored")}),
                  start_result::kStarted);
        EXPECT_TRUE(ui->boxes.empty());
        if (c.startedProgram.isEmpty()) {
            ASSERT_EQ(opener.urls.size(), 1);
            // Comparing with fromLocalFile demands that the spaces, the semicolon and the other
            // special characters of the name were encoded and not read as parts of a URL.
            EXPECT_EQ(opener.urls[0], QUrl::fromLocalFile(c.file));
            EXPECT_TRUE(opener.starts.isEmpty());
        } else {
            ASSERT_EQ(opener.starts.size(), 1);
            EXPECT_EQ(opener.starts[0].program, c.startedProgram);
            EXPECT_EQ(opener.starts[0].args, QStringList{c.file});
            EXPECT_TRUE(opener.urls.isEmpty());
        }
    }
}

// The real opener: when the desktop has no program for the start guide, the box names its full
// path (the desktop's opener ends with status 3).
TEST_F(ShellTest, AHandOverWithoutProgramIsReportedWithTheFullPath)
{
    // Stands before the shell is built and used, so that the hand-over meets the fake and not the
    // opener of the desktop that runs the test.
    testsupport::FakeXdgOpen xdgOpen(root);
    xdgOpen.exitWith(QStringLiteral("3"));
    // Built by hand and without the fixture's recording opener, so the shell uses its real one.
    auto own = std::make_unique<edk::shell::STANDARDSHELLWINDOW>(testsupport::context());
    testsupport::wireProgramCommands(*own);
    const QString guide = env->programDir + QStringLiteral("StarthilfeTorvex.PDF");
    writeFile(guide);
    own->runCommand(28806);
    // The guide did reach the desktop's opener once; the box below reports how that ended and not
    // a refusal beforehand.
    EXPECT_EQ(xdgOpen.opened(), QStringList{guide});
    // The box is there as soon as runCommand returns: a failure that comes quickly is reported
    // within the call.
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Hinweis"));
    EXPECT_TRUE(ui->boxes[0].text.contains(guide));
}

// A text list that the desktop types as plain text and hands to a terminal editor: on a desktop
// without a terminal window the opener fails, slowly enough to be taken as started; the box
// with the list's full path comes when it ends.
TEST_F(ShellTest, AHandOverThatFailsAfterTheWaitIsReportedWithTheFullPath)
{
    testsupport::FakeXdgOpen xdgOpen(root);
    // The fake does not end by itself here; the test lets it go with release, which makes the late
    // failure repeatable without depending on timing.
    xdgOpen.exitWith(QStringLiteral("wait 4"));
    auto own = std::make_unique<edk::shell::STANDARDSHELLWINDOW>(testsupport::context());
    const QString list = env->data + QStringLiteral("ListeGruppen_2026WI.CSV");
    writeFile(list);
    // The call has to return while the opener is still running, so it can only report a start and
    // show no box yet.
    EXPECT_EQ(own->CALLEXPLORER(own.get(), list), start_result::kStarted);
    EXPECT_TRUE(ui->boxes.empty());
    xdgOpen.release();
    // The late result arrives through the event loop, which qWaitFor keeps running until the box
    // appears. If it does not come in time, the wait returns false and the test stops before the
    // box is read.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !ui->boxes.empty(); }));
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Hinweis"));
    EXPECT_TRUE(ui->boxes[0].text.contains(list)) << ui->boxes[0].text.toStdString();
}

TEST_F(ShellTest, FailedStartsAreReportedInGerman)
{
    makeShell();
    EXPECT_EQ(shell->CALLEXPLORER(shell.get(), env->data + QStringLiteral("fehlt.pdf")),
              start_result::kFileNotFound);
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, kErrorCaption);
    // The box shows the full path as it was passed in, followed by the reason.
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("Dateiname: \r\n") + env->data +
                                     QStringLiteral("fehlt.pdf\r\nDatei wurde nicht gefunden."));

    // From here on the opener reports failure. The file written next exists, so the result must
    // differ from the one for a missing file.
    opener.succeed = false;
    writeFile(env->data + QStringLiteral("doc.pdf"));
    EXPECT_EQ(shell->CALLEXPLORER(shell.get(), env->data + QStringLiteral("doc.pdf")),
              start_result::kNoAssociation);

    struct Case {
        int result;
        QString text;
    };
    // Results of 32 and below are failures and have a text, those above mean success. So 33 gives
    // neither text nor box, while 4, which has no wording of its own, gets the general sentence
    // with its number in it.
    const Case cases[] = {
        {0,
         QStringLiteral(
             "Zuwenig Speicher, ausführbare Datei war zerstört, Relokationswerte waren ungültig.")},
        {4, QStringLiteral("Ein unbekannter Fehler ist aufgetreten. (Fehlercode:4)")},
        {31, QStringLiteral("Keine Anwendung bezüglich der gegebenen Dateinamen-Erweiterung.")},
        {33, QString()},
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        // The function returns the text and also shows it, so both are checked. It needs no shell,
        // just the context whose boxes it uses.
        EXPECT_EQ(SHELLEXECUTEERRMESSAGE(testsupport::context(), nullptr, c.result,
                                         QStringLiteral("a.exe")),
                  c.text);
        EXPECT_EQ(ui->boxes.size(), c.text.isEmpty() ? 0u : 1u) << c.result;
    }
}

// A written document that no program opens is not lost: the box is a notice ("Hinweis") that
// names the file with its full path, however the caller named it, and, where a configured text
// or table program failed, that program and why. Anything that is no document (a missing file,
// a folder, a program started with a verb) stays a failure box.
TEST_F(ShellTest, AWrittenDocumentThatNoProgramOpensIsANoticeWithItsPath)
{
    // The file exists and may be executed; what makes it fail is the opener, which is told below
    // to refuse each start.
    const QString notStarting =
        makeProgram(dir(QStringLiteral("program")) + QStringLiteral("tabelle"));
    const QString protocol = env->temp + QStringLiteral("Prot_CSV_IMP_20260101_101010_T1.txt");
    const QString table = env->data + QStringLiteral("2026SO/Ergebnis.csv");
    writeFile(protocol);
    writeFile(table);
    const QString full = QDir::cleanPath(table);
    // Leaves the data folder and enters it again by name. With the data folder as the current one
    // it leads to the same file as the relative name, and the notice must show the same cleaned
    // path for both.
    const QString upAndBack =
        QStringLiteral("../") + QDir(env->data).dirName() + QStringLiteral("/2026SO/Ergebnis.csv");
    const QString relative = QStringLiteral("2026SO/Ergebnis.csv");
    const QString missing = env->data + QStringLiteral("fehlt.csv");

    struct Case {
        QString file;
        QString textProg, tableProg;
        QString verb;
        QString caption;
        QStringList says; // parts of the box text
    };
    // The line before the path is shared by the notices. Joined with the full path it also proves
    // that the path follows directly and in its cleaned form.
    const QString wo = QStringLiteral("Die Datei ist gespeichert unter:\r\n");
    // The caption tells the two kinds of outcome apart. An existing document gives the notice,
    // whether the configured program failed or none was set. A missing file, a folder and a
    // program started with a verb give the failure box. A program name that cannot be found, such
    // as "kein-solches-programm", adds that reason to the notice.
    const Case cases[] = {
        // No program for the type: where the file lies, and that no program is set up for it.
        {protocol,
         {},
         {},
         {},
         "Hinweis",
         {wo + QDir::cleanPath(protocol), "Für Dateien mit der Endung >.txt< ist kein Programm "
                                          "zum Öffnen eingerichtet."}},
        {relative, {}, {}, {}, "Hinweis", {wo + full, ">.csv<"}},
        {upAndBack, {}, {}, {}, "Hinweis", {wo + full}},
        // The configured table or text program does not start: it is named, and the table.
        {table,
         {},
         notStarting,
         {},
         "Hinweis",
         {"Das eingestellte Programm >" + notStarting + "< konnte nicht gestartet werden",
          wo + full}},
        {table,
         {},
         QStringLiteral("kein-solches-programm"),
         {},
         "Hinweis",
         {"Das eingestellte Programm >kein-solches-programm< konnte nicht gestartet werden: "
          "Datei wurde nicht gefunden.",
          wo + full}},
        {protocol,
         notStarting,
         {},
         {},
         "Hinweis",
         {"Das eingestellte Programm >" + notStarting + "<", wo + QDir::cleanPath(protocol)}},
        // No document: the failure box as before.
        {missing, {}, {}, {}, kErrorCaption, {missing, "Datei wurde nicht gefunden."}},
        {env->data, {}, {}, {}, kErrorCaption, {"Keine Anwendung"}},
        {notStarting, {}, {}, QStringLiteral("open"), kErrorCaption, {notStarting}},
    };
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const QString oldCurrent = QDir::currentPath();
    // The relative names in the table are resolved against this folder; without it they would
    // count as missing files and give the failure box.
    ASSERT_TRUE(QDir::setCurrent(env->data));
    makeShell();
    // Neither a configured program nor the desktop can succeed in this test, so each case has to
    // end in a box.
    opener.succeed = false;
    for (const Case& c : cases) {
        SCOPED_TRACE((c.file + " " + c.textProg + " " + c.tableProg).toStdString());
        env->textProg = c.textProg;
        env->tableProg = c.tableProg;
        env->apply();
        ui->boxes.clear();
        // Accepts any failure value, because the cases fail for different reasons; the box is what
        // tells them apart.
        EXPECT_LE(shell->CALLEXPLORER(shell.get(), c.file, {}, c.verb), 32);
        // One hand-over gives one box, also where a configured program failed: its failure and the
        // place of the file are told together.
        ASSERT_EQ(ui->boxes.size(), 1u);
        EXPECT_EQ(ui->boxes[0].caption, c.caption);
        // The notice and the failure box have the same kind, so the caption and the text carry the
        // difference.
        EXPECT_EQ(ui->boxes[0].kind, ui::Kind::Information);
        for (const QString& part : c.says)
            EXPECT_TRUE(ui->boxes[0].text.contains(part)) << ui->boxes[0].text.toStdString();
    }
    EXPECT_TRUE(QDir::setCurrent(oldCurrent));
}

TEST_F(ShellTest, EmptyWebAddressSettingOpensIndexWithoutTheLinkQuestion)
{
    makeShell();
    // The address setting is still empty, so the name that is left does not look like a link: the
    // failure box comes at once and no question is asked.
    shell->runCommand(28813);
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, kErrorCaption);

    ui->boxes.clear();
    // The command appends "index.htm" to this value, so the setting has to end with a slash to
    // give a usable address.
    env->writeSetting(QStringLiteral("URLKarno"), QStringLiteral("https://example.org/"));
    // With the setting filled the link question appears and needs an answer; No ends the command
    // after that one box.
    ui->replies = {ui::Reply::No};
    shell->runCommand(28813);
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, kLinkCaption);
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("https://example.org/index.htm")));
}

namespace
{
// A capture-like window: minimises on ICONIZECHILD and comes back on RESIZECHILD.
class CaptureLike : public QWidget
{
    Q_OBJECT
  public:
    QStringList calls;
    // Invokable methods and slots can both be found by name in the meta-object. The class uses one
    // of each, so sending must work for either kind.
    Q_INVOKABLE void ICONIZECHILD() { calls << QStringLiteral("ICONIZECHILD"); }
  public slots:
    void RESIZECHILD() { calls << QStringLiteral("RESIZECHILD"); }
};

// A database-like window: leaves the list and closes on ICONIZECHILD.
class DatabaseLike : public QWidget
{
    Q_OBJECT
  public:
    // Set by the test before anything is sent; ICONIZECHILD uses it without a check.
    STANDARDSHELLWINDOW* shell = nullptr;
    int iconized = 0;
    Q_INVOKABLE void ICONIZECHILD()
    {
        ++iconized;
        // The window leaves the list while SENDTOCHILDREN is still going through it, so the sender
        // has to cope with a list that shrinks during its loop.
        shell->UNREGISTERCHILD(this);
        // Deletion has to wait, because the call is still running inside this object and the
        // sender may still hold its pointer.
        deleteLater();
    }
};
} // namespace

TEST_F(ShellTest, ChildListRegistersOnceAndSendsMethodsToThoseThatHaveThem)
{
    makeShell();
    auto* db = new DatabaseLike;
    db->shell = shell.get();
    db->setObjectName(QStringLiteral("SUCH_WND"));
    auto* capture = new CaptureLike;
    capture->setObjectName(QStringLiteral("ERFGP1_WND"));
    auto* plain = new QWidget;

    // The name is asked for in mixed case while the window is called "SUCH_WND". It is false
    // before the registration and true afterwards, so the comparison ignores case.
    EXPECT_FALSE(shell->GETCHILD(QStringLiteral("Such_wnd")));
    shell->REGISTERCHILD(db).REGISTERCHILD(db).REGISTERCHILD(capture).REGISTERCHILD(plain);
    // Four calls gave three entries: registering db a second time adds nothing.
    EXPECT_EQ(shell->childWindows().size(), 3);
    EXPECT_TRUE(shell->GETCHILD(QStringLiteral("Such_wnd")));

    // A method that no window has is passed over without an error.
    shell->SENDTOCHILDREN(QStringLiteral("NOSUCHMETHOD"));
    shell->SENDTOCHILDREN(QStringLiteral("ICONIZECHILD"));
    EXPECT_EQ(db->iconized, 1);
    // The capture window stands behind db in the list and must still get its call, although db
    // removed itself a moment before.
    EXPECT_EQ(capture->calls, QStringList{QStringLiteral("ICONIZECHILD")});
    EXPECT_FALSE(shell->GETCHILD(QStringLiteral("SUCH_WND")));
    // The windows left are capture and plain; plain has no such method and is skipped.
    shell->SENDTOCHILDREN(QStringLiteral("RESIZECHILD"));
    EXPECT_EQ(capture->calls,
              (QStringList{QStringLiteral("ICONIZECHILD"), QStringLiteral("RESIZECHILD")}));

    // Removing a window that is no longer in the list does no harm, so the second call in the
    // chain changes nothing.
    shell->UNREGISTERCHILD(capture).UNREGISTERCHILD(capture);
    EXPECT_EQ(shell->childWindows(), QList<QWidget*>{plain});
    // A window that is gone drops out of the list by itself.
    delete plain;
    EXPECT_TRUE(shell->childWindows().isEmpty());
    // Taken out of the list above and without a parent, so the test has to delete it itself.
    delete capture;
    // No event loop runs here, so the deletion that the database window asked for with deleteLater
    // has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ShellTest, WindowsReachTheMainWindowThroughTheRunContext)
{
    // Without a main window there is none to own, list, print or run anything.
    EXPECT_EQ(testsupport::context().mainWindow().window(), nullptr);
    EXPECT_FALSE(testsupport::context().mainWindow().hasCommand(32031));

    makeShell();
    edk::MainWindowServices& main = testsupport::context().mainWindow();
    // Creating the shell is enough to make it the main window of its context; the test does not
    // register it.
    EXPECT_EQ(main.window(), shell.get());

    QWidget child;
    child.setObjectName(QStringLiteral("SUCH_WND"));
    main.registerChild(&child);
    // The call on the services and the list of the shell show the same state, so windows need no
    // pointer to the shell to be listed.
    EXPECT_EQ(shell->childWindows(), QList<QWidget*>{&child});
    EXPECT_TRUE(main.hasChild(QStringLiteral("Such_wnd")));
    // The child is a local object and goes out of scope at the end of the test, so it is taken out
    // of the list first.
    main.unregisterChild(&child);
    EXPECT_FALSE(main.hasChild(QStringLiteral("Such_wnd")));

    const QString protocol = dir(QStringLiteral("temp")) + QStringLiteral("Protokoll.txt");
    writeFile(protocol);
    main.openThroughMainWindow(&child, protocol);
    ASSERT_EQ(opener.urls.size(), 1);
    // Takes the same way as a direct call on the shell: with no text program configured the file
    // goes to the desktop as a local URL.
    EXPECT_EQ(opener.urls[0], QUrl::fromLocalFile(protocol));

    main.setTitle(QStringLiteral("Neuer Titel"));
    EXPECT_EQ(shell->windowTitle(), QStringLiteral("Neuer Titel"));

    int runs = 0;
    // 4711 is not a number of the menu. Whether a command exists is decided by its handler, which
    // is why the answer changes after setHandler.
    EXPECT_FALSE(main.hasCommand(4711));
    shell->setHandler(4711, [&runs] { ++runs; });
    EXPECT_TRUE(main.hasCommand(4711));
    main.runCommand(4711, &child);
    EXPECT_EQ(runs, 1);

    QStringList prints;
    // The factory takes the place of the print window and writes down what it was handed; the flag
    // true becomes 1 in the text "7 2024SO 1".
    shell->setPrintWindowFactory([&prints](QWidget*, int record, const QString& period, bool t2) {
        prints << QStringLiteral("%1 %2 %3").arg(record).arg(period).arg(t2);
    });
    main.printResultList(7, QStringLiteral("2024SO"), true);
    EXPECT_EQ(prints, QStringList{QStringLiteral("7 2024SO 1")});

    EXPECT_TRUE(main.startProgram(QStringLiteral("/bin/prog"), {}, QStringLiteral("/ordner")));
    ASSERT_EQ(opener.starts.size(), 1);
    // The last argument is the working folder, which has to reach the opener unchanged.
    EXPECT_EQ(opener.starts[0].folder, QStringLiteral("/ordner"));

    main.endProgram();
    // Ending the program through the services sets the flag that keeps the closing questions away.
    EXPECT_TRUE(shell->endsWithoutQuestions());
}

TEST_F(ShellTest, PrintProgramStartEndsExamdeskOnlyWhenItStarted)
{
    makeShell();
    // Shown so that the visibility checks mean something: the window must stay after a failed
    // start and go after a successful one.
    shell->show();
    // Without the print program nothing starts; the box names the file looked for.
    shell->runCommand(28786);
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_TRUE(ui->shown(QStringLiteral("Druckausgabe"),
                          QStringLiteral("Das Druckausgabe-Programm wurde nicht gefunden")));
    EXPECT_TRUE(ui->boxes[0].text.contains(env->programDir + QStringLiteral("certdesk")));
    EXPECT_TRUE(opener.starts.isEmpty());
    ui->boxes.clear();

    // Now the file is found, and the second attempt gets as far as the opener, which refuses.
    makeProgram(env->programDir + QStringLiteral("certdesk"));
    opener.succeed = false;
    shell->runCommand(28786);
    // A failed start gives two boxes here, and the one about the print program comes second.
    ASSERT_EQ(ui->boxes.size(), 2u);
    EXPECT_EQ(ui->boxes[1].caption, QStringLiteral("Druckausgabe"));
    EXPECT_EQ(ui->boxes[1].text,
              QStringLiteral("Das Druckausgabe-Programm konnte nicht gestartet werden !"));
    EXPECT_TRUE(shell->isVisible());
    // The flag must not be set before the start has succeeded; otherwise the user could later
    // close the window without being asked.
    EXPECT_FALSE(shell->endsWithoutQuestions());

    ui->boxes.clear();
    // Emptied so that the count below belongs to the third attempt alone.
    opener.starts.clear();
    opener.succeed = true;
    shell->runCommand(28786);
    ASSERT_EQ(opener.starts.size(), 1);
    EXPECT_EQ(opener.starts[0].program, env->programDir + QStringLiteral("certdesk"));
    EXPECT_TRUE(opener.starts[0].args.isEmpty());
    // The print program runs in the program folder and not in whatever folder happens to be
    // current.
    EXPECT_EQ(opener.starts[0].folder, env->programDir);
    EXPECT_TRUE(shell->endsWithoutQuestions());
    EXPECT_FALSE(shell->isVisible());
    ASSERT_EQ(ui->boxes.size(), 1u); // the notice only: no closing questions
    EXPECT_EQ(
        ui->boxes[0].text,
        QStringLiteral("Das Torvex-Erfassungs-Programm wird für die Druckausgabe jetzt automatisch "
                       "beendet.\r\nStarten Sie es nach dem Drucken erneut."));
    // Leaving out the questions does not leave out the saving: the session value is written on
    // this way of closing too.
    EXPECT_FALSE(setting(QStringLiteral("LastSession")).isEmpty());
}

TEST_F(ShellTest, AboutBoxGreysItsCommandWhileOpen)
{
    makeShell();
    // A QPointer turns null when its object is deleted, so it can show later that the box is
    // really gone.
    QPointer<QWidget> box;
    shell->setAboutBoxFactory([&box](QWidget* owner) {
        // The factory sets no attribute for deletion on close. That the box vanishes after closing
        // must therefore be arranged by the shell.
        box = new QWidget(owner, Qt::Dialog);
        return box.data();
    });
    EXPECT_TRUE(shell->menu().action(32031)->isEnabled());
    // Starts the command through its action, as a click in the menu would.
    shell->menu().action(32031)->trigger();
    ASSERT_TRUE(box);
    EXPECT_FALSE(shell->menu().action(32031)->isEnabled());
    box->close();
    // Closing merely schedules the deletion. Without an event loop it has to be carried out here
    // before the pointer and the menu state can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(box);
    EXPECT_TRUE(shell->menu().action(32031)->isEnabled());
}

TEST_F(ShellTest, TableOpenDialogRefusesOtherFilesAndRemembersItsFolder)
{
    QStringList opened;
    std::vector<bool> readOnly;
    makeShell();
    // The factory stands in for the table window and records the calls, so the test sees which
    // files got through and with which read-only flag.
    shell->setTableWindowFactory([&](QWidget*, const QString& file, bool ro) {
        opened << file;
        readOnly.push_back(ro);
    });
    EXPECT_EQ(shell->tableOpenFolder(), env->data);

    // An empty path is how the dialog reports that the user cancelled; the remembered folder must
    // not change then.
    ui->paths = {QString()}; // cancelled
    shell->FILEOPEN();
    EXPECT_EQ(shell->tableOpenFolder(), env->data);

    const QString other = dir(QStringLiteral("temp")) + QStringLiteral("alt.dbf");
    ui->paths = {other};
    ui->readOnlyAnswers = {true}; // the dialog's read-only check box is passed on
    shell->FILEOPEN();
    EXPECT_EQ(opened, QStringList{other});
    EXPECT_EQ(readOnly, std::vector<bool>{true});
    // The folder of the chosen file becomes the new starting folder, while the cancelled dialog
    // above left it at the data folder.
    EXPECT_EQ(shell->tableOpenFolder(), env->temp);

    // "DBF" checks that the letters alone are not enough: it has no dot and so no file ending.
    for (const QString& bad : {QStringLiteral("DBF"), QStringLiteral("notes.txt")}) {
        ui->boxes.clear();
        shell->DOOPENFILE(bad, false);
        ASSERT_EQ(ui->boxes.size(), 1u);
        EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Datei Öffnungs-Fehler"));
        EXPECT_EQ(ui->boxes[0].text, bad + QStringLiteral(" ist keine DBF-Datei"));
    }
    // Still the one file from the dialog, so the two refused names did not reach the factory.
    EXPECT_EQ(opened.size(), 1);
}

TEST(ShellWindowPosition, WindowsArePulledBackOntoTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    struct Case {
        QRect frame;
        // Empty means that the window may stay where it is, which is not the same as a move to its
        // own position.
        std::optional<QPoint> expected;
    };
    // The right edge: 1500 + 820 = 2320 goes past 1920, so x becomes 1920 - 820 = 1100. The
    // bottom: 250 of the 500 may hang out, so y may be at most 1080 - 250 = 830; 830 itself stays
    // and 900 is pulled back to it. For the wide window x = 1920 - 2000 = -80, which leaves its
    // left edge outside.
    const Case cases[] = {
        {QRect(100, 100, 820, 500), std::nullopt},
        {QRect(-50, 100, 820, 500), QPoint(0, 100)},
        {QRect(100, -10, 820, 500), QPoint(100, 0)},
        {QRect(1500, 100, 820, 500), QPoint(1100, 100)},
        // May hang out below by half its height, not more.
        {QRect(100, 830, 820, 500), std::nullopt},
        {QRect(100, 900, 820, 500), QPoint(100, 830)},
        // Wider than the screen: the right edge wins over the left edge.
        {QRect(-10, 0, 2000, 500), QPoint(-80, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::PrintToString(std::make_tuple(c.frame.x(), c.frame.y(), c.frame.width())));
        EXPECT_EQ(correctedWindowPos(c.frame, screen), c.expected);
    }
    // A second monitor left of the primary one: the virtual screen starts at x = -1280, and a
    // window on that monitor stays where it is.
    const QRect twoMonitors(-1280, 0, 1280 + 1920, 1080);
    EXPECT_EQ(correctedWindowPos(QRect(-1000, 100, 820, 500), twoMonitors), std::nullopt);
    EXPECT_EQ(correctedWindowPos(QRect(-1400, 100, 820, 500), twoMonitors), QPoint(-1280, 100));
    // The same for the top: with a screen that starts at y = -300, a window at -200 is inside and
    // stays.
    EXPECT_EQ(correctedWindowPos(QRect(100, -200, 820, 500), QRect(0, -300, 1920, 1380)),
              std::nullopt);
}

TEST(ShellBackground, GradientRunsFromYellowThroughRedBackToYellow)
{
    // Rows count from 1 to the height. A single row is also the last one and takes the colour of
    // the end, with green at 255.
    EXPECT_EQ(gradientRowColor(1, 1), QColor(254, 255, 0));
    // Over 1020 rows red stays at 254 while green falls from 254 in the first row to 0 in row 510
    // and climbs back to 255 in the last, about one step for every two rows.
    EXPECT_EQ(gradientRowColor(1, 1020), QColor(254, 254, 0));
    EXPECT_EQ(gradientRowColor(510, 1020), QColor(254, 0, 0));
    EXPECT_EQ(gradientRowColor(1020, 1020), QColor(254, 255, 0));

    // Painted: the top row is yellow, the middle red; the text draws white over it.
    ShellClientArea area;
    area.resize(400, 300);
    area.setGradient(QString());
    // Grabbing renders the viewport into an image without showing the widget.
    const QImage plain = area.viewport()->grab().toImage();
    // The viewport's height decides which shade a row gets, so red is compared exactly and green
    // by limits: nearly full at the top, nearly none in the middle.
    EXPECT_EQ(plain.pixelColor(5, 0).red(), 254);
    EXPECT_GT(plain.pixelColor(5, 0).green(), 240);
    EXPECT_LT(plain.pixelColor(5, area.viewport()->height() / 2).green(), 10);
    area.setGradient(QStringLiteral("Text"));
    const QImage withText = area.viewport()->grab().toImage();
    // Same size and same gradient, so the text is what makes the two images differ.
    EXPECT_NE(plain, withText);
}

#include "shell_services_test.moc"
#include "support/run_context.h"
