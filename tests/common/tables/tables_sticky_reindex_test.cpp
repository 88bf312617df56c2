// The protected set-up (the data folder the group's, with the setgid and the sticky bit; every
// file of it the administrator's), with real other users (run as root): a member who owns none
// of the files runs "Index neu". The index files are built anew in place and stay the owner's,
// each agreeing with its table; what he may not do there (the pack of a table with deleted
// records, a file he may not write) is told once, in its box, with the file, its owner, the
// missing right and who is to run it, and leaves the files as usable as they were.
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
#include "platform/xbase/index.h"
#include "support/case_name.h"
#include "support/other_users.h"
#include "support/run_context.h"
#include "tables_test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace tables;

namespace
{

QByteArray enc(const QString& p)
{
    return QFile::encodeName(p);
}

struct Case {
    const char* label;
    bool deleted;       // the candidate table holds a record marked as deleted
    const char* closed; // index files that only their owner may write (blank-separated)
    const char* told;   // what the one box of the refusal says besides file and owner
    int failures;       // as the closing box counts them
};

const Case kCases[] = {
    {"nothing in the way", false, "", "", 0},
    {"a record marked as deleted", true, "",
     "Was zu tun ist: Lassen Sie das Packen beim Indizieren (Datenbanken - Index neu) vom "
     "Eigentümer der Datei (nobody) ausführen.",
     1},
    {"an index file only its owner may write", false, "INNAME",
     "Ihnen fehlt das Schreibrecht für die Datei", 1},
    {"three index files only their owner may write", false, "INNAME INAVNR INPRNAME",
     "Ihnen fehlt das Schreibrecht für die Datei", 3},
};

// A data path laid down by the owner (this process as root, acting as other users in the tests).
class StickyDataPath : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!testsupport::runsAsRoot())
            GTEST_SKIP() << "needs root, to act as other users";
        ASSERT_TRUE(DATENPFADEINRICHTEN(context, nullptr)) << ui->log().join("\n").toStdString();
    }
    testtables::DataPathEnv env;
    ui::ScopedUi ui;
    edk::RunContext& context = testsupport::context();
    const QString dp = env.dp;
};

class StickyReindex : public StickyDataPath, public ::testing::WithParamInterface<Case>
{
};
using StickyReindexOwner = StickyDataPath;
using StickyPack = StickyDataPath;

TEST_P(StickyReindex, AMemberBuildsTheOwnersIndexFilesInPlace)
{
    const Case& c = GetParam();
    {
        std::unique_ptr<Db> db = context.engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
        ASSERT_TRUE(db);
        for (const char* name : {"Zander, Ida", "Adler, Udo", "Meier, Anna"})
            ASSERT_TRUE(db->appendBlank() && db->putStr("NAME", name) &&
                        db->putStr("AVNR", QString("A-") + name[0]) && db->flush());
        EXPECT_TRUE(db->close());
    }
    ASSERT_TRUE(REINDEX(context, nullptr, false));
    DATABASECLOSE(context);
    if (c.deleted) {
        std::unique_ptr<Db> db = context.engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
        ASSERT_TRUE(db && db->goTo(2) && db->deleteRecord() && db->flush());
        EXPECT_TRUE(db->close());
    }
    // The protected set-up: everything the administrator's (the first other user), the folder
    // the group's with the setgid and the sticky bit; the member is the second other user.
    ASSERT_TRUE(testsupport::protectedSetUp(dp));
    std::map<QString, QByteArray> closedBefore;
    for (const QString& order : QString(c.closed).split(' ', Qt::SkipEmptyParts)) {
        const QString closed = dp + order + ".CDX";
        ASSERT_EQ(::chmod(enc(closed).constData(), 0640), 0);
        QFile f(closed);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        closedBefore[closed] = f.readAll();
    }
    const testsupport::PassableFor toData(dp);

    ui->boxes.clear();
    ui->replies = {ui::Reply::Yes};
    bool done = false;
    {
        const testsupport::ActingAs member(testsupport::kSecondOtherUser,
                                           {testsupport::kSharedGroup});
        ASSERT_TRUE(member.ok());
        done = REINDEX(context, nullptr, true);
        DATABASECLOSE(context);
    }
    const QString shown = ui->log().join("\n");
    EXPECT_EQ(done, QString(c.told).isEmpty()) << shown.toStdString();
    EXPECT_EQ(ui->shown("Hinweis", "bin fix und fertig mit dem Indizieren"), done);

    // Every index file is still the owner's, with the folder's group, and agrees with its table
    // (the one the member may not write as it was).
    for (const IndexOrder& o : indexOrders()) {
        const QString path = dp + o.order + ".CDX";
        struct stat st {
        };
        ASSERT_EQ(::stat(enc(path).constData(), &st), 0) << path.toStdString();
        EXPECT_EQ(st.st_uid, testsupport::kFirstOtherUser) << path.toStdString();
        EXPECT_EQ(st.st_gid, testsupport::kSharedGroup) << path.toStdString();
        EXPECT_FALSE(xbase::Index::changeInterrupted(path.toStdString())) << path.toStdString();
    }
    EXPECT_EQ(context.engine().indexesDisagreeing(
                  dp + "PRUEFUNG.DBF", {dp + "INNR.CDX", dp + "INNRG2.CDX", dp + "INNAME.CDX",
                                        dp + "INAVNR.CDX", dp + "INTIND.CDX"}),
              QStringList());
    EXPECT_TRUE(QDir(dp).entryList({"~*"}, QDir::Files).isEmpty());
    for (const auto& [closed, before] : closedBefore) {
        QFile f(closed);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before) << closed.toStdString();
    }
    if (done)
        return;
    // The refusal: one box per table names each file, its owner, the right or run and who is
    // to run it; the closing box counts them without saying them again.
    int naming = 0;
    QString refusals;
    for (const ui::ShownBox& b : ui->boxes)
        if (b.text.contains(c.told)) {
            ++naming;
            refusals += b.text;
        }
    const QStringList closedOrders = QString(c.closed).split(' ', Qt::SkipEmptyParts);
    const bool bothTables = closedOrders.contains("INPRNAME") && closedOrders.size() > 1;
    EXPECT_EQ(naming, bothTables ? 2 : 1) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Eigentümer: nobody")) << shown.toStdString();
    for (const QString& order : closedOrders)
        EXPECT_EQ(refusals.count(dp + order + ".CDX"), 1) << shown.toStdString();
    EXPECT_TRUE(ui->shown("Problem !", "beim Indizieren sind " + QString::number(c.failures) +
                                           " Fehler aufgetreten !"))
        << shown.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, StickyReindex, ::testing::ValuesIn(kCases), testsupport::ByLabel{});

} // namespace

