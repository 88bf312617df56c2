// Swap records that someone put into the data path or beside it: the start's checks show each
// damaged record in their box and change nothing, neither the files the records name nor the
// leftovers of runs beside them; a table copy under the backup name that is a link is not taken
// back.
#include "tables_test_env.h"

#include "common/tables/Abbruchreste.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
#include "platform/xbase/file_swap.h"
#include "support/file_tree.h"
#include "support/other_users.h"

#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tables;
namespace fs = std::filesystem;

namespace
{

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class SwapRecordsAtStart : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false))
            << ui->log().join("\n").toStdString();
        DATABASECLOSE(testsupport::context());
        ui->boxes.clear();
        QDir().mkpath(home + "/tree");
        put(home + "/victim.txt", "private");
        put(home + "/tree/a.txt", "a");
    }
    void TearDown() override { DATABASECLOSE(testsupport::context()); }

    // The boxes of the start's checks that name `record` as damaged.
    bool shownDamaged(const QString& record)
    {
        return ui->shown("Datenbank-Überprüfung", record + " ist beschädigt");
    }

    testtables::DataPathEnv env;
    QString dp = env.dp;
    QString root = env.dir.path();
    QString home = env.dir.path() + "/home";
    ui::ScopedUi ui;
};

} // namespace

// Records beside the main tables and beside the data path itself, each of a kind that reached
// outside its folder: the start shows every one as damaged and the folder tree stays as it was,
// leftovers of a pack included (a damaged record may name them).
TEST_F(SwapRecordsAtStart, DamagedRecordsAreShownAndNothingIsTouched)
{
    put(dp + "EVIL.BAK", "evil");
    put(dp + "~SW_PRUEFUNG.DBF", "S\n1\t../home/victim.txt\tN.DBF\tEVIL.BAK\n");
    put(dp + "~SW_PRUEFER.DBF", "D\n1\tPRUEFER.DBF\tN.DBF\t../home/tree\n");
    ASSERT_NO_THROW(fs::create_symlink("/dev/zero", (dp + "~SW_BERUFE.DBF").toStdString()));
    put(dp + "~SW_PARAM.DBF", "X\n1\tPARAM.DBF\tPARAM.FPT.NEU\tPARAM.DBF.BAK\n");
    put(dp + "~PK4242_0_T.DBF", "left by a pack");
    // The restore's record beside the data path: its old folder's second name is a link to the
    // home folder, which the undo would make the data path.
    ASSERT_NO_THROW(fs::create_directory_symlink("home", (root + "/.DATEN.alt").toStdString()));
    put(root + "/~SW_DATEN", "S\n1\tDATEN\t.DATEN.neu\t.DATEN.alt\n");
    const auto before = testsupport::treeOf(root.toStdString());

    PRUEFDATENPFAD(testsupport::context(), nullptr, dp, "PRUEFUNG.DBF");
    EXPECT_FALSE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    DATABASECLOSE(testsupport::context());

    // Each record is one fact: one box, though the data-path check and the table check both
    // look at the candidate table's record.
    const QString log = ui->log().join("\n");
    const auto boxesNaming = [&](const QString& record) {
        return ui->log().filter(record + " ist beschädigt").size();
    };
    EXPECT_EQ(boxesNaming(root + "/~SW_DATEN"), 1) << log.toStdString();
    for (const char* t : {"PRUEFUNG", "PRUEFER", "BERUFE", "PARAM"})
        EXPECT_EQ(boxesNaming(dp + "~SW_" + t + ".DBF"), 1) << t << "\n" << log.toStdString();
    EXPECT_EQ(testsupport::treeOf(root.toStdString()), before);
}

// A record that reads well keeps only the files of the runs it names; one that cannot be read
// keeps every leftover of its folder.
TEST_F(SwapRecordsAtStart, LeftoversStayWhileARecordOfTheirFolderIsDamaged)
{
    put(dp + "~PK4242_0_T.DBF", "left by a pack");
    put(dp + "~PK5151_0_ANDERE.DBF", "named by a record");
    put(dp + "~SW_ANDERE.DBF",
        "B\n1\tANDERE.DBF\t~PK5151_0_ANDERE.DBF\t~PK5151_0_ANDERE.DBF.BAK\n");
    EXPECT_EQ(removeCutOffLeftovers(dp), 1);
    EXPECT_FALSE(QFileInfo::exists(dp + "~PK4242_0_T.DBF"));
    EXPECT_TRUE(QFileInfo::exists(dp + "~PK5151_0_ANDERE.DBF"));

    put(dp + "~PK4242_0_T.DBF", "left by a pack");
    ASSERT_NO_THROW(fs::create_symlink("/dev/zero", (dp + "~SW_WEITERE.DBF").toStdString()));
    EXPECT_EQ(removeCutOffLeftovers(dp), 0);
    EXPECT_TRUE(QFileInfo::exists(dp + "~PK4242_0_T.DBF"));
}

