// The reorganisation on the real table engine: every failure and every kill leaves the original
// intact, the swap keeps the table from other processes, and the result is sorted and indexed as
// asked.

#include "real_tables_fixture.h"

#include "../../platform/xbase/swap_power_cut.h"

#include <chrono>
#include <thread>

// Every failure keeps the original table and memo, and the backup copies of an earlier run (a
// refused step removes nothing): with earlier backups, the first two renames set them aside.
TEST_F(RealTables, EveryReorganisationFailureKeepsTheOriginal)
{
    struct Case {
        const char* what;
        FailingEngine::Fail fail;
        int failRename; // 1-based number of the rename that fails, 0 none
        bool holdOpen;  // another open holds the table
        bool physicalSort;
        bool earlierBackups = false; // PRUEFUNG.DBF.BAK and .FPT.BAK of an earlier run stand
    } cases[] = {
        {"creation fails", FailingEngine::Create, 0, false, false},
        {"append fails", FailingEngine::Append, 0, false, false},
        {"a record is lost", FailingEngine::DropRecord, 0, false, false},
        {"physical sort fails", FailingEngine::Sort, 0, false, true},
        {"table cannot be moved aside", FailingEngine::None, 1, false, false},
        {"memo cannot be moved aside", FailingEngine::None, 2, false, false},
        {"new table cannot take the name", FailingEngine::None, 3, false, false},
        {"new memo cannot take the name", FailingEngine::None, 4, false, false},
        {"table in use elsewhere", FailingEngine::None, 0, true, false},
        {"append fails, earlier backups", FailingEngine::Append, 0, false, false, true},
        {"table cannot be moved aside, earlier backups", FailingEngine::None, 1, false, false,
         true},
        {"memo cannot be moved aside, earlier backups", FailingEngine::None, 2, false, false, true},
        {"new memo cannot take the name, earlier backups", FailingEngine::None, 3, false, false,
         true},
        {"new table cannot take the name, earlier backups", FailingEngine::None, 4, false, false,
         true},
        {"in use elsewhere, earlier backups", FailingEngine::None, 0, true, false, true},
    };
    for (const Case& c : cases) {
        QDir(dp).removeRecursively();
        QDir().mkpath(dp);
        ASSERT_TRUE(testsupport::context().engine().create(dp + "PRUEFUNG.DBF",
                                                           oldCandidateLayout(), false));
        fill(dp + "PRUEFUNG.DBF", sampleCandidates());
        const QByteArray dbf = digest(dp + "PRUEFUNG.DBF");
        const QByteArray fpt = digest(dp + "PRUEFUNG.FPT");
        ASSERT_FALSE(fpt.isEmpty());
        for (const char* bak : {"PRUEFUNG.DBF.BAK", "PRUEFUNG.FPT.BAK"}) {
            QFile f(dp + bak);
            if (c.earlierBackups) {
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(QByteArray("earlier ") + bak);
            }
        }

        FailingEngine failing;
        failing.fail = c.fail;
        int renames = 0;
        testsupport::context().renameFile = [&](const QString& a, const QString& b) {
            return ++renames == c.failRename ? false : QFile::rename(a, b);
        };
        std::unique_ptr<Db> holder;
        if (c.holdOpen)
            holder = failing.real().open(dp + "PRUEFUNG.DBF", Share::Shared, false);
        ui->boxes.clear();

        EXPECT_FALSE(REORG(testsupport::context(), nullptr, "PRUEFUNG", {}, false, c.physicalSort))
            << c.what;
        holder.reset();
        EXPECT_EQ(digest(dp + "PRUEFUNG.DBF"), dbf) << c.what;
        EXPECT_EQ(digest(dp + "PRUEFUNG.FPT"), fpt) << c.what;
        for (const char* bak : {"PRUEFUNG.DBF.BAK", "PRUEFUNG.FPT.BAK"}) {
            QFile f(dp + bak);
            EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing"),
                      c.earlierBackups ? QByteArray("earlier ") + bak : QByteArray("missing"))
                << c.what << " " << bak;
        }
        EXPECT_TRUE(leftovers().isEmpty()) << c.what << leftovers().join(",").toStdString();
        EXPECT_TRUE(
            ui->log().join("\n").contains("Die ursprüngliche Datei ist unverändert erhalten."))
            << c.what;
        EXPECT_FALSE(ui->shown("Hinweis", "beendet.")) << c.what;
    }
}