namespace
{

// The table's owner packs it in the protected set-up, where the imports' INPERSNR is another
// user's: he may not remove it, so it is built anew with the others and follows the pack's new
// numbering, instead of staying behind with the old one.
TEST_F(StickyReindexOwner, AnIndexFileTheRunMayNotRemoveFollowsThePack)
{
    const QString persnr = dp + "INPERSNR.CDX";
    {
        std::unique_ptr<Db> db = context.engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
        ASSERT_TRUE(db);
        for (const char* p : {"P-3", "P-1", "P-2"})
            ASSERT_TRUE(db->appendBlank() && db->putStr("PERSNR", p) && db->flush());
        ASSERT_TRUE(db->goTo(1) && db->deleteRecord() && db->flush());
        ASSERT_TRUE(db->createIndex(persnr, "PERSNR", {}));
        EXPECT_TRUE(db->close());
    }
    ASSERT_TRUE(testsupport::protectedSetUp(dp, [](const QString& f) {
        return f.startsWith("INPERSNR") ? testsupport::kSecondOtherUser
                                        : testsupport::kFirstOtherUser;
    }));
    const testsupport::PassableFor toData(dp);
    bool done = false;
    {
        const testsupport::ActingAs tableOwner(testsupport::kFirstOtherUser,
                                               {testsupport::kSharedGroup});
        ASSERT_TRUE(tableOwner.ok());
        done = REINDEX(context, nullptr, false, {}, {}, false);
        DATABASECLOSE(context);
    }
    EXPECT_TRUE(done) << ui->log().join("\n").toStdString();
    struct stat st {
    };
    ASSERT_EQ(::stat(enc(persnr).constData(), &st), 0) << "the file the run may not remove went";
    EXPECT_EQ(st.st_uid, testsupport::kSecondOtherUser);
    std::unique_ptr<Db> db = context.engine().open(dp + "PRUEFUNG.DBF", Share::Shared, true);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->recordCount(), 2u) << "the pack did not run";
    // The keys as another program's reader finds them: the new numbers.
    QString out;
    ASSERT_EQ(testsupport::runProgram(
                  "perl",
                  {QStringLiteral(EDK_SOURCE_DIR "/tests/platform/xbase/scripts/index_dump.pl"),
                   persnr, "C"},
                  &out),
              0)
        << out.toStdString();
    QStringList keys;
    for (const QString& l : out.split('\n', Qt::SkipEmptyParts))
        if (!l.startsWith('#'))
            keys << l.section('\t', 0, 0).trimmed() + "@" + l.section('\t', 1, 1);
    EXPECT_EQ(keys, (QStringList{"P-1@1", "P-2@2"}));
}

// Every pack (a candidate's removal, the examiners', the users', the weightings') goes through
// the engine's table: a member who may not rename the owner's table in the protected set-up is
// refused before the pack starts, told the file, its owner and who is to run it; the table keeps
// every record, its deleted one too.
TEST_F(StickyPack, AMembersPackIsRefusedBeforeItStartsWithFileAndOwner)
{
    {
        std::unique_ptr<Db> db = context.engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
        ASSERT_TRUE(db);
        for (const char* p : {"P-1", "P-2"})
            ASSERT_TRUE(db->appendBlank() && db->putStr("PERSNR", p) && db->flush());
        ASSERT_TRUE(db->goTo(1) && db->deleteRecord() && db->flush());
        EXPECT_TRUE(db->close());
    }
    DATABASECLOSE(context);
    ASSERT_TRUE(testsupport::protectedSetUp(dp));
    const testsupport::PassableFor toData(dp);
    bool packed = true;
    QString why;
    {
        const testsupport::ActingAs member(testsupport::kSecondOtherUser,
                                           {testsupport::kSharedGroup});
        ASSERT_TRUE(member.ok());
        std::unique_ptr<Db> db = context.engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        packed = db->pack();
        why = db->lastError();
        EXPECT_TRUE(db->close());
    }
    EXPECT_FALSE(packed);
    for (const QString& part :
         {dp + "PRUEFUNG.DBF", QString("Sticky-Bit"), QString("Eigentümer: nobody"),
          QString("Was zu tun ist: Lassen Sie das Packen der Tabelle vom "
                  "Eigentümer der Datei (nobody) ausführen.")})
        EXPECT_TRUE(why.contains(part)) << why.toStdString();
    std::unique_ptr<Db> db = context.engine().open(dp + "PRUEFUNG.DBF", Share::Shared, true);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->recordCount(), 2u);
    EXPECT_TRUE(QDir(dp).entryList({"~*"}, QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
