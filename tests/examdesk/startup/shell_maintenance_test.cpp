// Housekeeping commands: the temp-path clean-up erases exactly the protocol and result files the
// program writes, the task-table clean-up keeps the empty masters, and the restore ways ask first.
#include "examdesk/support/shell_fixture.h"
#include "support/return_answers.h"
#include "support/run_context.h"

#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "platform/xbase/table.h"

#include <set>
#include <unistd.h>

using namespace edk::shell;
using shelltest::ShellTest;
using shelltest::writeFile;

namespace
{
// The names come back as a set without their folder, so two folder states can be compared whatever
// order the directory lists its files in. Subfolders are left out.
std::set<QString> filesIn(const QString& path)
{
    const QStringList list = QDir(path).entryList(QDir::Files);
    return {list.begin(), list.end()};
}

// Appends an empty record to a table of the data path.
void satzAnhaengen(const QString& data, const char* table)
{
    // The path is built by plain joining, so data has to end with a separator. A failing ASSERT
    // leaves only this helper, not the test that called it; the test goes on and fails later on
    // its record counts.
    xbase::Table t;
    xbase::Error err;
    ASSERT_TRUE(t.open((data + QString::fromLatin1(table) + ".DBF").toStdString(),
                       xbase::ShareMode::Exclusive, false, err))
        << err.message;
    ASSERT_TRUE(t.appendBlank(err)) << err.message;
    // The table was opened exclusively, so it has to be closed before the program or a counting
    // helper opens it again.
    EXPECT_TRUE(t.close());
}
} // namespace

TEST(ShellMaintenance, ProtocolNamesFollowTheProgramsNamingRule)
{
    struct Case {
        const char* name;
        bool protocol;
    };
    // The rejected names sit close to accepted ones. A part suffix may be _T1 or _T2 but not _T3,
    // the date needs eight digits ("2024031" has seven), something must stand between "Prot_" and
    // the date, and nothing may follow the ending or precede the prefix. Two accepted names carry
    // no date at all: Prot_Ausl_IMP.txt and ProtRechercheListe_Torvex.TXT.
    const Case cases[] = {
        {"Prot_CSV_IMP_20240315_101530.TXT", true},
        {"prot_plaus_20240315_101530.txt", true},
        {"Prot_Neuberechnung_20240315_10_15_30.txt", true},
        {"Prot_Ausl_IMP.txt", true},
        {"Prot_CSV_IMP_20240315_101530_T1.txt", true},
        {"Prot_CSV_IMP_20240315_101530_T2.TXT", true},
        {"ProtRechercheListe_Torvex.TXT", true},
        {"Prot_CSV_IMP_20240315_101530_T3.txt", false},
        {"Prot_CSV_IMP_20240315_101530_T1.txt.bak", false},
        {"Prot_CSV_IMP_2024031_101530.TXT", false},
        {"Prot_20240315_101530.TXT", false},
        {"Protokoll.TXT", false},
        {"Prot_CSV_IMP_20240315_101530.TXT.bak", false},
        {"Prot_x_Torvex.Txt", false},
        {"Notizen_Prot_A_20240315_101530.TXT", false},
    };
    // The name is added to the failure message, because the loop would otherwise not tell which
    // entry broke the rule.
    for (const Case& c : cases)
        EXPECT_EQ(isProtocolFileName(QString::fromLatin1(c.name)), c.protocol) << c.name;
}