// A reorganisation killed at each step (while it builds the index files, before each rename of
// its swap, before it marks the swap done, and not at all): the next open finds the table, its
// memo and its index files all old or all new, and the next start's table check finds the table
// with every record and its own note, every index agreeing with it, puts back a table moved
// aside and says from which copy, and leaves no file of the run behind.
TEST_F(RealTables, ReorganisationKilledAtAnyStepOfItsSwapIsUndoneByTheNextStart)
{
    std::vector<Candidate> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back({QString("A-%1").arg(i, 3, 10, QChar('0')),
                        QString("Name %1").arg(59 - i, 3, 10, QChar('0')), "10115", "2024SO",
                        QString("%1").arg(i, 5, 10, QChar('0')), "", "",
                        QString("Notiz von A-%1").arg(i, 3, 10, QChar('0')), i % 4 == 1});
    edk::RunContext& ctx = testsupport::context();
    QStringList indexes{"INPERSNR.CDX"};
    for (const IndexOrder& o : indexOrders())
        if (o.table == "PRUEFUNG")
            indexes << o.order + ".CDX";
    const auto files = [&](const QString& folder) {
        std::map<QString, QByteArray> out;
        for (const QString& f : QStringList{"PRUEFUNG.DBF", "PRUEFUNG.FPT"} + indexes)
            out[f] = digest(folder + f);
        return out;
    };
    const QString copy = env.dir.path() + "/kopie/";
    const auto saved = ctx.renameFile;
    int restored = 0, n = 1;
    for (;; ++n) {
        SCOPED_TRACE("killed at step " + std::to_string(n));
        ASSERT_LT(n, 50);
        QDir(dp).removeRecursively();
        QDir().mkpath(dp);
        ASSERT_TRUE(ctx.engine().create(dp + "PRUEFUNG.DBF", oldCandidateLayout(), false));
        fill(dp + "PRUEFUNG.DBF", rows);
        {
            // The index files of the old record numbers, the imports' order among them.
            std::unique_ptr<Db> db = ctx.engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
            ASSERT_TRUE(db && db->createIndex(dp + "INPERSNR.CDX", "AVNR", {}));
            for (const IndexOrder& o : indexOrders()) {
                if (o.table == "PRUEFUNG") {
                    ASSERT_TRUE(db->createIndex(dp + o.order + ".CDX", o.keyExpr, {}));
                }
            }
            EXPECT_TRUE(db->close());
        }
        const auto before = files(dp);
        DATABASECLOSE(ctx);
        const pid_t pid = fork();
        if (pid == 0) {
            int steps = 0;
            bool building = false;
            const auto step = [&] {
                if (++steps == n)
                    ::raise(SIGKILL);
            };
            // The first write of an index file, then the swap's records and renames.
            xbase::setFaultHook([&](std::string_view at) {
                if (at == "index.write" && !building) {
                    building = true;
                    step();
                } else if (at == "swap.record" && building) {
                    step();
                }
                return false;
            });
            ctx.renameFile = [&](const QString& a, const QString& b) {
                step();
                return QFile::rename(a, b);
            };
            _exit(REORG(ctx, nullptr, "PRUEFUNG", "NAME") ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ctx.renameFile = saved;

        // The next open, on a copy of the data path: all old, or all new and agreeing.
        QDir(copy).removeRecursively();
        QDir().mkpath(copy);
        // The swap record first: the files of its run are younger than it.
        for (const QString& f : QDir(dp).entryList({"~SW_*"}, QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::copy(dp + f, copy + f));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (const QString& f : QDir(dp).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFileInfo::exists(copy + f) || QFile::copy(dp + f, copy + f));
        ASSERT_NE(xbase::recoverSwap((copy + "PRUEFUNG.DBF").toStdString(),
                                     xbase::SwapSubject::TableFiles,
                                     definedIndexFiles(copy + "PRUEFUNG.DBF"))
                      .kind,
                  xbase::SwapRecovery::Kind::Failed);
        const auto after = files(copy);
        if (after != before) {
            for (const auto& [f, d] : after) {
                EXPECT_NE(d, before.at(f)) << f.toStdString() << " is still the old file";
                if (f.startsWith("IN") && !d.isEmpty()) {
                    EXPECT_FALSE(ctx.engine().indexDisagrees(copy + "PRUEFUNG.DBF", copy + f))
                        << f.toStdString();
                }
            }
            EXPECT_TRUE(after.at("INPERSNR.CDX").isEmpty());
        }

        // The next start (an old layout it finds is reorganised after the question).
        ui->boxes.clear();
        ui->replies = {ui::Reply::Yes};
        EXPECT_TRUE(DAT_PRUEF(ctx, nullptr, {"PRUEFUNG"}, false))
            << ui->log().join("\n").toStdString();
        DATABASECLOSE(testsupport::context());
        if (ui->shown("Datenbank-Überprüfung", "wiederhergestellt"))
            ++restored;
        EXPECT_FALSE(ui->shown("Datenbank-Überprüfung", "neu angelegt"));
        const QJsonObject t = readDbf(dp + "PRUEFUNG.DBF");
        QStringList got, want;
        for (const auto& r : t["records"].toArray())
            got << r.toObject()["AVNR"].toString().trimmed() + "=" +
                       r.toObject()["NOTIZ"].toString();
        for (const Candidate& c : rows)
            if (!c.deleted)
                want << c.avnr + "=" + c.notiz;
        got.sort();
        EXPECT_EQ(got, want);
        for (const QString& f : indexes) {
            if (QFileInfo::exists(dp + f)) {
                EXPECT_FALSE(ctx.engine().indexDisagrees(dp + "PRUEFUNG.DBF", dp + f))
                    << f.toStdString();
            }
        }
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
        EXPECT_TRUE(QDir(dp).entryList({"~*"}, QDir::Files | QDir::Hidden).isEmpty());
        if (!WIFSIGNALED(status) || HasFailure())
            break;
    }
    QDir(copy).removeRecursively();
    std::printf("[ reorganisation ] kill points: %d, restored from a copy: %d\n", n - 1, restored);
    EXPECT_GT(restored, 0);
}

// The temporary table of a reorganisation killed before its swap goes with the next one; one
// that another run still holds stays.
TEST_F(RealTables, TheNextReorganisationRemovesTheTemporaryTableOfAKilledOne)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    DATABASECLOSE(testsupport::context());
    auto& engine = testsupport::context().engine();
    ASSERT_TRUE(engine.create(dp + "RGABC123N_PRUEFUNG.DBF", DBSTRUC_PRUEFUNG(), false));
    ASSERT_TRUE(engine.create(dp + "RGDEF456N_PRUEFUNG.DBF", DBSTRUC_PRUEFUNG(), false));
    std::unique_ptr<Db> held = engine.open(dp + "RGDEF456N_PRUEFUNG.DBF", Share::Exclusive);
    ASSERT_TRUE(held && held->isOpen());
    ASSERT_TRUE(REORG(testsupport::context(), nullptr, "PRUEFUNG", "keine Sortierung"))
        << ui->log().join("\n").toStdString();
    held.reset();
    EXPECT_EQ(QDir(dp).entryList({"RG*"}, QDir::Files),
              (QStringList{"RGDEF456N_PRUEFUNG.DBF", "RGDEF456N_PRUEFUNG.FPT"}));
}

TEST_F(RealTables, ReorganisationSortsByFieldOrPhysically)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    auto names = [&] {
        QStringList out;
        for (const auto& r : readDbf(dp + "PRUEFUNG.DBF")["records"].toArray())
            out << r.toObject()["AVNR"].toString();
        return out;
    };
    ASSERT_TRUE(REORG(testsupport::context(), nullptr, "PRUEFUNG", "keine Sortierung"));
    EXPECT_EQ(names(), (QStringList{"A-300", "A-100", "A-200", "A-050"}));
    ASSERT_TRUE(REORG(testsupport::context(), nullptr, "PRUEFUNG", "NAME"));
    EXPECT_EQ(names(), (QStringList{"A-050", "A-100", "A-300",
                                    "A-200"})); // Adam, Bauer, Zeller, Özdemir (OEM order)
    ASSERT_TRUE(REORG(testsupport::context(), nullptr, "PRUEFUNG", {}, false, true));
    EXPECT_EQ(names(), (QStringList{"A-050", "A-100", "A-200",
                                    "A-300"})); // 2024WI x3 by AV number, then 2025SO
}

// The reorganisation builds the table's index files from the new table and swaps them in with
// it: right after the run every order of the candidates agrees with the new record numbers
// (CDX and NTX), and the imports' own order is gone. An index that cannot be built, or a rename
// that fails at any step of the swap, leaves the table and every index file as they were.
TEST_F(RealTables, ReorganisationSwapsInIndexFilesOfTheNewRecordOrder)
{
    edk::RunContext& ctx = testsupport::context();
    const auto saved = ctx.renameFile;
    for (const char* driver : {"DBFCDX", "DBFNTX"}) {
        SCOPED_TRACE(driver);
        ctx.STANDARDTREIBER = driver;
        const QString ext = indexExtension(ctx);
        QDir(dp).removeRecursively();
        QDir().mkpath(dp);
        ASSERT_TRUE(DATENPFADEINRICHTEN(ctx, nullptr)) << ui->log().join("\n").toStdString();
        fill(dp + "PRUEFUNG.DBF", sampleCandidates());
        ASSERT_TRUE(REINDEX(ctx, nullptr, false, "PRUEFUNG", {}, false));
        DATABASECLOSE(ctx);
        {
            std::unique_ptr<Db> db = ctx.engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
            ASSERT_TRUE(db && db->createIndex(dp + "INPERSNR" + ext, "AVNR", {}));
            EXPECT_TRUE(db->close());
        }
        const auto files = [&] {
            std::map<QString, QByteArray> out;
            for (const QString& f : QDir(dp).entryList({"PRUEFUNG.*", "IN*"}, QDir::Files))
                out[f] = digest(dp + f);
            return out;
        };
        const auto before = files();
        for (int failRename = 0;; ++failRename) {
            SCOPED_TRACE("failing rename " + std::to_string(failRename));
            ASSERT_LT(failRename, 30);
            bool done = false;
            int renames = 0;
            {
                FailingEngine failing;
                if (failRename == 0)
                    failing.failIndex = "INNAME";
                ctx.renameFile = [&](const QString& a, const QString& b) {
                    return ++renames == failRename ? false : QFile::rename(a, b);
                };
                ui->boxes.clear();
                done = REORG(ctx, nullptr, "PRUEFUNG", "NAME");
                ctx.renameFile = saved;
            }
            if (done) {
                EXPECT_EQ(renames, failRename - 1); // every refused rename stopped the run
                break;
            }
            EXPECT_EQ(files(), before);
            EXPECT_TRUE(ui->log().join("\n").contains("Die ursprüngliche Datei ist unverändert"))
                << ui->log().join("\n").toStdString();
            EXPECT_EQ(ui->shown("", "Fehler bei Indizierung"), failRename == 0);
            EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
            EXPECT_TRUE(QDir(dp).entryList({"~*"}, QDir::Files | QDir::Hidden).isEmpty());
        }
        for (const IndexOrder& o : indexOrders())
            EXPECT_FALSE(ctx.engine().indexDisagrees(dp + o.table + ".DBF", dp + o.order + ext))
                << o.order.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dp + "INPERSNR" + ext));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
        // The names in index order stand on records 1 to 4, as an independent reader finds them.
        QStringList args{scripts() + "tables_index_dump.pl", dp + "INNAME" + ext, "C"};
        if (ext == ".CDX")
            args << "INNAME";
        QString out;
        ASSERT_EQ(testsupport::runProgram("perl", args, &out), 0) << out.toStdString();
        QStringList recnos;
        for (const QString& l : out.split('\n', Qt::SkipEmptyParts))
            recnos << l.section('\t', 1, 1).trimmed();
        EXPECT_EQ(recnos, (QStringList{"1", "2", "3", "4"}));
    }
}

