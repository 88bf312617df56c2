// The repeater-chain repair cut off at any write (the process killed there), and a time index
// whose tree leads to one page twice: at every cut each index file either agrees with its table
// or carries the mark of an unfinished change, and the next start leaves every table with all
// its records, every index agreeing with its table and no file of the run behind.
#include "tables_test_env.h"

#include "common/tables/Reindex.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/index.h"
#include "support/run_context.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using namespace tables;

namespace
{

Engine& engine()
{
    return testsupport::context().engine();
}

class ChainRepairCut : public ::testing::Test
{
  protected:
    testtables::DataPathEnv env;
    QString dp = env.dp;
    QString pristine = env.dir.path() + QStringLiteral("/pristine/");
    ui::ScopedUi ui;

    // A complete data path whose candidate table holds two repeaters (two records each) and
    // four single candidates, none with a time index yet, and every index file built.
    void SetUp() override
    {
        ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr))
            << ui->log().join("\n").toStdString();
        {
            std::unique_ptr<Db> db = engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
            ASSERT_TRUE(db) << engine().lastError().toStdString();
            const struct {
                const char *avnr, *name, *jahrG, *wh;
            } rows[] = {{"A-1", "Adam, Karl", "2024SO", ""}, {"A-2", "Bauer, Jan", "2024SO", ""},
                        {"A-3", "Clas, Eva", "2024SO", ""},  {"A-1", "Adam, Karl", "2025SO", "12"},
                        {"A-4", "Dorn, Udo", "2024WI", ""},  {"A-2", "Bauer, Jan", "2025WI", "12"},
                        {"A-5", "Ernst, Ida", "2024WI", ""}, {"A-6", "Fink, Ole", "2024WI", ""}};
            for (const auto& r : rows) {
                ASSERT_TRUE(db->appendBlank()) << db->lastError().toStdString();
                ASSERT_TRUE(db->putStr("AVNR", r.avnr) && db->putStr("NAME", r.name) &&
                            db->putStr("PLZ", "80331") && db->putStr("JAHR_G", r.jahrG) &&
                            db->putStr("WH", r.wh) && db->putDate("DATUM", QDate(2024, 5, 2)) &&
                            db->flush())
                    << db->lastError().toStdString();
            }
            EXPECT_TRUE(db->close());
        }
        ASSERT_TRUE(REINDEX(testsupport::context(), nullptr, false, "PRUEFUNG", {}, false));
        DATABASECLOSE(testsupport::context());
        QDir().mkpath(pristine);
        for (const QString& f : QDir(dp).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::copy(dp + f, pristine + f));
        ui->boxes.clear();
    }
    void TearDown() override
    {
        xbase::setFaultHook({});
        DATABASECLOSE(testsupport::context());
    }

    // The files of the data path as they were before the run.
    void restore()
    {
        for (const QString& f : QDir(dp).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(dp + f);
        for (const QString& f : QDir(pristine).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::copy(pristine + f, dp + f));
    }
    // The files of `dir`. An index file's journal (the engine keeps it beside the index once a
    // shared change wrote it) belongs to its index file and is not listed: it is followed only
    // while the index carries the mark of a change, which disagreeing() sees.
    QStringList files(const QString& dir) const
    {
        QStringList out;
        for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            if (!f.endsWith(QString::fromStdString(xbase::Index::journalPath(""))))
                out << f;
        return out;
    }
    QStringList avnrs(const QString& table)
    {
        QStringList out;
        std::unique_ptr<Db> db = engine().open(table, Share::Shared, true);
        EXPECT_TRUE(db) << engine().lastError().toStdString();
        for (uint32_t r = 1; db && r <= db->recordCount(); ++r)
            out << (db->goTo(r) ? db->str("AVNR").trimmed() : QStringLiteral("?"));
        return out;
    }
    // Each index file of the candidate table agrees with it (or, with `leftToStart`, carries
    // the mark of an unfinished change or was cut off while it was built and does not open,
    // both of which the start's index check rebuilds); the names of those that do not.
    QStringList disagreeing(bool leftToStart)
    {
        QStringList out;
        for (const IndexOrder& o : indexOrders()) {
            if (o.table != "PRUEFUNG")
                continue;
            const QString path = dp + o.order + ".CDX";
            const bool marked = engine().indexInterrupted(path);
            const bool unfinished = marked || !opens(path);
            if (!QFileInfo::exists(path) || (unfinished && !leftToStart) ||
                (!unfinished && engine().indexDisagrees(dp + "PRUEFUNG.DBF", path)))
                out << o.order;
        }
        return out;
    }
    bool opens(const QString& index)
    {
        std::unique_ptr<Db> db = engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive, true);
        return db && db->attachIndex(index) > 0;
    }
};