// The folder a restore was building beside the data path when it was cut off before its swap
// record: the next start removes it, but not while a run holds it (a restore going on at another
// workstation), not while a record of the data path stands, and never through a link.
TEST_F(SwapRecordsAtStart, TheFolderOfARestoreCutOffBeforeItsRecordGoesAtTheStart)
{
    const QString work = restoreWorkFolder(dp);
    ASSERT_EQ(work, root + "/.DATEN.neu");
    struct Case {
        const char* what;
        bool held, record, link, gone;
    };
    const Case cases[] = {
        {"left by a cut-off restore", false, false, false, true},
        {"held by a restore still going", true, false, false, false},
        {"a record of the data path stands", false, true, false, false},
        {"a link to another folder", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.link) {
            ASSERT_NO_THROW(fs::create_directory_symlink("home/tree", work.toStdString()));
        } else {
            QDir().mkpath(work + "/2024SO");
            put(work + "/2024SO/Liesmich.Txt", "Kopie");
        }
        if (c.record)
            put(root + "/~SW_DATEN", "S\n1\tDATEN\t.DATEN.neu\t../home\n");
        {
            const std::optional<RunMark> mark =
                c.held ? std::optional<RunMark>(std::in_place, work) : std::nullopt;
            ui->boxes.clear();
            EXPECT_TRUE(PRUEFDATENPFADORDNER(testsupport::context(), nullptr, dp))
                << ui->log().join("\n").toStdString();
        }
        EXPECT_EQ(QFileInfo::exists(work) || QFileInfo(work).isSymLink(), !c.gone);
        EXPECT_TRUE(QFileInfo::exists(home + "/tree/a.txt"));
        QFile::remove(root + "/~SW_DATEN");
        fs::remove_all(work.toStdString());
    }
}

// A restore cut off after it moved the data folder aside, before it put the backup's folder in
// its place: the data-path check at the start puts the data folder back, and its box says that a
// restore was undone and the data path is as before, not that a file was restored from a copy.
TEST_F(SwapRecordsAtStart, ARestoreCutOffAtItsFirstRenameIsUndoneAndTheBoxSaysSo)
{
    const QString folder = QDir::cleanPath(dp);
    const QString neu = root + "/.DATEN.neu", alt = root + "/.DATEN.alt";
    put(dp + "vorher.txt", "vorher");
    ASSERT_TRUE(QDir().mkpath(neu));
    put(neu + "/aus_der_Sicherung.txt", "Kopie");
    {
        // The restore's record and its first rename, as the restore makes them; then it ends.
        xbase::SwapRecord record;
        xbase::Error err;
        ASSERT_TRUE(record.create(folder.toStdString(), err, xbase::SwapSubject::Folder))
            << err.message;
        ASSERT_TRUE(record.write(xbase::SwapRecord::Stage::Swapping,
                                 {{folder.toStdString(), neu.toStdString(), alt.toStdString()}},
                                 err))
            << err.message;
        ASSERT_TRUE(QDir().rename(folder, alt));
    }
    ui->boxes.clear();
    EXPECT_TRUE(PRUEFDATENPFADORDNER(testsupport::context(), nullptr, dp))
        << ui->log().join("\n").toStdString();
    EXPECT_TRUE(ui->shown("Datenbank-Überprüfung",
                          "Eine abgebrochene Wiederherstellung des Datenpfades " + folder +
                              " wurde rückgängig gemacht; der Datenpfad ist wie vor der "
                              "Wiederherstellung."))
        << ui->log().join("\n").toStdString();
    EXPECT_FALSE(ui->shown("Datenbank-Überprüfung", "Die Datei "))
        << ui->log().join("\n").toStdString();
    EXPECT_TRUE(QFileInfo::exists(dp + "vorher.txt"));
    EXPECT_FALSE(QFileInfo::exists(dp + "aus_der_Sicherung.txt"));
    EXPECT_FALSE(QFileInfo::exists(alt));
    EXPECT_FALSE(QFileInfo::exists(root + "/~SW_DATEN"));
}