TEST_F(RealTables, ReorganisationInTheProgramFolderKeepsTheDataPath)
{
    const QString prog = env.prog();
    setDataPath(testsupport::context(), prog);
    ASSERT_TRUE(DAT_CREATE(testsupport::context(), nullptr, prog + "PRUEFER"));
    setDataPath(testsupport::context(), dp);
    ASSERT_TRUE(testsupport::context().engine().create(prog + "PRUEFER.DBF",
                                                       {{"PRNAME", 'C', 50, 0}}, false));
    ASSERT_TRUE(REORG(testsupport::context(), nullptr, "*PRUEFER", {}, true));
    EXPECT_EQ(dataPath(testsupport::context()), dp);
    EXPECT_TRUE(PRUEFDB_STRUC(testsupport::context(), nullptr, prog, "PRUEFER"));
    EXPECT_FALSE(QFileInfo::exists(dp + "PRUEFER.DBF"));
}

TEST_F(RealTables, ASecondProcessIsRefusedWhileTheReorganisationHoldsTheTable)
{
    for (const char* driver : {"DBFCDX", "DBFNTX"}) {
        SCOPED_TRACE(driver);
        testsupport::context().STANDARDTREIBER = driver;
        QDir(dp).removeRecursively();
        QDir().mkpath(dp);
        ASSERT_TRUE(testsupport::context().engine().create(dp + "PRUEFUNG.DBF",
                                                           oldCandidateLayout(), false));
        fill(dp + "PRUEFUNG.DBF", sampleCandidates());
        const int kept = readDbf(dp + "PRUEFUNG.DBF")["records"].toArray().size(); // not deleted
        // At the first rename of the swap another process tries to open the table.
        int childResult = -1;
        testsupport::context().renameFile = [&](const QString& a, const QString& b) {
            if (childResult < 0) {
                const pid_t pid = fork();
                if (pid == 0) {
                    std::unique_ptr<Db> other = testsupport::context().engine().open(
                        dp + "PRUEFUNG.DBF", Share::Shared, true);
                    const QString why = testsupport::context().engine().lastError();
                    _exit(!other && why.contains("wird von einem anderen Programm benutzt") ? 0
                                                                                            : 1);
                }
                int status = 0;
                waitpid(pid, &status, 0);
                childResult = WIFEXITED(status) ? WEXITSTATUS(status) : 2;
            }
            return QFile::rename(a, b);
        };
        ASSERT_TRUE(REORG(testsupport::context(), nullptr, "PRUEFUNG"));
        EXPECT_EQ(childResult, 0) << "the table was open to others during the swap";
        EXPECT_EQ(readDbf(dp + "PRUEFUNG.DBF")["records"].toArray().size(), kept);
        EXPECT_TRUE(
            QFileInfo::exists(dp + "PRUEFUNG" + memoExtension(testsupport::context()) + ".BAK"));
    }
}