TEST_F(ShellTest, TempCleanUpAsksPerKindAndErasesOnlyTheProgramsFiles)
{
    // One run of the clean-up: the files laid into the temp path, the scripted replies in the
    // order the questions come, the captions expected in that same order, and the files that must
    // remain afterwards.
    struct Case {
        const char* name;
        QStringList files;
        std::vector<ui::Reply> replies;
        QStringList captions;
        std::set<QString> left;
    };
    const QString protCaption = QStringLiteral("Temporäre Protokoll-TXT-Dateien löschen");
    const QString csvCaption = QStringLiteral("Temporäre Ergebnis-CSV-Dateien löschen");
    // Nine files, of which five match the program's names: three protocols as TXT and two result
    // files as CSV. The other four only resemble them or are foreign, and they are exactly what
    // "both Yes" expects to find afterwards.
    const QStringList mixed = {"Prot_CSV_IMP_20240315_101530_T2.txt",
                               "Prot_Plaus_20240101_080000.txt",
                               "ProtRechercheListe_Torvex.TXT",
                               "Protokoll_eigene_Notiz.TXT",
                               "Serv_20240315_101530.DBF",
                               "Ergebnis_2024SO_Teil2_20240715_093012_Torvex.CSV",
                               "Ergebnis_eigene.CSV",
                               "ProtRechercheListe_Torvex.CSV",
                               "brief.docx"};
    // The last case shows that the question and the deletion follow different rules:
    // Protokoll_eigene_Notiz.TXT is enough to bring up the protocol question, yet it survives the
    // "Yes" because its name does not fit the naming rule. With no result file present the CSV
    // question is not asked. Foreign files alone lead to the same notice as an empty folder.
    const std::vector<Case> cases = {
        {"empty", {}, {}, {QStringLiteral("Hinweis")}, {}},
        {"foreign files only",
         {"brief.docx", "Serv_20240315_101530.DBF"},
         {},
         {QStringLiteral("Hinweis")},
         {"brief.docx", "Serv_20240315_101530.DBF"}},
        {"both Yes",
         mixed,
         {ui::Reply::Yes, ui::Reply::Yes},
         {protCaption, csvCaption},
         {"Protokoll_eigene_Notiz.TXT", "Serv_20240315_101530.DBF", "Ergebnis_eigene.CSV",
          "brief.docx"}},
        {"both No",
         mixed,
         {ui::Reply::No, ui::Reply::No},
         {protCaption, csvCaption},
         {mixed.begin(), mixed.end()}},
        {"protocols without the rule's name",
         {"Protokoll_eigene_Notiz.TXT"},
         {ui::Reply::Yes},
         {protCaption},
         {"Protokoll_eigene_Notiz.TXT"}},
    };
    // One shell serves all cases, so the loop itself has to reset the folder, the recorded boxes
    // and the replies before each run.
    makeShell();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "both No" leaves all nine files behind; without this emptying they would turn up in the
        // next case's result.
        for (const QString& f : QDir(env->temp).entryList(QDir::Files))
            QFile::remove(env->temp + f);
        for (const QString& f : c.files)
            writeFile(env->temp + f);
        ui->boxes.clear();
        ui->replies.assign(c.replies.begin(), c.replies.end());
        shell->runCommand(28770);
        QStringList captions;
        for (const auto& b : ui->boxes)
            captions << b.caption;
        // Comparing the whole list checks the order of the boxes too, and that no further box
        // appeared.
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(filesIn(env->temp), c.left);
    }
    // The folder is emptied once more because the notice checked next, which names the folder,
    // belongs to the case with nothing to clean up.
    for (const QString& f : QDir(env->temp).entryList(QDir::Files))
        QFile::remove(env->temp + f);
    ui->boxes.clear();
    DELTEMPS(testsupport::context(), nullptr, env->temp);
    EXPECT_EQ(ui->boxes.back().text, QStringLiteral("keine temporären Dateien im Ordner\r\n") +
                                         env->temp + QStringLiteral("\r\nvorhanden."));

    // Without a temp path nothing is looked at, least of all the current folder.
    const QString cwd = QDir::currentPath();
    // An empty path joined with a file name is a relative one, and QDir takes an empty path as the
    // current folder. The test therefore moves into the data path and lays out one file of each
    // kind there that the clean-up would otherwise erase. If the change of folder failed, the
    // check would prove nothing, hence the ASSERT.
    ASSERT_TRUE(QDir::setCurrent(env->data));
    writeFile(env->data + QStringLiteral("Prot_Plaus_20240101_080000.txt"));
    writeFile(env->data + QStringLiteral("Ergebnis_2024SO_Teil1_20240101_080000_Torvex.CSV"));
    ui->boxes.clear();
    // Two "Yes" replies lie ready, so a clean-up that did look into the current folder would
    // really delete the two files and be noticed.
    ui->replies = {ui::Reply::Yes, ui::Reply::Yes};
    DELTEMPS(testsupport::context(), nullptr, QString());
    // The old folder is restored before the next ASSERT, since a failure there leaves the test at
    // once and later tests in the same process would run in the wrong folder.
    QDir::setCurrent(cwd);
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Hinweis"));
    EXPECT_TRUE(QFile::exists(env->data + QStringLiteral("Prot_Plaus_20240101_080000.txt")));
    EXPECT_TRUE(QFile::exists(env->data +
                              QStringLiteral("Ergebnis_2024SO_Teil1_20240101_080000_Torvex.CSV")));
}

