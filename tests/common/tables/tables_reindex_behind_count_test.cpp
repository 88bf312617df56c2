// "Index neu" on a table where a workstation that died left records behind the count (a batch
// cut off before its count): the records are taken into the table before any index file is
// built, and every index file of the table is built with them, whichever order was asked for;
// none is built around them, and the table's count is what its size says.
#include "tables_test_env.h"

#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/table.h"
#include "support/run_context.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace tables;

namespace
{

class ReindexBehindCount : public ::testing::Test
{
  protected:
    testtables::DataPathEnv env;
    ui::ScopedUi ui;

    void SetUp() override
    {
        edk::RunContext& context = testsupport::context();
        ASSERT_TRUE(DATENPFADEINRICHTEN(context, nullptr)) << ui->log().join("\n").toStdString();
        std::unique_ptr<Db> db = context.engine().open(env.dp + "PRUEFUNG.DBF", Share::Exclusive);
        ASSERT_TRUE(db);
        for (const char* name : {"Adam, Karl", "Bauer, Jan"})
            ASSERT_TRUE(db->appendBlank() && db->putStr("AVNR", "A-1") &&
                        db->putStr("NAME", name) && db->putStr("JAHR", "2023WI") &&
                        db->putStr("PNR", "11") && db->flush());
        EXPECT_TRUE(db->close());
        ASSERT_TRUE(REINDEX(context, nullptr, false, {}, {}, false));
        DATABASECLOSE(context);
        ui->boxes.clear();
    }
    void TearDown() override { DATABASECLOSE(testsupport::context()); }

    // A batch of two appends by a workstation of this engine that dies as it is about to write
    // its count: its records stand behind the count.
    void leaveDeadBatch()
    {
        const std::string path = (env.dp + "PRUEFUNG.DBF").toStdString();
        const pid_t pid = ::fork();
        if (pid == 0) {
            xbase::setFaultHook([](std::string_view step) {
                if (step == "batch.header")
                    ::raise(SIGKILL);
                return false;
            });
            xbase::Table t;
            xbase::Error err;
            bool ok = t.open(path, xbase::ShareMode::Shared, false, err) && t.lockFile(err);
            for (const char* name : {"Clas, Eva", "Dorn, Udo"})
                ok = ok && t.appendRecord(
                               [&](xbase::Error& e) {
                                   return t.putString("AVNR", "A-9", e) &&
                                          t.putString("NAME", name, e);
                               },
                               err);
            _exit(ok && t.unlockAll(&err) ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the batch was not cut off before its count";
    }

    // The table's count as its header and as its size give it.
    std::pair<uint32_t, uint32_t> counts() const
    {
        QFile f(env.dp + "PRUEFUNG.DBF");
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        const auto u = [&](int at, int n) {
            uint32_t v = 0;
            for (int k = n - 1; k >= 0; --k)
                v = v << 8 | uint8_t(b[at + k]);
            return v;
        };
        return {u(4, 4), uint32_t((uint32_t(b.size()) - u(8, 2)) / u(10, 2))};
    }
};

TEST_F(ReindexBehindCount, IndexNeuOfOneOrderTakesTheRecordsInAndBuildsEveryFile)
{
    ASSERT_NO_FATAL_FAILURE(leaveDeadBatch());
    ASSERT_EQ(counts(), std::make_pair(2u, 4u));
    edk::RunContext& context = testsupport::context();
    ASSERT_TRUE(REINDEX(context, nullptr, false, "PRUEFUNG", "INNR", false))
        << ui->log().join("\n").toStdString();
    EXPECT_EQ(counts(), std::make_pair(4u, 4u)) << "records stay behind the count";
    for (const IndexOrder& o : indexOrders()) {
        if (o.table != "PRUEFUNG")
            continue;
        const QString index = env.dp + o.order + ".CDX";
        EXPECT_TRUE(QFileInfo::exists(index)) << o.order.toStdString();
        EXPECT_FALSE(context.engine().indexInterrupted(index)) << o.order.toStdString();
        EXPECT_FALSE(context.engine().indexDisagrees(env.dp + "PRUEFUNG.DBF", index))
            << o.order.toStdString() << " lacks the records taken in";
    }
    EXPECT_TRUE(ui->log().join("\n").contains("wurden 2 Datensätze eines abgebrochenen Laufs"))
        << ui->log().join("\n").toStdString();
}

} // namespace