// The folder of a cut-off restore that this user may not remove whole stays whole and is named:
// another user's folder (the start's box names it and its owner), and one of his own with a
// folder inside that he may not empty. Nothing of either is removed.
TEST_F(SwapRecordsAtStart, ARestoreFolderThatCannotGoWholeStaysWholeAndIsNamed)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs a second user";
    const QString work = restoreWorkFolder(dp);
    const uid_t other = testsupport::kFirstOtherUser;
    const auto lay = [&](uid_t owner) {
        QDir().mkpath(work + "/2024SO/Tabellen");
        put(work + "/2024SO/Liesmich.Txt", "Kopie");
        put(work + "/2024SO/Tabellen/PRUEFUNG.DBF", "Tabelle");
        for (const QString& f : {work, work + "/2024SO", work + "/2024SO/Liesmich.Txt"})
            ASSERT_EQ(::chown(QFile::encodeName(f).constData(), owner, gid_t(owner)), 0);
    };

    // The folder's tree; empty when it went.
    const auto treeOfWork = [&] {
        return QFileInfo::exists(work) ? testsupport::treeOf(work.toStdString())
                                       : std::map<std::string, std::string>();
    };
    // Another user's folder, at the start of this one.
    lay(other);
    const auto before = treeOfWork();
    ui->boxes.clear();
    EXPECT_TRUE(PRUEFDATENPFADORDNER(testsupport::context(), nullptr, dp));
    EXPECT_TRUE(ui->shown("Benutzer-Datenpfad", work)) << ui->log().join("\n").toStdString();
    EXPECT_TRUE(ui->shown("Benutzer-Datenpfad", "Eigentümer: nobody"))
        << ui->log().join("\n").toStdString();
    EXPECT_EQ(treeOfWork(), before);

    // The user's own folder, with a folder of root's inside (not his to empty), beside a data
    // folder whose parent he may write.
    for (const QString& f : {work + "/2024SO/Tabellen", work + "/2024SO/Tabellen/PRUEFUNG.DBF"})
        ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0755), 0);
    struct stat rootBefore {
    };
    ASSERT_EQ(::stat(QFile::encodeName(root).constData(), &rootBefore), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0777), 0);
    {
        const testsupport::PassableFor pass(work);
        const testsupport::ActingAs acting(other);
        ASSERT_TRUE(acting.ok());
        QString left;
        EXPECT_FALSE(removeCutOffRestoreFolder(dp, &left));
        EXPECT_TRUE(left.contains(work + "/2024SO/Tabellen")) << left.toStdString();
    }
    ::chmod(QFile::encodeName(root).constData(), rootBefore.st_mode & 07777);
    EXPECT_EQ(treeOfWork(), before);
    fs::remove_all(work.toStdString());
}

// A table missing beside its copy under the backup name: a plain copy is taken back, a link in
// its place is not (it would make a file elsewhere the table).
TEST_F(SwapRecordsAtStart, CopyUnderTheBackupNameIsTakenBackOnlyAsAPlainFile)
{
    const QString table = dp + "PRUEFER.DBF";
    ASSERT_TRUE(QFile::rename(table, home + "/PRUEFER.DBF"));
    ASSERT_TRUE(QFile::link(home + "/PRUEFER.DBF", table + ".BAK"));
    EXPECT_TRUE(restoreCutOffSwap(testsupport::context(), nullptr, table));
    EXPECT_FALSE(QFileInfo::exists(table));
    EXPECT_TRUE(QFileInfo(table + ".BAK").isSymLink());

    ASSERT_TRUE(QFile::remove(table + ".BAK"));
    ASSERT_TRUE(QFile::rename(home + "/PRUEFER.DBF", table + ".BAK"));
    EXPECT_TRUE(restoreCutOffSwap(testsupport::context(), nullptr, table));
    EXPECT_TRUE(QFileInfo(table).isFile());
    EXPECT_TRUE(ui->shown("Datenbank-Überprüfung", "wiederhergestellt"));
}