TEST_F(ShellTest, TaskTableCleanUpKeepsEmptyMastersAndCountsErasedTables)
{
    const QString data = env->data;
    // The order matters: the list of expected results further down refers to these entries by
    // position.
    const QStringList tables = {
        "2023SO/Tabellen/1_EnGeb/A1_0815.TAB", "2023SO/Tabellen/1_EnGeb/A1_LEER.TAB",
        "2023SO/Tabellen/2_IT/x.tab",          "2024WI/Tabellen/1_EnGeb/B.TAB",
        "2024WI/Tabellen/1_EnGeb/B_leer.TAB",  "2024WI/Tabellen/1_EnGeb/notes.txt",
        "Archiv/Tabellen/1_EnGeb/C.TAB",       "2024XX/Tabellen/1_EnGeb/D.TAB"};
    for (const QString& t : tables)
        writeFile(data + t);
    QDir().mkpath(data + QStringLiteral("2023SO_alt")); // counts as 2023SO once

    makeShell();
    // Declining leaves the question as the only box; there is no closing report, and the first
    // task table is still there.
    ui->replies = {ui::Reply::No};
    shell->TABELLENLOESCH();
    EXPECT_TRUE(QFile::exists(data + tables[0]));
    ASSERT_EQ(ui->boxes.size(), 1u);

    ui->boxes.clear();
    ui->replies = {ui::Reply::Yes};
    shell->TABELLENLOESCH();
    // The masters are kept however their endings are spelt ("_leer.TAB" too).
    const std::vector<bool> kept = {false, true, false, false, true, true, true, true};
    // Three entries go: A1_0815.TAB, x.tab and 2024WI's B.TAB, which gives the "3 Tabellen" of the
    // report. The two masters stay, as do notes.txt, which is no table, and the tables below
    // Archiv and 2024XX, whose folders are not taken as exam periods.
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(QFile::exists(data + tables[static_cast<qsizetype>(i)]), kept[i])
            << tables[static_cast<qsizetype>(i)].toStdString();
    // The question is the first box and the report the second; the ASSERT keeps the index below
    // within range.
    ASSERT_EQ(ui->boxes.size(), 2u);
    EXPECT_EQ(ui->boxes[1].caption, QStringLiteral("Fertig"));
    EXPECT_EQ(ui->boxes[1].text, QStringLiteral("Es wurden 3 Tabellen der Prüflinge gelöscht."));
}

// A table that cannot be erased is not counted as erased, and the box says how many remained.
TEST_F(ShellTest, TaskTableCleanUpCountsOnlyErasedTables)
{
    const QString data = env->data;
    const QString folder = data + QStringLiteral("2024SO/Tabellen/1_EnGeb/");
    writeFile(folder + QStringLiteral("A.TAB"));
    writeFile(folder + QStringLiteral("B.TAB"));
    writeFile(folder + QStringLiteral("M_Leer.tab"));
    // Unprivileged: a folder without write permission; as root: an immutable file.
    const bool root = ::geteuid() == 0;
    const QString held = folder + QStringLiteral("B.TAB");
    // Turns the deletion block on or off and returns whether that worked. On Unix, removing a file
    // needs write permission on its folder, not on the file, so the folder is what gets locked.
    // Root is not bound by permission bits, so there the file itself is made immutable with
    // chattr, which not every file system or container allows.
    auto hold = [&](bool on) {
        if (!root)
            return QFile::setPermissions(folder, on ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                    : QFileDevice::ReadOwner |
                                                          QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner);
        return testsupport::runProgram(QStringLiteral("chattr"), {on ? "+i" : "-i", held},
                                       nullptr) == 0;
    };
    if (!hold(true))
        GTEST_SKIP() << "no way to make a file undeletable here";
    // The two ways of blocking give different counts: the immutable flag holds B.TAB alone, while
    // the locked folder holds A.TAB as well.
    const bool nurB = root; // without write permission neither file can go
    makeShell();
    ui->replies = {ui::Reply::Yes};
    shell->TABELLENLOESCH();
    // The block is lifted before any check, so that a failing ASSERT cannot leave behind a folder
    // or file that nobody can clear away.
    hold(false);
    EXPECT_TRUE(QFile::exists(held));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("M_Leer.tab")));
    ASSERT_EQ(ui->boxes.size(), 2u);
    // As root A.TAB goes and B.TAB stays, so 1 and 1; otherwise both stay, so 0 and 2. The master
    // M_Leer.tab appears in neither number.
    EXPECT_EQ(ui->boxes[1].text,
              nurB ? QStringLiteral("Es wurden 1 Tabellen der Prüflinge gelöscht.\r\n"
                                    "1 Tabellen konnten nicht gelöscht werden.")
                   : QStringLiteral("Es wurden 0 Tabellen der Prüflinge gelöscht.\r\n"
                                    "2 Tabellen konnten nicht gelöscht werden."));
}