uint32_t get32(const QByteArray& b, qsizetype at)
{
    return uint32_t(uchar(b[at])) | uint32_t(uchar(b[at + 1])) << 8 |
           uint32_t(uchar(b[at + 2])) << 16 | uint32_t(uchar(b[at + 3])) << 24;
}

// A time index whose root's last child is its first one (a page met twice by a walk), or whose
// second leaf names the first as its right neighbour (a sibling chain that points back): a
// walk through it ends without handing out a record twice, and the start's index check
// rebuilds it with the usual box.
TEST_F(ChainRepairCut, TheStartRebuildsATimeIndexWhoseTreeLeadsBack)
{
    {
        std::unique_ptr<Db> db = engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
        ASSERT_TRUE(db) << engine().lastError().toStdString();
        for (uint32_t r = 1; r <= 600; ++r) {
            ASSERT_TRUE(r <= db->recordCount() || db->appendBlank());
            ASSERT_TRUE(db->goTo(r) && db->putStr("AVNR", QString("B-%1").arg(r)) &&
                        db->putStr("TINDEX", neuerZeitindex(QDate(2024, 5, 2), r,
                                                            QTime(10, int(r % 60), 0))) &&
                        db->flush())
                << db->lastError().toStdString();
        }
        EXPECT_TRUE(db->close());
    }
    ASSERT_TRUE(REINDEX(testsupport::context(), nullptr, false, "PRUEFUNG", "INTIND", false));
    DATABASECLOSE(testsupport::context());
    const QString intind = dp + "INTIND.CDX";
    QFile::remove(pristine + "INTIND.CDX");
    ASSERT_TRUE(QFile::copy(intind, pristine + "INTIND.CDX"));
    const struct {
        const char* what;
        bool sibling;
    } cases[] = {{"last child of the root is its first", false},
                 {"second leaf's right neighbour is the first", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(intind);
        ASSERT_TRUE(QFile::copy(pristine + "INTIND.CDX", intind));
        {
            QFile f(intind);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            QByteArray b = f.readAll();
            const uint32_t root = get32(b, 1536);
            const unsigned n = uchar(b[root + 2]) | uchar(b[root + 3]) << 8;
            ASSERT_GE(n, 2u);
            const auto child = [&](unsigned i) { return root + 12 + i * (25 + 8) + 25 + 4; };
            const auto be = [&](qsizetype at) {
                return uint32_t(uchar(b[at])) << 24 | uint32_t(uchar(b[at + 1])) << 16 |
                       uint32_t(uchar(b[at + 2])) << 8 | uint32_t(uchar(b[at + 3]));
            };
            if (c.sibling) {
                const uint32_t first = be(child(0)), second = be(child(1));
                for (int k = 0; k < 4; ++k)
                    b[second + 8 + k] = char(first >> (8 * k));
            } else {
                for (int k = 0; k < 4; ++k)
                    b[child(n - 1) + k] = b[child(0) + k];
            }
            ASSERT_TRUE(f.seek(0) && f.write(b) == b.size());
        }
        {
            std::unique_ptr<Db> db = engine().open(dp + "PRUEFUNG.DBF", Share::Shared);
            ASSERT_TRUE(db && db->attachIndex(intind) == 1 && db->setOrder(1));
            QSet<uint32_t> seen;
            int steps = 0, twice = 0;
            for (bool ok = db->seek(""); ok && !db->eof() && steps < 2000; ok = db->skip(), ++steps)
                twice += seen.contains(db->recno()) ? 1 : (seen.insert(db->recno()), 0);
            EXPECT_EQ(twice, 0);
            EXPECT_LT(steps, 2000);
            EXPECT_TRUE(db->close());
        }
        ui->boxes.clear();
        EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr))
            << ui->log().join("\n").toStdString();
        DATABASECLOSE(testsupport::context());
        EXPECT_TRUE(ui->shown("Datenbank-Reorganisation", "INTIND.CDX"))
            << ui->log().join("\n").toStdString();
        EXPECT_FALSE(engine().indexDisagrees(dp + "PRUEFUNG.DBF", intind));
    }
}

