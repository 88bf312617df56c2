// "Index neu" from the main window's menu, run by a member of the data folder's group in the
// protected set-up (the folder with the setgid and the sticky bit, every file of it the
// administrator's), with real other users (run as root): the index files are built anew in place
// and stay the administrator's, each agreeing with its table. Where the candidate table holds a
// record marked as deleted, the pack that the member may not run there is refused in one box
// that names the table, its owner and who is to run it; the index files are built all the same.
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/support/shell_fixture.h"
#include "platform/xbase/index.h"
#include "support/other_users.h"

#include <sys/stat.h>
#include <unistd.h>

using shelltest::ShellTest;

namespace
{

QByteArray enc(const QString& p)
{
    return QFile::encodeName(p);
}

} // namespace

TEST_F(ShellTest, IndexNeuOfAMemberBuildsTheOwnersIndexFilesInPlace)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as other users";
    edk::RunContext& context = testsupport::context();
    const QString dp = dir(QStringLiteral("DATEN"));
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "with a record marked as deleted" : "nothing in the way");
        ASSERT_TRUE(QDir(dp).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(dp));
        ASSERT_TRUE(tables::DATENPFADEINRICHTEN(context, nullptr))
            << ui->log().join("\n").toStdString();
        {
            auto db = context.engine().open(dp + "PRUEFUNG.DBF", tables::Share::Exclusive);
            ASSERT_TRUE(db);
            for (const char* name : {"Zander, Ida", "Adler, Udo", "Meier, Anna"})
                ASSERT_TRUE(db->appendBlank() && db->putStr("NAME", name) &&
                            db->putStr("AVNR", QString("A-") + name[0]) && db->flush());
            if (deleted) {
                ASSERT_TRUE(db->goTo(2) && db->deleteRecord() && db->flush());
            }
            EXPECT_TRUE(db->close());
        }
        tables::DATABASECLOSE(context);
        ASSERT_TRUE(testsupport::protectedSetUp(dp));
        const testsupport::PassableFor toData(dp);
        makeShell();
        ui->boxes.clear();
        ui->replies = {ui::Reply::Yes};
        {
            const testsupport::ActingAs member(testsupport::kSecondOtherUser,
                                               {testsupport::kSharedGroup});
            ASSERT_TRUE(member.ok());
            shell->runCommand(28763);
            tables::DATABASECLOSE(context);
        }
        shell.reset();
        const QString shown = ui->log().join("\n");
        EXPECT_TRUE(ui->shown("Anfrage", "Wünschen Sie eine erneute Indizierung ?"));
        EXPECT_EQ(ui->shown("Hinweis", "bin fix und fertig mit dem Indizieren"), !deleted)
            << shown.toStdString();
        EXPECT_FALSE(shown.contains("Fehler bei Indizierung")) << shown.toStdString();
        int refusals = 0;
        for (const ui::ShownBox& b : ui->boxes)
            refusals += b.text.contains("Eigentümer der Datei (nobody)") ? 1 : 0;
        EXPECT_EQ(refusals, deleted ? 1 : 0) << shown.toStdString();
        QStringList candidates;
        for (const tables::IndexOrder& o : tables::indexOrders()) {
            const QString path = dp + o.order + ".CDX";
            struct stat st {
            };
            ASSERT_EQ(::stat(enc(path).constData(), &st), 0) << path.toStdString();
            EXPECT_EQ(st.st_uid, testsupport::kFirstOtherUser) << path.toStdString();
            EXPECT_FALSE(xbase::Index::changeInterrupted(path.toStdString()));
            if (o.table == QLatin1String("PRUEFUNG"))
                candidates << path;
        }
        EXPECT_EQ(context.engine().indexesDisagreeing(dp + "PRUEFUNG.DBF", candidates),
                  QStringList());
    }
}
