// The pack of a deletion (the candidates' pack that the list deletion and the single deletion
// end with) killed at each step of its swap, then the start: the start follows the pack's record,
// and where it finishes the pack it says so, naming the table and that the deleted records are
// removed now; where it undoes it, the copy it put back is named. Either way every record that was
// not deleted is in the table once, and the deleted ones are marked or gone.
#include "real_tables_fixture.h"

#include "common/tables/Tabellen_Packen.h"

#include <string_view>

namespace
{

// The records of the table: not deleted (as "NAME") and how many are on file.
struct OnFile {
    QStringList kept;
    uint32_t count = 0;
};
OnFile onFile(const QString& file)
{
    OnFile out;
    std::unique_ptr<Db> db = testsupport::context().engine().open(file, Share::Shared, true);
    if (!db || !db->isOpen())
        return out;
    out.count = db->recordCount();
    for (uint32_t r = 1; r <= out.count; ++r)
        if (db->goTo(r) && !db->deleted())
            out.kept << db->str("NAME").trimmed();
    db->closeUnchanged();
    out.kept.sort();
    return out;
}

class CutPackStart : public RealTables
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr));
        ASSERT_NO_FATAL_FAILURE(fill(dp + "PRUEFUNG.DBF", sampleCandidates()));
        ASSERT_TRUE(REINDEX(testsupport::context(), nullptr, false));
        DATABASECLOSE(testsupport::context());
        // The deletion's mark on the disk, the pack still to come.
        std::unique_ptr<Db> db =
            testsupport::context().engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        ASSERT_TRUE(db->goTo(2) && db->deleteRecord() && db->close());
    }
    void TearDown() override
    {
        xbase::setFaultHook({});
        RealTables::TearDown();
    }
};

} // namespace

TEST_F(CutPackStart, AStartThatFinishesACutOffDeletionsPackSaysWhatItFinished)
{
    const QString table = dp + "PRUEFUNG.DBF";
    const OnFile before = onFile(table);
    ASSERT_EQ(before.count, 4u);
    ASSERT_EQ(before.kept.size(), 3);
    const QString pristine = env.dir.path() + "/pristine/";
    QDir().mkpath(pristine);
    for (const QString& f : QDir(dp).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(dp + f, pristine + f));
    int finished = 0, n = 1;
    for (;; ++n) {
        SCOPED_TRACE("killed at step " + std::to_string(n));
        ASSERT_LT(n, 60) << "the pack never got through";
        for (const QString& f : QDir(dp).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(dp + f);
        for (const QString& f : QDir(pristine).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(pristine + f, dp + f));
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The deletion's pack, as the list deletion runs it on its own open of the table.
            std::unique_ptr<Db> db = testsupport::context().engine().open(table, Share::Exclusive);
            int seen = 0;
            xbase::setFaultHook([&](std::string_view at) {
                if ((at.starts_with("swap.") || at.starts_with("pack.backup") ||
                     at.starts_with("pack.rename") || at.starts_with("pack.cleanup")) &&
                    !at.starts_with("swap.wait") && ++seen == n)
                    ::raise(SIGKILL);
                return false;
            });
            const bool ok = db && db->isOpen() && tables::packen(*db) && db->close();
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
        if (WIFEXITED(status))
            break;
        const bool recordLeft = xbase::swapPending(table.toStdString());
        ui->boxes.clear();
        ui->replies.clear();
        ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr))
            << ui->log().join("\n").toStdString();
        DATABASECLOSE(testsupport::context());
        const OnFile after = onFile(table);
        EXPECT_EQ(after.kept, before.kept);
        const QString said = ui->log().join("\n");
        if (after.count == 3u && recordLeft) {
            ++finished;
            EXPECT_TRUE(said.contains(table) && said.contains("zu Ende geführt") &&
                        said.contains("gelöschten Sätze sind entfernt"))
                << said.toStdString();
        } else {
            EXPECT_EQ(after.count, 4u);
            EXPECT_FALSE(said.contains("zu Ende geführt")) << said.toStdString();
        }
        if (HasFailure())
            return;
    }
    EXPECT_GT(finished, 0) << "no kill left a pack to finish";
}