// Every record of the table as Python's dbfread reads it.
QByteArray peerRecords(const QString& table)
{
    const QString script = QStringLiteral(
        "import dbfread, json, sys\n"
        "print(json.dumps([dict(r) for r in dbfread.DBF(sys.argv[1], encoding='cp850')],"
        " default=str))\n");
    QString out;
    EXPECT_EQ(testsupport::runProgram(testsupport::systemPython(), {"-c", script, table}, &out), 0)
        << out.toStdString();
    return out.toUtf8();
}

// The re-index's chain repair holds the table alone and its records reach the file at the
// unlocks (before the "gesperrt" box and at the end). When those writes fail, the report names
// every record the run wrote, the file holds the old values, the next start finds the tables
// whole and every index agreeing, and a run after it repairs the chains.
TEST_F(ChainRepairCut, WritesThatFailAtTheUnlockAreReportedAndLeaveTheOldValues)
{
    const QByteArray before = peerRecords(dp + "PRUEFUNG.DBF");
    xbase::setFaultHook([](std::string_view at) { return at == "batch.records"; });
    const QString failed =
        folgeBerichtText(FOLGENUMMER(testsupport::context(), nullptr, false, 0, true).berichte);
    xbase::setFaultHook({});
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(failed.count(QStringLiteral("Satz >%1< konnte nicht gespeichert werden.").arg(n)),
                  1)
            << n << "\n"
            << failed.toStdString();
    EXPECT_EQ(peerRecords(dp + "PRUEFUNG.DBF"), before);

    ui->boxes.clear();
    EXPECT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {"PRUEFUNG"}, false))
        << ui->log().join("\n").toStdString();
    EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr)) << ui->log().join("\n").toStdString();
    DATABASECLOSE(testsupport::context());
    EXPECT_EQ(disagreeing(false).join(","), "");
    const QString repaired =
        folgeBerichtText(FOLGENUMMER(testsupport::context(), nullptr, false, 0, true).berichte);
    EXPECT_FALSE(repaired.contains("konnte nicht gespeichert werden")) << repaired.toStdString();
    EXPECT_NE(peerRecords(dp + "PRUEFUNG.DBF"), before);
    EXPECT_EQ(disagreeing(false).join(","), "");
}