TEST_F(ShellTest, RestoreAsksFirstAndRescueAtStartEndsWithoutClosingQuestions)
{
    // Each call of the restore window factory adds one entry, so the length tells how often a
    // restore was opened and the value whether it was asked to spare the current period.
    std::vector<bool> restores;
    makeShell();
    shell->setRestoreWindowFactory(
        [&restores](QWidget*, bool exception) { restores.push_back(exception); });
    EXPECT_TRUE(shell->menu().action(28768)->isEnabled());

    // "No" must stop the command before the factory is called; "Yes" then opens one restore
    // without the exception.
    ui->replies = {ui::Reply::No};
    shell->runCommand(28768);
    EXPECT_TRUE(restores.empty());
    ui->replies = {ui::Reply::Yes};
    shell->runCommand(28768);
    EXPECT_EQ(restores, std::vector<bool>{false});

    // Rescue after a failed data-path check: the explorer shows the data path, "No" restores
    // with the current period as the exception, and the program ends without questions.
    restores.clear();
    ui->boxes.clear();
    ui->replies = {ui::Reply::No, ui::Reply::Yes};
    shell->KPLSICHIMPORTNOT();
    EXPECT_EQ(restores, std::vector<bool>{true});
    EXPECT_TRUE(shell->endsWithoutQuestions());
    // The size is asserted first because the next line reads the first entry; it also shows that
    // the explorer was opened just once.
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_EQ(opener.urls[0], QUrl::fromLocalFile(QFileInfo(env->data).absoluteFilePath()));
    QStringList captions;
    for (const auto& b : ui->boxes)
        captions << b.caption;
    EXPECT_EQ(captions, (QStringList{"Serverpfad", "Anfrage", "Anfrage"}));
    // The session entry has to be written on this way out too, although the closing questions are
    // skipped.
    EXPECT_FALSE(setting(QStringLiteral("LastSession")).isEmpty());
}

// New empty tables: the answers decide which tables are replaced; a replaced candidate table
// leads to the index rebuild and the task-table question, a replaced examiner table alone only
// to the rebuild. Records of a table the user kept stay.
TEST_F(ShellTest, NewEmptyTablesReplaceOnlyWhatTheUserConfirms)
{
    const QString data = env->data;
    // The data path has to be set before the tables are set up in it; the helpers below open
    // PRUEFUNG and PRUEFER and need them to exist.
    tables::setDataPath(testsupport::context(), data);
    ASSERT_TRUE(tables::DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    auto addRecord = [&](const char* table) { satzAnhaengen(data, table); };
    auto count = [&](const char* table) {
        xbase::Table t;
        xbase::Error err;
        // EXPECT instead of ASSERT, because ASSERT returns without a value and this lambda returns
        // the count.
        EXPECT_TRUE(t.open((data + QString::fromLatin1(table) + ".DBF").toStdString(),
                           xbase::ShareMode::Shared, true, err))
            << err.message;
        return t.recordCount();
    };
    // The two numbers are the records expected in PRUEFUNG and PRUEFER after the command;
    // taskQuestion tells whether the question about the task tables must have come up.
    struct Case {
        const char* name;
        std::vector<ui::Reply> replies;
        uint32_t candidates, examiners;
        bool taskQuestion;
    };
    // The replies follow the order of the questions: first the command as a whole, then PRUEFUNG,
    // then PRUEFER. In "candidates only" they are Yes, Yes, No, which empties PRUEFUNG to 0 and
    // keeps the 1 record of PRUEFER; the fourth reply, "No", goes to the task-table question that
    // follows a replaced candidate table.
    const Case cases[] = {
        {"declined", {ui::Reply::No}, 1, 1, false},
        {"examiners only", {ui::Reply::Yes, ui::Reply::No, ui::Reply::Yes}, 1, 0, false},
        {"candidates only",
         {ui::Reply::Yes, ui::Reply::Yes, ui::Reply::No, ui::Reply::No},
         0,
         1,
         true},
    };
    makeShell();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with exactly one record per table. A record is added only where the
        // case before emptied the table; adding one every time would make a kept table hold two
        // and miss the expected 1.
        if (count("PRUEFUNG") == 0)
            addRecord("PRUEFUNG");
        if (count("PRUEFER") == 0)
            addRecord("PRUEFER");
        ui->boxes.clear();
        ui->replies.assign(c.replies.begin(), c.replies.end());
        shell->runCommand(28764);
        EXPECT_EQ(count("PRUEFUNG"), c.candidates);
        EXPECT_EQ(count("PRUEFER"), c.examiners);
        EXPECT_EQ(ui->shown(QStringLiteral("Anfrage"), QStringLiteral("Alle Prüflinge wurden")),
                  c.taskQuestion);
        // The index file must be there after every case, including the declined one.
        EXPECT_TRUE(QFile::exists(data + QStringLiteral("INNR.CDX")));
    }
    // Without the administrator right the command refuses before asking anything.
    testsupport::context().RECHTESTRING = QStringLiteral("NJJJ");
    ui->boxes.clear();
    shell->runCommand(28764);
    // One box in total means the refusal came and no question before or after it.
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Zugriffsrechte"));
}