// A record beside one table acts only on that table's files: beside BERUFE it may not put a
// copy of another index over the candidates' INNR (the start shows it damaged and both files
// stay); beside PRUEFUNG, whose definition opens INNR, the same record is followed.
TEST_F(SwapRecordsAtStart, ARecordActsOnlyOnTheIndexFilesOfItsOwnTable)
{
    const QString record = "S\n1\tINNR.CDX\t~PK1_0_I_INNR.CDX\t~PK1_0_INNR.CDX.BAK\n";
    put(dp + "INNR.CDX", "index of the candidates");
    put(dp + "~PK1_0_INNR.CDX.BAK", "copy of INAVNR.CDX");
    put(dp + "~SW_BERUFE.DBF", record.toUtf8());
    const auto before = testsupport::treeOf(root.toStdString());
    EXPECT_FALSE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    DATABASECLOSE(testsupport::context());
    EXPECT_TRUE(shownDamaged(dp + "~SW_BERUFE.DBF")) << ui->log().join("\n").toStdString();
    EXPECT_EQ(testsupport::treeOf(root.toStdString()), before);

    ASSERT_TRUE(QFile::remove(dp + "~SW_BERUFE.DBF"));
    put(dp + "~SW_PRUEFUNG.DBF", record.toUtf8());
    // The files of the record's run are younger than the record.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const auto& [f, bytes] : {std::pair{"INNR.CDX", "index of the candidates"},
                                   std::pair{"~PK1_0_INNR.CDX.BAK", "copy of INAVNR.CDX"}}) {
        ASSERT_TRUE(QFile::remove(dp + f));
        put(dp + f, bytes);
    }
    EXPECT_TRUE(restoreCutOffSwap(testsupport::context(), nullptr, dp + "PRUEFUNG.DBF"))
        << ui->log().join("\n").toStdString();
    QFile innr(dp + "INNR.CDX");
    ASSERT_TRUE(innr.open(QIODevice::ReadOnly));
    EXPECT_EQ(innr.readAll(), QByteArray("copy of INAVNR.CDX"));
    EXPECT_FALSE(QFileInfo::exists(dp + "~SW_PRUEFUNG.DBF"));
}

// A record that names its table's index file in other letter case than the definition while the
// folder holds both spellings (two files on this file system): which one the run replaced
// cannot be told, so the record is shown damaged and neither file, nor anything else, is
// touched.
TEST_F(SwapRecordsAtStart, ARecordNeverRenamesOverATwinOfOtherCase)
{
    put(dp + "INNR.CDX", "index of the candidates");
    put(dp + "INNR.cdx", "a separate file of the same name in small letters");
    put(dp + "~PK1_0_INNR.cdx.BAK", "old index");
    put(dp + "~SW_PRUEFUNG.DBF", "S\n1\tINNR.cdx\t~PK1_0_I_INNR.cdx\t~PK1_0_INNR.cdx.BAK\n");
    const auto before = testsupport::treeOf(root.toStdString());
    EXPECT_FALSE(restoreCutOffSwap(testsupport::context(), nullptr, dp + "PRUEFUNG.DBF"));
    EXPECT_TRUE(shownDamaged(dp + "~SW_PRUEFUNG.DBF")) << ui->log().join("\n").toStdString();
    EXPECT_TRUE(ui->shown("Datenbank-Überprüfung", "anderer Schreibweise"))
        << ui->log().join("\n").toStdString();
    EXPECT_EQ(testsupport::treeOf(root.toStdString()), before);

    // Alone under its name, the file in small letters is the run's and the record is followed.
    ASSERT_TRUE(QFile::remove(dp + "INNR.CDX"));
    ASSERT_TRUE(QFile::remove(dp + "~SW_PRUEFUNG.DBF"));
    put(dp + "~SW_PRUEFUNG.DBF", "S\n1\tINNR.cdx\t~PK1_0_I_INNR.cdx\t~PK1_0_INNR.cdx.BAK\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const auto& [f, bytes] :
         {std::pair{"INNR.cdx", "new index"}, std::pair{"~PK1_0_INNR.cdx.BAK", "old index"}}) {
        ASSERT_TRUE(QFile::remove(dp + f));
        put(dp + f, bytes);
    }
    ui->boxes.clear();
    EXPECT_TRUE(restoreCutOffSwap(testsupport::context(), nullptr, dp + "PRUEFUNG.DBF"))
        << ui->log().join("\n").toStdString();
    QFile innr(dp + "INNR.cdx");
    ASSERT_TRUE(innr.open(QIODevice::ReadOnly));
    EXPECT_EQ(innr.readAll(), QByteArray("old index"));
    QFile::remove(dp + "INNR.cdx");
}

