/*
 * Checks running child programs and copying and deleting folder trees, by return value, by the
 * state of the disk and by the boxes shown. The process tests start ordinary command line
 * programs, so they need "true", "false" and "touch" on the path. The folder tests share a fixture
 * that builds a fresh source tree for each test below a temporary DATEN folder, which also serves
 * as the permitted base for deletions. Answers to questions are queued in the ScopedUi before the
 * call; with an empty queue the box's default answer is taken.
 */
#include "common/foundation/Funktionen_Prozess.h"
#include "platform/ui/scripted_ui.h"

#include "support/other_users.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace edk;

namespace
{

// Creates the folders above the file first, so tests can write deep paths in one call. ASSERT
// needs a void function and only leaves this helper, so after a failure here the calling test
// still runs on.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // The marker keeps a missing file apart from an empty one, which would also read as no bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(ChildProcessRunner, QuestionAnsweredNoStartsNothing)
{
    ui::ScopedUi ui;
    testsupport::TempDir dir;
    // The answer has to be queued before the call, since the box is answered while the call is
    // running.
    ui->replies.push_back(ui::Reply::No);
    EXPECT_FALSE(CMD_CREATEPROCESS(testsupport::context(), nullptr, "touch", {dir.file("x y")},
                                   {"-c"}, false, true));
    EXPECT_FALSE(QFile::exists(dir.file("x y")));
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "Sicherheits-Anfrage");
    // An argument with a blank is shown in quotes, as the user would have to type it; the plain
    // argument "a" in the next test appears without them.
    EXPECT_EQ(ui->boxes[0].text, "Der Befehl >touch< mit dem Argument >\"" + dir.file("x y") +
                                     "\"< und Parameter >-c< soll ausgeführt werden.\r\n\r\n"
                                     "Möchten Sie diesen Vorgang jetzt ausführen ?");
}

TEST(ChildProcessRunner, OutcomeAndExitCode)
{
    ui::ScopedUi ui;
    // The sixth argument asks for a box with the outcome. Three outcomes have their own texts:
    // carried out, ended with an exit code other than 0, and not started at all. Only the second
    // names the code, here 1 from "false".
    EXPECT_TRUE(CMD_CREATEPROCESS(testsupport::context(), nullptr, "true", {}, {}, true));
    EXPECT_EQ(ui->boxes.back().caption, "Hinweis");
    EXPECT_EQ(ui->boxes.back().text,
              "Der Befehl >true< mit dem Argument >< und Parameter >< wurde durchgeführt.");

    // A program that fails on its own is a failure, not a success.
    EXPECT_FALSE(CMD_CREATEPROCESS(testsupport::context(), nullptr, "false", {}, {}, true));
    EXPECT_EQ(ui->boxes.back().caption, "Fehler");
    EXPECT_TRUE(ui->boxes.back().text.endsWith(
        "< konnte nicht korrekt durchgeführt werden.\r\nExit-Fehler = 1"));

    EXPECT_FALSE(CMD_CREATEPROCESS(testsupport::context(), nullptr, "kein-solches-programm", {"a"},
                                   {}, true));
    EXPECT_EQ(ui->boxes.back().text, "Der Befehl >kein-solches-programm< mit dem Argument >a< und "
                                     "Parameter >< konnte nicht ausgeführt werden.");

    // Without that argument the return value is the only sign of failure, so the number of boxes
    // must stay as it was.
    const size_t shown = ui->boxes.size();
    EXPECT_FALSE(CMD_CREATEPROCESS(testsupport::context(), nullptr, "false", {}));
    EXPECT_EQ(ui->boxes.size(), shown); // quiet without msg
}