// The new names reach the disk before the run reports success: a folder that cannot be synced
// after the renames (its swap record's "done" stage and the folder's own sync both fail) fails
// the reorganisation, and the record stays, so that the next open finishes the run. A folder
// that cannot be synced once the old files have their second names fails it before a new file
// takes a name: the old files go back and nothing is left to finish.
TEST_F(RealTables, AReorganisationWhoseNamesCannotReachTheDiskIsNotReportedDone)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    DATABASECLOSE(testsupport::context());
    for (const bool vorDenNeuenNamen : {true, false}) {
        SCOPED_TRACE(vorDenNeuenNamen ? "before the new names" : "after the new names");
        // The folder's syncs fail once the record says that the swap runs; the first one (the
        // old files' second names) only in the first case.
        int failed = 0, seen = 0;
        xbase::setFaultHook([&](std::string_view step) {
            int n = 0;
            if (!swap_power_cut::folderSyncWhileSwapping(step, dp + "~SW_PRUEFUNG.DBF", n))
                return false;
            if (++seen == 1 && !vorDenNeuenNamen)
                return false;
            ++failed;
            return true;
        });
        const bool done = REORG(testsupport::context(), nullptr, "PRUEFUNG", "NAME");
        xbase::setFaultHook({});
        EXPECT_GT(failed, 0);
        EXPECT_FALSE(done) << "the run reported success without its names on the disk";
        EXPECT_EQ(xbase::swapPending((dp + "PRUEFUNG.DBF").toStdString()), !vorDenNeuenNamen);
        std::unique_ptr<Db> next =
            testsupport::context().engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
        ASSERT_TRUE(next && next->isOpen());
        EXPECT_FALSE(xbase::swapPending((dp + "PRUEFUNG.DBF").toStdString()));
        next.reset();
        EXPECT_EQ(readDbf(dp + "PRUEFUNG.DBF")["records"].toArray().size(), 4);
    }
}