// Return on the housekeeping questions whose "Ja" deletes or replaces: each offers "Nein" as its
// default, and the temp files, the tables and the data path stay as they were.
TEST_F(ShellTest, ReturnOnTheHousekeepingQuestionsDeletesNothing)
{
    const QString data = env->data;
    tables::setDataPath(testsupport::context(), data);
    ASSERT_TRUE(tables::DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    for (const char* table : {"PRUEFUNG", "PRUEFER"})
        satzAnhaengen(data, table);
    // One file of each kind, so that both clean-up questions come up.
    const QStringList temps = {"Prot_Plaus_20240101_080000.txt",
                               "Ergebnis_2024SO_Teil2_20240715_093012_Torvex.CSV"};
    for (const QString& f : temps)
        writeFile(env->temp + f);
    std::vector<bool> restores;
    makeShell();
    shell->setRestoreWindowFactory(
        [&restores](QWidget*, bool exception) { restores.push_back(exception); });
    // Builds a text from the data path's DBF files and the names in the temp path. Sorting by name
    // gives the same text for the same state, so the one taken before a command can be compared
    // with the one taken after it.
    const auto stand = [&] {
        QByteArray all;
        for (const QString& f : QDir(data).entryList(QDir::Files, QDir::Name))
            if (f.endsWith(".DBF", Qt::CaseInsensitive))
                all += f.toUtf8() + QFileInfo(data + f).size() + "\n";
        for (const QString& f : QDir(env->temp).entryList(QDir::Files, QDir::Name))
            all += f.toUtf8() + "\n";
        return all;
    };
    // The replies in "before" only lead up to the questions under test; those listed in "asked"
    // get no scripted reply. To reach the two questions about single tables, for example, the
    // general question of the same command first needs a "Yes".
    const struct {
        const char* name;
        int command;
        std::vector<ui::Reply> before;
        QStringList asked; // the texts of the questions Return answers
    } cases[] = {
        {"temp files", 28770, {}, {"Protokoll-TXT-Dateien löschen ?", "Ergebnis-CSV-Dateien"}},
        {"new empty tables", 28764, {}, {"Wünschen Sie wirklich die Neuerstellung"}},
        {"each new empty table",
         28764,
         {ui::Reply::Yes},
         {"Möchten Sie die Datei PRUEFUNG neu erzeugen ?",
          "Möchten Sie die Datei PRUEFER neu erzeugen ?"}},
        {"restore of a backup", 28768, {}, {"kompletten Datensicherung"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray vorher = stand();
        ui->boxes.clear();
        ui->replies.assign(c.before.begin(), c.before.end());
        shell->runCommand(c.command);
        // Parts of the text identify the question, since several of these boxes share a caption.
        for (const QString& text : c.asked)
            testsupport::expectReturnAnsweredNein(ui.get(), text);
        EXPECT_EQ(stand(), vorher);
        // The factory stands in for the restore window, so an empty list proves that Return on the
        // restore question opened none.
        EXPECT_TRUE(restores.empty());
    }
}

// The manual update check reports its outcome; without a started installer the program goes on.
TEST_F(ShellTest, ManualUpdateCheckReportsAndKeepsTheProgramRunning)
{
    makeShell();
    // The window has to be shown first, or the visibility check at the end could not tell whether
    // the program kept running.
    shell->show();
    shell->runCommand(28802);
    // No update address is set up: the check names what is missing (no refusal of rights).
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_TRUE(ui->shown(QStringLiteral("Fehler Internet-Parameter"),
                          QStringLiteral("keine gültige Server-URL")));
    // The rescue at start sets this state to end the program; a check that started no installer
    // must leave it unset.
    EXPECT_FALSE(shell->endsWithoutQuestions());
    EXPECT_TRUE(shell->isVisible());
}
