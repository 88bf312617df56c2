// A run that appends candidates under the table's file lock writes its records at the end of its
// batch, and the header's count after them. Killed in between, it leaves complete records behind
// the count: the next start takes them into the table (read back with Python's dbf and
// dbfread), rebuilds the index files and says so; a table with nothing behind its count stays
// untouched.
#include "tables_test_env.h"

#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
#include "platform/xbase/fault.h"
#include "support/run_context.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace tables;

namespace
{

Engine& engine()
{
    return testsupport::context().engine();
}

// The AVNR of every record as two independent readers read the table: Python's dbf module,
// which reads as many records as the header counts, and dbfread, which reads up to the end mark.
struct PeerView {
    QStringList counted, toTheEnd;
};
PeerView readByPeers(const QString& file)
{
    const QString script = QStringLiteral(
        "import dbf, dbfread, json, sys\n"
        "t = dbf.Table(sys.argv[1])\n"
        "t.open(dbf.READ_ONLY)\n"
        "counted = [r['avnr'].strip() for r in t]\n"
        "t.close()\n"
        "ends = [r['AVNR'].strip() for r in dbfread.DBF(sys.argv[1], encoding='cp850')]\n"
        "print(json.dumps([counted, ends]))\n");
    QString out;
    const int rc = testsupport::runProgram(testsupport::systemPython(), {"-c", script, file}, &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    const QJsonArray both = QJsonDocument::fromJson(out.toUtf8()).array();
    PeerView v;
    for (const QJsonValue& a : both[0].toArray())
        v.counted << a.toString();
    for (const QJsonValue& a : both[1].toArray())
        v.toTheEnd << a.toString();
    return v;
}

class KeptRecords : public ::testing::Test
{
  protected:
    testtables::DataPathEnv env;
    QString dp = env.dp;
    QString table = dp + "PRUEFUNG.DBF";
    ui::ScopedUi ui;

    // A complete data path whose candidate table holds three candidates, every index built.
    void SetUp() override
    {
        ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr))
            << ui->log().join("\n").toStdString();
        {
            std::unique_ptr<Db> db = engine().open(table, Share::Exclusive);
            ASSERT_TRUE(db) << engine().lastError().toStdString();
            for (const char* avnr : {"A-1", "A-2", "A-3"})
                ASSERT_TRUE(db->appendBlank() && db->putStr("AVNR", avnr) &&
                            db->putStr("NAME", QString("Alt %1").arg(avnr)) && db->flush())
                    << db->lastError().toStdString();
            EXPECT_TRUE(db->close());
        }
        ASSERT_TRUE(REINDEX(testsupport::context(), nullptr, false, "PRUEFUNG", {}, false));
        DATABASECLOSE(testsupport::context());
        ui->boxes.clear();
    }
    void TearDown() override { DATABASECLOSE(testsupport::context()); }

    // A run that appends `rows` candidates (AVNR `prefix` + 1, 2, ...) to the shared table under
    // its file lock, keeping every index file of the table current, killed right after its
    // records were written; with `takeBack`, after it appended one more and took that back, before
    // the file was shortened.
    void killedBatch(int rows, const QString& prefix, bool takeBack = false)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            std::unique_ptr<Db> db = engine().open(table, Share::Shared);
            bool ok = db != nullptr;
            for (const IndexOrder& o : indexOrders())
                ok = ok && (o.table != "PRUEFUNG" || db->attachIndex(dp + o.order + ".CDX") > 0);
            ok = ok && db->lockFile();
            for (int i = 1; ok && i <= rows; ++i)
                ok = db->appendBlank() && db->putStr("AVNR", prefix + QString::number(i)) &&
                     db->putStr("NAME", QString("Neu %1").arg(i)) && db->flush();
            if (ok && takeBack) {
                ok = db->appendBlank() && db->putStr("AVNR", "Z-1") && db->flush();
                xbase::setFaultHook([](std::string_view at) {
                    if (at == "discard.shorten")
                        ::raise(SIGKILL);
                    return false;
                });
                if (ok)
                    (void)db->discardAppended();
                _exit(1);
            }
            // Killed at the end of its batch, once the records are written and before the
            // header counts them.
            xbase::setFaultHook([](std::string_view at) {
                if (at == "batch.header")
                    ::raise(SIGKILL);
                return false;
            });
            if (ok)
                (void)db->unlockAll();
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    // The next start's table and index checks.
    void nextStart()
    {
        EXPECT_TRUE(DAT_PRUEF(testsupport::context(), nullptr))
            << ui->log().join("\n").toStdString();
        EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr))
            << ui->log().join("\n").toStdString();
        DATABASECLOSE(testsupport::context());
    }

    std::map<QString, QByteArray> digests()
    {
        std::map<QString, QByteArray> out;
        for (const QString& f : QDir(dp).entryList(QDir::Files | QDir::Hidden)) {
            QFile file(dp + f);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            out[f] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        }
        return out;
    }
};