// With more than a thousand records the held table also writes its records when a batch of
// them is full, inside the flush of one record. When that write fails, the report names exactly
// the records whose new values the file does not hold.
TEST_F(ChainRepairCut, AFullBatchThatCannotBeWrittenNamesExactlyTheRecordsLeftOld)
{
    {
        std::unique_ptr<Db> db = engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
        ASSERT_TRUE(db) << engine().lastError().toStdString();
        for (int i = 0; i < 1100; ++i)
            ASSERT_TRUE(db->appendBlank() && db->putStr("AVNR", QStringLiteral("B-%1").arg(i)) &&
                        db->putStr("NAME", QStringLiteral("Name %1").arg(i)) &&
                        db->putStr("JAHR_G", "2024SO") && db->flush())
                << db->lastError().toStdString();
        EXPECT_TRUE(db->close());
    }
    ASSERT_TRUE(REINDEX(testsupport::context(), nullptr, false, "PRUEFUNG", {}, false));
    // The first write of records after more than a batch of flushes: a batch end inside one.
    int flushes = 0;
    bool failed = false;
    xbase::setFaultHook([&](std::string_view at) {
        flushes += at == "record.write" ? 1 : 0;
        return at == "batch.records" && flushes > 1024 && !std::exchange(failed, true);
    });
    const QString report =
        folgeBerichtText(FOLGENUMMER(testsupport::context(), nullptr, false, 0, true).berichte);
    xbase::setFaultHook({});

    QSet<int> named, old;
    const QRegularExpression line(QStringLiteral("Satz >(\\d+)< konnte nicht gespeichert werden"));
    for (auto m = line.globalMatch(report); m.hasNext();)
        named << m.next().captured(1).toInt();
    const QJsonArray records = QJsonDocument::fromJson(peerRecords(dp + "PRUEFUNG.DBF")).array();
    ASSERT_EQ(records.size(), 1108);
    for (int r = 0; r < records.size(); ++r)
        if (records[r].toObject().value("TINDEX").toString().trimmed().isEmpty())
            old << r + 1;
    EXPECT_GT(old.size(), 8);
    EXPECT_LT(old.size(), 1108);
    EXPECT_EQ(named, old);
}

// The re-index's chain repair (holding the table alone, building the time index anew at its
// end) and the plausibility check's (asking first, keeping the time index current), each
// killed at every write of the engine in turn.
TEST_F(ChainRepairCut, KilledAtEveryWriteTheNextStartFindsEveryTableWholeAndEveryIndexAgreeing)
{
    const QStringList records = avnrs(dp + "PRUEFUNG.DBF");
    ASSERT_EQ(records.size(), 8);
    for (const bool reindexRun : {true, false}) {
        int n = 1, marked = 0;
        for (;; ++n) {
            SCOPED_TRACE(std::string(reindexRun ? "re-index" : "plausibility") +
                         " run killed at write " + std::to_string(n));
            ASSERT_LT(n, 2000);
            restore();
            const pid_t pid = fork();
            if (pid == 0) {
                int writes = 0;
                xbase::setFaultHook([&](std::string_view at) {
                    if (at != "record.read" && ++writes == n)
                        ::raise(SIGKILL);
                    return false;
                });
                ui->replies = {ui::Reply::Yes}; // "Satzfolge korrigieren"
                const FolgenErgebnis r =
                    FOLGENUMMER(testsupport::context(), nullptr, !reindexRun, 0, reindexRun);
                _exit(reindexRun || r.geschrieben ? 0 : 1);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

            // At the cut: no index file is stale without the mark.
            EXPECT_EQ(disagreeing(true).join(","), "");
            marked += disagreeing(false).isEmpty() ? 0 : 1;

            // The next start.
            ui->boxes.clear();
            EXPECT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {"PRUEFUNG"}, false))
                << ui->log().join("\n").toStdString();
            EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr))
                << ui->log().join("\n").toStdString();
            DATABASECLOSE(testsupport::context());
            EXPECT_EQ(avnrs(dp + "PRUEFUNG.DBF"), records);
            EXPECT_EQ(disagreeing(false).join(","), "");
            EXPECT_EQ(files(dp).join(",").toStdString(), files(pristine).join(",").toStdString());
            if (!WIFSIGNALED(status) || HasFailure())
                break;
        }
        std::printf("[ chain repair, %s ] kill points: %d, index files marked at the cut: %d\n",
                    reindexRun ? "re-index" : "plausibility check", n - 1, marked);
        EXPECT_GT(n, 1);
        if (HasFailure())
            return;
    }
}

} // namespace