// Builds the source tree anew for each test, so a test may delete or change it freely. The tree
// holds the kinds of entries a copy could miss: a hidden file, a nested file, binary content and
// two folders with nothing in them.
class FolderCopy : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Set here and not in a constructor list, because the path depends on the temporary
        // folder.
        src = dir.file("DATEN/2024SO");
        writeFile(src + "/Liesmich.Txt", "Zeitraum\r\n");
        writeFile(src + "/24SO_WICHTUNG.DBF", QByteArray(1000, '\x03'));
        writeFile(src + "/Tabellen/1_Elektro/A.TAB", "T;1\r\n");
        writeFile(src + "/.versteckt", "h");
        QDir().mkpath(src + "/Dokumente");
        QDir().mkpath(src + "/PDF/leer");
    }
    testsupport::TempDir dir;
    ui::ScopedUi ui;
    QString src;
};

TEST_F(FolderCopy, CopiesEverythingAndOverwrites)
{
    const QString dst = dir.file("USER/DATEN/2024SO");
    // The old content is longer than the new one, so a copy that wrote over it without shortening
    // the file would leave a rest behind and fail the comparison.
    writeFile(dst + "/Liesmich.Txt", "alt und laenger als neu\r\n");
    QFile::setPermissions(dst + "/Liesmich.Txt", QFile::ReadOwner); // read-only target
    ASSERT_TRUE(ORDNERKOPIE(testsupport::context(), nullptr, src, dst));
    EXPECT_EQ(readFile(dst + "/Liesmich.Txt"), "Zeitraum\r\n");
    EXPECT_EQ(readFile(dst + "/24SO_WICHTUNG.DBF"), QByteArray(1000, '\x03'));
    EXPECT_EQ(readFile(dst + "/Tabellen/1_Elektro/A.TAB"), "T;1\r\n");
    EXPECT_EQ(readFile(dst + "/.versteckt"), "h");
    EXPECT_TRUE(QFileInfo(dst + "/Dokumente").isDir());
    EXPECT_TRUE(QFileInfo(dst + "/PDF/leer").isDir());
    EXPECT_TRUE(ui->boxes.empty());
}

TEST_F(FolderCopy, MissingSourceIsAFailure)
{
    // The fifth argument switches on the box for the outcome. An empty source path counts as a
    // failure too.
    EXPECT_FALSE(
        ORDNERKOPIE(testsupport::context(), nullptr, dir.file("FEHLT"), dir.file("ZIEL"), true));
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "Fehler");
    EXPECT_TRUE(
        ui->boxes[0].text.startsWith("Der Befehl >Ordner kopieren< mit dem Argument >von "));
    EXPECT_FALSE(ORDNERKOPIE(testsupport::context(), nullptr, "", dir.file("ZIEL")));
}