TEST_F(KeptRecords, TheStartKeepsTheWholeRecordsAKilledBatchLeftBehindTheCount)
{
    const int rows = 300;
    const struct {
        const char* what;
        // What happens to the file after the kill: the last record torn (the end mark and half
        // of it gone), or the record at `foreignAt` (1-based, behind the count) beginning with
        // a byte that is no deletion flag.
        bool torn;
        int foreignAt;
        int kept;
        bool cut;
    } cases[] = {
        {"killed after its last record", false, 0, rows, false},
        {"the last record torn", true, 0, rows - 1, true},
        {"a record that begins with no deletion flag", false, 101, 100, true},
    };
    // Each case goes on from the table the one before left.
    QStringList expected{"A-1", "A-2", "A-3"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString prefix = QString("B%1-").arg(&c - cases);
        killedBatch(rows, prefix);
        {
            QFile f(table);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            const QByteArray head = f.read(12);
            const qint64 headerLength = uchar(head[8]) | uchar(head[9]) << 8;
            const qint64 recordLength = uchar(head[10]) | uchar(head[11]) << 8;
            const qint64 counted = expected.size();
            ASSERT_EQ(f.size(), headerLength + (counted + rows) * recordLength + 1);
            if (c.torn) {
                ASSERT_TRUE(f.resize(f.size() - 1 - recordLength / 2));
            }
            if (c.foreignAt > 0) {
                ASSERT_TRUE(f.seek(headerLength + (counted + c.foreignAt - 1) * recordLength) &&
                            f.putChar('X'));
            }
        }
        // The records are in the file, but a reader that goes by the count does not see them.
        ASSERT_EQ(readByPeers(table).counted, expected);

        ui->boxes.clear();
        nextStart();
        for (int i = 1; i <= c.kept; ++i)
            expected << prefix + QString::number(i);
        const PeerView after = readByPeers(table);
        EXPECT_EQ(after.counted, expected);
        EXPECT_EQ(after.toTheEnd, expected);
        for (const IndexOrder& o : indexOrders()) {
            if (o.table != "PRUEFUNG")
                continue;
            const QString index = dp + o.order + ".CDX";
            EXPECT_FALSE(engine().indexInterrupted(index) || engine().indexDisagrees(table, index))
                << o.order.toStdString();
        }
        const QString said = QString("wurden %1 Datensätze eines abgebrochenen Laufs "
                                     "wiederhergestellt.")
                                 .arg(c.kept);
        EXPECT_TRUE(ui->shown("Datenbank-Überprüfung", said)) << ui->log().join("\n").toStdString();
        EXPECT_EQ(ui->shown("Datenbank-Überprüfung", "Unvollständige Daten"), c.cut);
        if (HasFailure())
            return;
    }
}

TEST_F(KeptRecords, NothingBehindTheCountLeavesEveryFileAsItWasAndSaysNothing)
{
    const std::map<QString, QByteArray> before = digests();
    nextStart();
    EXPECT_EQ(ui->log().join("\n"), QString());
    EXPECT_TRUE(digests() == before);
}

// A run that took back a record it had appended, cut off before the file was shortened: the
// record lies behind the count, marked as deleted, and does not come back.
TEST_F(KeptRecords, ARecordTheRunTookBackStaysGone)
{
    killedBatch(5, "B-", true);
    nextStart();
    const QStringList expected{"A-1", "A-2", "A-3", "B-1", "B-2", "B-3", "B-4", "B-5"};
    const PeerView after = readByPeers(table);
    EXPECT_EQ(after.counted, expected);
    EXPECT_EQ(after.toTheEnd, expected);
    EXPECT_FALSE(ui->shown("Datenbank-Überprüfung", "wiederhergestellt"))
        << ui->log().join("\n").toStdString();
    EXPECT_FALSE(engine().indexDisagrees(table, dp + "INAVNR.CDX"));
}

} // namespace