// A record that the program may not follow stops the start: the box names the record, its
// owner, that the table cannot be opened while it stands and who may remove it: in a folder
// where only owners remove files its owner or the folder's owner, else whoever may write the
// folder. A record this user may not even read is said so in German, not as the system's bare
// reason.
TEST_F(SwapRecordsAtStart, ARefusedRecordIsNamedWithItsOwnerAndWhoMayRemoveIt)
{
    const auto nameOf = [](uid_t uid) {
        const passwd* pw = ::getpwuid(uid);
        return pw ? QString::fromLocal8Bit(pw->pw_name) : "mit der Nummer " + QString::number(uid);
    };
    const QString record = dp + "~SW_PRUEFER.DBF";
    put(record, "S\n1\t../home/victim.txt\tN.DBF\tEVIL.BAK\n");
    EXPECT_FALSE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    DATABASECLOSE(testsupport::context());
    const QString box = ui->log().join("\n");
    for (const QString& part :
         {record + " ist beschädigt", "Der Vermerk gehört dem Benutzer " + nameOf(::geteuid()),
          QString("kann ") + dp + "PRUEFER.DBF nicht geöffnet werden",
          "Entfernen darf den Vermerk jeder Benutzer, der im Ordner " + dp.chopped(1) +
              " schreiben darf"})
        EXPECT_TRUE(box.contains(part)) << part.toStdString() << "\n" << box.toStdString();

    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as a second user";
    // Another user's record that this user may not read, in a folder where only owners remove.
    ui->boxes.clear();
    const testsupport::PassableFor passable(dp);
    ASSERT_EQ(::chown(QFile::encodeName(record).constData(), testsupport::kFirstOtherUser,
                      testsupport::kFirstOtherUser),
              0);
    ASSERT_TRUE(QFile::setPermissions(record, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_EQ(::chmod(QFile::encodeName(dp).constData(), 01777), 0);
    {
        const testsupport::ActingAs other(testsupport::kSecondOtherUser);
        ASSERT_TRUE(other.ok());
        EXPECT_FALSE(restoreCutOffSwap(testsupport::context(), nullptr, dp + "PRUEFER.DBF"));
    }
    const QString denied = ui->log().join("\n");
    for (const QString& part :
         {"Dieser Benutzer darf die Datei " + record + " nicht lesen",
          "Der Vermerk gehört dem Benutzer " + nameOf(testsupport::kFirstOtherUser),
          "Entfernen darf den Vermerk nur der Benutzer " + nameOf(testsupport::kFirstOtherUser) +
              " oder der Eigentümer des Ordners " + nameOf(::geteuid())})
        EXPECT_TRUE(denied.contains(part)) << part.toStdString() << "\n" << denied.toStdString();
    EXPECT_FALSE(denied.contains("Permission denied")) << denied.toStdString();

    // A record this user may read but not write: said so, not as unreadable.
    ui->boxes.clear();
    ASSERT_TRUE(QFile::setPermissions(record, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ReadGroup | QFile::ReadOther));
    {
        const testsupport::ActingAs other(testsupport::kSecondOtherUser);
        ASSERT_TRUE(other.ok());
        EXPECT_FALSE(restoreCutOffSwap(testsupport::context(), nullptr, dp + "PRUEFER.DBF"));
    }
    const QString readOnly = ui->log().join("\n");
    EXPECT_TRUE(readOnly.contains("Dieser Benutzer darf die Datei " + record +
                                  " lesen, aber nicht schreiben"))
        << readOnly.toStdString();
    EXPECT_FALSE(readOnly.contains("nicht lesen.")) << readOnly.toStdString();
}

// Whether a leftover is held by anyone: a plain file or a folder nobody holds is free, anything
// else (a pipe put there, a name that is gone) counts as held, and the look never waits on a
// pipe.
TEST_F(SwapRecordsAtStart, AHeldLookNeverWaitsAndTakesOnlyFilesAndFolders)
{
    const QString pipe = root + "/ROHR.tmp";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    struct Case {
        const char* what;
        QString path;
        bool held;
    };
    const Case cases[] = {
        {"plain file", home + "/victim.txt", false},
        {"folder", home + "/tree", false},
        {"pipe", pipe, true},
        {"missing", root + "/fehlt.tmp", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::PipeWatchdog watchdog(QFile::encodeName(pipe).toStdString());
        EXPECT_EQ(heldByAnyone(c.path), c.held);
        EXPECT_FALSE(watchdog.fired()) << "the look waited on the pipe";
    }
    QFile::remove(pipe);
}