// A copy that fails says in German where it stopped and why: for a right this user lacks, the
// file or folder with its owner, group and rights and what to do; otherwise the file or folder,
// where it was to go and the reason. Never the system's own English words. The caller that
// shows its own box gets the same text.
TEST_F(FolderCopy, AFailureNamesTheFileAndWhyInGerman)
{
    // Only root can take on another user's identity, and root itself is not stopped by missing
    // rights, so the cases cannot be staged otherwise.
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as another user";
    const QString secret = src + "/Tabellen/1_Elektro/A.TAB";
    const QString open = dir.file("offen");
    const QString closed = dir.file("zu");
    // The rights are set explicitly after creation because the ones mkpath gives depend on the
    // umask. With 0777 the other user may create entries in "offen"; with 0755 he may enter "zu"
    // but not write there.
    QDir().mkpath(open);
    QDir().mkpath(closed);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    ::chmod(QFile::encodeName(closed).constData(), 0755);
    // A plain file where the copy must make the folder "Tabellen".
    writeFile(open + "/blockiert/Tabellen", "x");
    ::chmod(QFile::encodeName(open + "/blockiert").constData(), 0777);
    const testsupport::PassableFor passable(src);
    struct Case {
        const char* what;
        QString target;
        bool unreadableSource; // A.TAB is root's alone
        QStringList parts;     // of the box
    };
    // Each row lets the copy fail for one reason only. The rights of A.TAB are set anew per row:
    // 0600 shows up in the text as "rw-------", and 0644 lets the reading succeed so that the
    // target is what fails.
    const Case cases[] = {
        {"a source file this user may not read",
         open + "/ziel",
         true,
         {"Ihnen fehlt das Leserecht für die Datei\r\n" + secret, "Eigentümer: root",
          "Rechte: rw-------", "Was zu tun ist: Bitten Sie den Eigentümer"}},
        {"a target folder this user may not write in",
         closed + "/ziel",
         false,
         {"Ihnen fehlt das Recht, in diesem Ordner Dateien und Ordner anzulegen:\r\n" + closed,
          "Eigentümer: root", "Was zu tun ist:"}},
        {"a file where a folder must be made",
         open + "/blockiert",
         false,
         {"Der Ordner\r\n" + src + "/Tabellen\r\nkonnte nicht kopiert werden nach\r\n" + open +
          "/blockiert/Tabellen\r\nGrund: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::chmod(QFile::encodeName(secret).constData(), c.unreadableSource ? 0600 : 0644);
        ui->boxes.clear();
        QString grund;
        // Starts as true so that the check below cannot pass merely because the copy was never
        // run.
        bool copied = true;
        {
            // The block limits the other identity to the copy; the checks and the change of rights
            // for the next row come after it.
            const testsupport::ActingAs other(testsupport::kFirstOtherUser);
            ASSERT_TRUE(other.ok());
            copied = ORDNERKOPIE(testsupport::context(), nullptr, src, c.target, true, false, false,
                                 &grund);
        }
        EXPECT_FALSE(copied);
        ASSERT_EQ(ui->boxes.size(), 1u);
        const QString box = ui->boxes[0].text;
        EXPECT_EQ(ui->boxes[0].caption, "Fehler");
        // The box is its usual sentence, an empty line and then exactly the reason handed back
        // through the last argument.
        EXPECT_TRUE(box.endsWith("\r\n\r\n" + grund)) << box.toStdString();
        for (const QString& part : c.parts)
            EXPECT_TRUE(grund.contains(part)) << part.toStdString() << "\n" << box.toStdString();
        // The box also contains the paths, so none of the folders and files used here may have one
        // of these words in its name.
        for (const char* english : {"Permission", "denied", "exists", "directory", "Exit-Fehler"})
            EXPECT_FALSE(box.contains(english, Qt::CaseInsensitive)) << box.toStdString();
    }
    ::chmod(QFile::encodeName(secret).constData(), 0644);
}

TEST_F(FolderCopy, QuestionSaysWhatWillBeDone)
{
    // With "Nein" not even the target folder may appear. The box has to name both source and
    // target and say that existing files are overwritten, as the user decides on that text alone.
    ui->replies.push_back(ui::Reply::No);
    EXPECT_FALSE(ORDNERKOPIE(testsupport::context(), nullptr, src, dir.file("ZIEL"), false, true));
    EXPECT_FALSE(QFileInfo::exists(dir.file("ZIEL")));
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "Sicherheits-Anfrage");
    EXPECT_TRUE(ui->boxes[0].text.contains(src + " nach " + dir.file("ZIEL")));
    EXPECT_TRUE(ui->boxes[0].text.contains("vorhandene Dateien werden überschrieben"));

    ui->replies.push_back(ui::Reply::Yes);
    EXPECT_TRUE(ORDNERKOPIE(testsupport::context(), nullptr, src, dir.file("ZIEL"), true, true));
    // The question and the notice about the outcome are separate boxes; the last one is the
    // notice.
    EXPECT_EQ(ui->boxes.back().caption, "Hinweis");
}

// Return on the security question: a deletion and a copy over existing files answer "Nein" and
// change nothing; a copy that keeps existing files and a program start answer "Ja".
TEST_F(FolderCopy, ReturnOnTheSecurityQuestionDeletesAndOverwritesNothing)
{
    const QString data = dir.file("DATEN");
    const QString ziel = dir.file("ZIEL");
    writeFile(ziel + "/Liesmich.Txt", "eigene\r\n");
    // The field def is the answer Return should give, and it also fixes the expected result: Yes
    // means the action ran and returned true, No means it returned false. The rows run on the same
    // folders, so the deletion and the overwriting copy have to leave them intact for the row that
    // really copies.
    const struct {
        const char* name;
        std::function<bool()> run;
        ui::Reply def;
        std::function<bool()> unchanged;
    } cases[] = {
        {"folder deletion",
         [&] { return ORDNERLOESCHEN(testsupport::context(), nullptr, src, false, true, data); },
         ui::Reply::No, [&] { return QFileInfo(src + "/Liesmich.Txt").exists(); }},
        {"copy over existing files",
         [&] { return ORDNERKOPIE(testsupport::context(), nullptr, src, ziel, false, true); },
         ui::Reply::No, [&] { return readFile(ziel + "/Liesmich.Txt") == "eigene\r\n"; }},
        {"copy keeping existing files",
         [&] { return ORDNERKOPIE(testsupport::context(), nullptr, src, ziel, false, true, true); },
         ui::Reply::Yes, [&] { return readFile(ziel + "/Liesmich.Txt") == "eigene\r\n"; }},
        {"program start",
         [&] {
             return CMD_CREATEPROCESS(testsupport::context(), nullptr, "true", {}, {}, false, true);
         },
         ui::Reply::Yes, [] { return true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui->boxes.clear();
        // An empty queue stands for pressing Return. Leftover answers from an earlier row would
        // hide the default.
        ui->replies.clear(); // Return
        EXPECT_EQ(c.run(), c.def == ui::Reply::Yes);
        // Just the question is expected, since none of the calls asks for a box with the outcome.
        ASSERT_EQ(ui->boxes.size(), 1u);
        EXPECT_EQ(ui->boxes[0].caption, "Sicherheits-Anfrage");
        EXPECT_EQ(ui->boxes[0].defaultReply, c.def);
        EXPECT_TRUE(c.unchanged());
    }
}

TEST_F(FolderCopy, DeletesTreesOnlyWhereAllowed)
{
    const QString data = dir.file("DATEN");
    // Refused: empty, relative, the root, the home folder, the base itself, outside the base.
    for (const QString& bad : {QString(), QString("DATEN/2024SO"), QString("/"), QDir::homePath(),
                               data, dir.file("ANDERS"), data + "/../ANDERS"}) {
        EXPECT_FALSE(ORDNERLOESCHEN(testsupport::context(), nullptr, bad, false, false, data))
            << bad.toStdString();
    }
    EXPECT_TRUE(QFileInfo(src + "/Liesmich.Txt").exists());

    ui->replies.push_back(ui::Reply::No);
    EXPECT_FALSE(ORDNERLOESCHEN(testsupport::context(), nullptr, src, false, true, data));
    EXPECT_TRUE(QFileInfo(src).isDir());
    EXPECT_TRUE(ui->boxes.back().text.contains("Ordner löschen"));

    // A write-protected file must not stop the deletion of the tree around it.
    QFile::setPermissions(src + "/Liesmich.Txt", QFile::ReadOwner);
    EXPECT_TRUE(ORDNERLOESCHEN(testsupport::context(), nullptr, src, true, false, data));
    EXPECT_FALSE(QFileInfo::exists(src));
    // The base folder stays even though its only subfolder has gone.
    EXPECT_TRUE(QFileInfo(data).isDir());
    EXPECT_EQ(ui->boxes.back().caption, "Hinweis");
    // Nothing left to delete: the folder is gone, which is what was asked.
    EXPECT_TRUE(ORDNERLOESCHEN(testsupport::context(), nullptr, src, false, false, data));
}

} // namespace
