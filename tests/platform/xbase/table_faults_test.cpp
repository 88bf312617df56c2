// A step that fails in the middle of a write leaves the files as they were: pack (at every one of
// its writes and renames) keeps table, memo and index files byte for byte; a record change or
// an append whose index update fails leaves no record that the indexes do not list; an index
// built from a record that cannot be read is not built.
#include "table_test_util.h"

#include "platform/xbase/fault.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

using namespace xbase;
using namespace table_test;

namespace
{

// Fails the n-th time (counted from 1) that the engine reaches `step`; with n = 0 it only counts.
struct FailAt {
    std::string step;
    int n = 0;
    std::map<std::string, int> seen;
    std::vector<std::pair<std::string, int>> order; // every step reached, with its count so far
    FailAt(std::string s, int k) : step(std::move(s)), n(k)
    {
        setFaultHook([this](std::string_view at) {
            // A step that names its file ("swap.sync:" and the path) counts by its kind: the
            // paths differ from run to run.
            const std::string kind(at.substr(0, at.find(':')));
            const int count = ++seen[kind];
            order.emplace_back(kind, count);
            return n > 0 && kind == step && count == n;
        });
    }
    ~FailAt() { setFaultHook({}); }
};

std::map<QString, QByteArray> snapshot(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile f(folder + "/" + name);
        if (f.open(QIODevice::ReadOnly))
            files[name] = f.readAll();
    }
    return files;
}

class TableFaults : public ::testing::TestWithParam<DriverCase>
{
  protected:
    void SetUp() override { makeIndexedSample(dir, GetParam(), "DATEN.DBF", 2, path, indexes); }

    bool openWithIndexes(Table& t, ShareMode mode, Error& err)
    {
        if (!t.open(path, mode, false, err))
            return false;
        for (const auto& i : indexes)
            if (!t.openIndex(i, err))
                return false;
        return true;
    }

    // The names and memo texts as Python's dbfread reads them, record by record.
    QJsonArray peerRecords()
    {
        QString out;
        const int rc = testsupport::runProgram(
            testsupport::systemPython(),
            {scriptPath("dbf_read.py"), "dbfread", QString::fromStdString(path), "cp1252"}, &out);
        EXPECT_EQ(rc, 0) << out.toStdString();
        return QJsonDocument::fromJson(out.toUtf8()).object().value("records").toArray();
    }

    void expectIndexesAgree() { table_test::expectIndexesAgree(path, indexes); }

    // The table file's header length and record length, from its header.
    std::pair<int64_t, int64_t> layout() const
    {
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::ReadOnly))
            return {0, 1};
        const QByteArray h = f.read(12);
        const auto le16 = [&](int at) {
            return int64_t(uint8_t(h.at(at))) | (int64_t(uint8_t(h.at(at + 1))) << 8);
        };
        return h.size() == 12 ? std::pair{le16(8), le16(10)} : std::pair<int64_t, int64_t>{0, 1};
    }

    // The records the table file's size holds, as an engine that counts by the size sees them.
    int64_t recordsBySize() const
    {
        const auto [header, record] = layout();
        return (int64_t(std::filesystem::file_size(path)) - header) / record;
    }

    // What a writer leaves that dies between its record and its count: a blank record behind
    // record `count`, over the end mark, with the count unchanged.
    void writeUncountedRecord(uint32_t count) const
    {
        const auto [header, record] = layout();
        const std::string blank(size_t(record), ' ');
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::pwrite(fd, blank.data(), blank.size(), off_t(header + int64_t(count) * record)),
                  ssize_t(blank.size()));
        ::close(fd);
    }

    testsupport::TempDir dir;
    std::string path;
    std::vector<std::string> indexes;
};

TEST_P(TableFaults, PackThatFailsAtAnyStepLeavesEveryFileByteIdentical)
{
    const auto before = snapshot(dir.path());
    const QJsonArray peerBefore = peerRecords();
    // A run without failure names the steps in the order they are reached.
    std::vector<std::pair<std::string, int>> steps;
    {
        const QString copy = dir.file("probe");
        QDir().mkpath(copy);
        for (const auto& [name, bytes] : before) {
            QFile f(copy + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        Table t;
        Error err;
        ASSERT_TRUE(t.open((copy + "/DATEN.DBF").toStdString(), ShareMode::Exclusive, false, err));
        for (const auto& i : indexes)
            ASSERT_TRUE(t.openIndex(
                (copy + "/" + QString::fromStdString(i).section('/', -1)).toStdString(), err));
        FailAt count("", 0);
        ASSERT_TRUE(t.pack(err)) << err.message;
        steps = count.order;
        QDir(copy).removeRecursively();
    }
    // What follows the last rename reads the packed table, it writes nothing.
    while (!steps.empty() && steps.back().first != "pack.rename")
        steps.pop_back();
    for (const char* step :
         {"pack.memo", "pack.write", "pack.index", "pack.backup", "pack.rename", "record.read"})
        EXPECT_TRUE(std::any_of(steps.begin(), steps.end(), [&](const auto& s) {
            return s.first == step;
        })) << step;

    for (const auto& [step, k] : steps) {
        SCOPED_TRACE(step + " #" + std::to_string(k));
        Table t;
        Error err;
        ASSERT_TRUE(openWithIndexes(t, ShareMode::Exclusive, err)) << err.message;
        bool packed = false;
        {
            FailAt fault(step, k);
            packed = t.pack(err);
        }
        EXPECT_TRUE(t.close());
        if (packed) {
            // Only the new table's first read on opening may fail without harm, and the check
            // of an open that its file is still the one its name names, which sends the open
            // back to the name; the files are put back for the next step.
            EXPECT_TRUE(step == "record.read" || step.starts_with("open.")) << step;
            for (const auto& [name, bytes] : before) {
                QFile f(dir.file(name));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(bytes);
            }
            continue;
        }
        EXPECT_FALSE(err.message.empty());
        const auto after = snapshot(dir.path());
        ASSERT_EQ(after.size(), before.size()) << "a temporary file was left behind";
        for (const auto& [name, bytes] : before)
            EXPECT_TRUE(after.count(name) && after.at(name) == bytes)
                << name.toStdString() << " changed";
    }
    EXPECT_EQ(peerRecords(), peerBefore);

    // And without a failure the pack goes through and the new files agree.
    Table t;
    Error err;
    ASSERT_TRUE(openWithIndexes(t, ShareMode::Exclusive, err));
    ASSERT_TRUE(t.pack(err)) << err.message;
    EXPECT_EQ(t.recordCount(), 2 * (sampleRows().size() - 1));
    EXPECT_TRUE(t.close());
    const QJsonArray peerAfter = peerRecords();
    EXPECT_EQ(peerAfter.size(), int(2 * (sampleRows().size() - 1)));
    for (const auto& r : peerAfter)
        EXPECT_FALSE(r.toObject().value("deleted").toBool());
    expectIndexesAgree();
    EXPECT_EQ(snapshot(dir.path()).size(), before.size());
}

// A pack whose swap fails at a step (an old file's second name, a new file's rename) and whose
// putting back fails too: no file is lost. The old files the pack could not put back keep their
// second names and the swap record that names them, and the next open puts every file back as
// it was.
TEST_P(TableFaults, PackWhoseUndoFailsTooLeavesTheOldFilesToTheNextOpen)
{
    const auto before = snapshot(dir.path());
    OpenOptions options;
    for (const auto& i : indexes)
        options.indexFiles.push_back(std::filesystem::path(i).filename().string());
    for (const char* step : {"pack.backup", "pack.rename"})
        for (int k = 1; k <= 4; ++k) {
            SCOPED_TRACE(std::string(step) + " #" + std::to_string(k));
            {
                Table t;
                Error err;
                ASSERT_TRUE(openWithIndexes(t, ShareMode::Exclusive, err)) << err.message;
                int seen = 0;
                setFaultHook([&](std::string_view at) {
                    return at == "pack.undo" || (at == step && ++seen == k);
                });
                EXPECT_FALSE(t.pack(err));
                setFaultHook({});
                EXPECT_TRUE(t.close());
            }
            Table t;
            Error err;
            EXPECT_TRUE(t.open(path, ShareMode::Exclusive, false, err, options)) << err.message;
            EXPECT_TRUE(t.close());
            EXPECT_EQ(snapshot(dir.path()), before) << "a file was lost or left behind";
        }
}

// A changed record or a new one whose index update fails at some step: the table keeps its
// former records and count, the indexes agree with them, and a retry writes the change.
TEST_P(TableFaults, ChangeOrAppendWithAFailingStepLeavesTableAndIndexesAgreeing)
{
    struct Case {
        const char* label;
        ShareMode mode;
        bool append;
        const char* step;
        int n;
        bool ownAppendFirst; // the open appends a record of its own before the failing step
        // Then a writer died between its record and its count: a blank record lies where the
        // end mark stood, and no count names it.
        bool deadWriterBehind = false;
        // The open holds the file lock: its new records wait with the batch, and the append
        // neither asks for the file's end nor writes to the file.
        bool underFileLock = false;
    };
    const Case cases[] = {
        {"shared change, record write", ShareMode::Shared, false, "record.write", 1, false},
        {"shared change, first index", ShareMode::Shared, false, "index.insert", 1, false},
        {"shared change, second index", ShareMode::Shared, false, "index.insert", 2, false},
        {"shared change, removing the old key", ShareMode::Shared, false, "index.remove", 2, false},
        {"exclusive change, second index", ShareMode::Exclusive, false, "index.insert", 2, false},
        {"shared append, record", ShareMode::Shared, true, "append.record", 1, false},
        {"shared append, second index", ShareMode::Shared, true, "index.insert", 2, false},
        {"shared append, header", ShareMode::Shared, true, "append.header", 1, false},
        // Behind its own append an open knows the file's end without asking.
        {"exclusive append behind an own append, record", ShareMode::Exclusive, true,
         "append.record", 1, true},
        {"shared append behind an own append, record", ShareMode::Shared, true, "append.record", 1,
         true},
        {"shared append behind an own append, header", ShareMode::Shared, true, "append.header", 1,
         true},
        {"shared append behind an own append and a dead writer's record, record", ShareMode::Shared,
         true, "append.record", 1, true, true},
        {"shared append behind an own append and a dead writer's record, header", ShareMode::Shared,
         true, "append.header", 1, true, true},
        {"shared append under the file lock, header", ShareMode::Shared, true, "append.header", 1,
         false, false, true},
        {"shared append under the file lock behind an own append, header", ShareMode::Shared, true,
         "append.header", 1, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Table t;
        Error err;
        ASSERT_TRUE(openWithIndexes(t, c.mode, err)) << err.message;
        if (c.underFileLock) {
            ASSERT_TRUE(t.lockFile(err)) << err.message;
        }
        if (c.ownAppendFirst) {
            ASSERT_TRUE(t.appendBlank(err) && t.putString("NAME", "Vorher", err) && t.flush(err))
                << err.message;
        }
        const uint32_t count = t.recordCount();
        // Under the file lock an own append waits with its batch: the file does not hold it yet.
        const uint32_t countOnFile = c.underFileLock && c.ownAppendFirst ? count - 1 : count;
        if (c.deadWriterBehind)
            writeUncountedRecord(count);
        const std::string name = sampleRows()[0].name;
        {
            FailAt fault(c.step, c.n);
            if (c.append) {
                EXPECT_FALSE(t.appendBlank(err));
                EXPECT_EQ(t.recordCount(), count);
                // The other engine counts by the file's size: it finds no record the count
                // does not name.
                if (c.mode == ShareMode::Shared) {
                    EXPECT_EQ(recordsBySize(), countOnFile);
                }
            } else {
                ASSERT_TRUE(t.go(1, &err) && t.lockRecord(err));
                ASSERT_TRUE(t.putString("NAME", "Geändert", err) &&
                            t.putString("ORT", "Anderswo", err));
                EXPECT_FALSE(t.flush(err));
            }
        }
        if (c.mode == ShareMode::Shared) {
            Table reader;
            ASSERT_TRUE(reader.open(path, ShareMode::Shared, true, err));
            EXPECT_EQ(reader.recordCount(), countOnFile);
            ASSERT_TRUE(reader.go(1, &err));
            EXPECT_EQ(reader.getTrimmed("NAME"), name);
        }
        // The retry writes what failed before.
        if (c.append) {
            ASSERT_TRUE(t.appendBlank(err)) << err.message;
            ASSERT_TRUE(t.putString("NAME", "Angehängt", err));
        }
        EXPECT_TRUE(t.unlockAll(&err)) << err.message;
        EXPECT_TRUE(t.close());
        expectIndexesAgree();
        Table check;
        ASSERT_TRUE(openWithIndexes(check, ShareMode::Exclusive, err));
        if (c.append) {
            EXPECT_EQ(check.recordCount(), count + 1);
            ASSERT_TRUE(check.go(count + 1, &err));
            EXPECT_EQ(check.getTrimmed("NAME"), "Angehängt");
            ASSERT_TRUE(check.deleteRecord(err));
            if (c.ownAppendFirst) {
                ASSERT_TRUE(check.go(count, &err));
                EXPECT_EQ(check.getTrimmed("NAME"), "Vorher");
                ASSERT_TRUE(check.deleteRecord(err));
            }
        } else {
            ASSERT_TRUE(check.go(1, &err));
            EXPECT_EQ(check.getTrimmed("NAME"), "Geändert");
            ASSERT_TRUE(check.putString("NAME", name, err) &&
                        check.putString("ORT", sampleRows()[0].ort, err));
        }
        ASSERT_TRUE(check.flush(err));
        if (c.append) {
            ASSERT_TRUE(check.pack(err)) << err.message;
        }
    }
}

TEST_P(TableFaults, AnIndexBuiltFromARecordThatCannotBeReadFails)
{
    Table t;
    Error err;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err));
    const std::string file = dir.file(QString("NEU") + GetParam().ext).toStdString();
    IndexOptions o;
    o.keyExpr = "NAME";
    {
        FailAt fault("record.read", 3);
        EXPECT_FALSE(t.createIndex(file, GetParam().index, o, {}, err));
    }
    EXPECT_EQ(err.code, ErrorCode::ReadFailed);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
    {
        FailAt fault("record.read", 3);
        ASSERT_TRUE(t.openIndex(indexes[0], err));
        EXPECT_FALSE(t.reindex(err));
    }
    EXPECT_EQ(err.code, ErrorCode::ReadFailed);
}

// A new index file whose build fails at any of its writes or syncs: the build reports it, naming
// the file, and leaves nothing under its name. What stood there when the first sync failed (what
// a removal that fails too would leave) is no file an open takes for an index: its headers
// follow the sync of its pages.
TEST_P(TableFaults, ANewIndexFileWhoseBuildFailsIsLeftToNobody)
{
    Table t;
    Error err;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
    const std::string file = dir.file(QString("NEU") + GetParam().ext).toStdString();
    const QString left = dir.file(QString("REST") + GetParam().ext);
    IndexOptions o;
    o.keyExpr = "NAME";
    int failures = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("failing at index step " + std::to_string(n));
        ASSERT_LT(n, 50) << "the build never got through";
        int steps = 0;
        bool failed = false;
        setFaultHook([&](std::string_view at) {
            if (!at.starts_with("index.") || ++steps != n)
                return false;
            failed = true;
            if (at.starts_with("index.sync:") && !QFile::exists(left))
                setFileBytes(left, fileBytes(QString::fromStdString(file)));
            return true;
        });
        const bool built = t.createIndex(file, GetParam().index, o, {}, err);
        setFaultHook({});
        if (!failed) {
            ASSERT_TRUE(built) << err.message;
            break;
        }
        ++failures;
        EXPECT_FALSE(built);
        EXPECT_NE(err.message.find(file), std::string::npos) << err.message;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
    }
    EXPECT_GT(failures, 1);
    ASSERT_TRUE(QFile::exists(left)) << "no sync of the new file failed";
    EXPECT_TRUE(t.check(err)) << err.message;
    EXPECT_FALSE(t.openIndex(left.toStdString(), err))
        << "a file whose pages were not on the disk opens as an index";
}

TEST_P(TableFaults, IndexesAreRebuiltOnlyWhileNobodyElseHasTheTable)
{
    Table mine, other;
    Error err;
    ASSERT_TRUE(openWithIndexes(mine, ShareMode::Shared, err)) << err.message;
    ASSERT_TRUE(other.open(path, ShareMode::Shared, true, err));
    const auto before = snapshot(dir.path());
    IndexOptions o;
    o.keyExpr = "ORT";
    EXPECT_FALSE(mine.reindex(err));
    EXPECT_EQ(err.message, "Die Tabelle " + path + " wird von einem anderen Programm benutzt.");
    EXPECT_FALSE(mine.createIndex(indexes[1], GetParam().index, o, {}, err));
    EXPECT_EQ(err.code, ErrorCode::AccessDenied);
    EXPECT_EQ(snapshot(dir.path()), before);
    // A new working file is claimed under its own name and may be built meanwhile.
    const std::string work = dir.file(QString("ARBEIT") + GetParam().ext).toStdString();
    EXPECT_TRUE(mine.createIndex(work, GetParam().index, o, {}, err)) << err.message;
    EXPECT_TRUE(other.close());
    // Alone with the table, the shared open rebuilds; others are kept out meanwhile.
    EXPECT_TRUE(mine.reindex(err)) << err.message;
    EXPECT_TRUE(other.open(path, ShareMode::Shared, true, err)) << err.message;
}

// A shared table of `count` records with one index by NAME, written in `folder` as LISTE.DBF:
// long names of random letters, so that few keys share a page and a new key soon needs one.
std::string longName(std::mt19937& rng)
{
    std::string s(58, ' ');
    for (char& c : s)
        c = char('A' + rng() % 26);
    return s;
}

void makeNameTable(const QString& folder, const DriverCase& c, uint32_t count, std::string& path,
                   std::string& index)
{
    path = (folder + "/LISTE.DBF").toStdString();
    index = (folder + "/LISTE" + c.ext).toStdString();
    Error err;
    ASSERT_TRUE(Table::create(path, {{"NAME", 'C', 60, 0}, {"NR", 'N', 6, 0}}, c.table,
                              CodePage::Ansi1252, err))
        << err.message;
    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
    std::mt19937 rng(count);
    for (uint32_t r = 1; r <= count; ++r)
        ASSERT_TRUE(t.appendBlank(err) && t.putString("NAME", longName(rng), err) &&
                    t.putDouble("NR", r, err))
            << err.message;
    IndexOptions o;
    o.keyExpr = "NAME";
    ASSERT_TRUE(t.createIndex(index, c.index, o, {}, err)) << err.message;
    ASSERT_TRUE(t.close(&err)) << err.message;
}

bool openShared(Table& t, const std::string& path, const std::string& index, Error& err)
{
    return t.open(path, ShareMode::Shared, false, err) && t.openIndex(index, err);
}

// The key given to record 1: next to the key of record `beside`, so that it lands on that
// record's page.
std::string keyBeside(Table& t, uint32_t beside)
{
    Error err;
    t.go(beside, &err);
    std::string k = t.getTrimmed("NAME");
    k.back() = k.back() == 'Z' ? 'Y' : char(k.back() + 1);
    return k;
}

// A save whose new key needs a new index page fails at each of its index writes in turn (the
// n-th write fails, n = 1, 2, ... until the save gets through): the save reports the failure,
// another workstation finds index and table agreeing and appends, and the retry (or the old
// value put back, as the table writer of the program does) writes the change exactly once.
TEST_P(TableFaults, AFailedIndexWriteAtAnyStepOfASplitLeavesTheIndexAsBefore)
{
    const auto& c = GetParam();
    testsupport::TempDir base;
    std::string tpl, tplIndex;
    makeNameTable(base.path(), c, 400, tpl, tplIndex);
    const auto sizeOf = [](const std::string& p) { return std::filesystem::file_size(p); };

    // The neighbour whose page the new key overflows, found by trying without faults.
    uint32_t beside = 0;
    for (uint32_t r = 2; r < 60 && beside == 0; ++r) {
        testsupport::TempDir work;
        const std::string p = work.str() + "/LISTE.DBF", i = work.str() + "/LISTE" + c.ext;
        std::filesystem::copy_file(tpl, p);
        std::filesystem::copy_file(tplIndex, i);
        Table t;
        Error err;
        ASSERT_TRUE(openShared(t, p, i, err)) << err.message;
        const std::string key = keyBeside(t, r);
        ASSERT_TRUE(t.go(1, &err) && t.lockRecord(err) && t.putString("NAME", key, err) &&
                    t.unlockAll(&err))
            << err.message;
        if (sizeOf(i) > sizeOf(tplIndex))
            beside = r;
    }
    ASSERT_NE(beside, 0u) << "no change that splits a page";

    enum class After { Retry, PutBack };
    int writesFailed = 0, casesPassed = 0;
    for (const After after : {After::Retry, After::PutBack}) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE((after == After::Retry ? "retry, write " : "old value back, write ") +
                         std::to_string(n));
            ASSERT_LT(n, 100) << "the save never got through";
            testsupport::TempDir work;
            const std::string p = work.str() + "/LISTE.DBF", i = work.str() + "/LISTE" + c.ext;
            std::filesystem::copy_file(tpl, p);
            std::filesystem::copy_file(tplIndex, i);
            Table a, b;
            Error err;
            ASSERT_TRUE(openShared(a, p, i, err) && openShared(b, p, i, err)) << err.message;
            const std::string key = keyBeside(a, beside);
            ASSERT_TRUE(a.go(1, &err) && a.lockRecord(err));
            const std::string old = a.getTrimmed("NAME");
            ASSERT_TRUE(a.putString("NAME", key, err));
            bool saved = false;
            {
                FailAt fault("index.write", n);
                saved = a.flush(err);
            }
            if (saved) {
                // Past the last write: the change went through once, with a new page.
                EXPECT_TRUE(a.unlockAll(&err));
                EXPECT_TRUE(a.check(err)) << err.message;
                EXPECT_GT(sizeOf(i), sizeOf(tplIndex));
                break;
            }
            ++writesFailed;
            EXPECT_NE(err.message.find("Fehler beim Schreiben der Indexdatei"), std::string::npos)
                << err.message;
            // The other workstation: index and table agree, and its append gets through.
            EXPECT_TRUE(b.check(err)) << err.message;
            EXPECT_TRUE(b.appendBlank(err) && b.putString("NAME", "ANGEHAENGT", err) &&
                        b.unlockAll(&err))
                << err.message;
            EXPECT_TRUE(b.check(err)) << err.message;
            // The saving workstation writes the change (or the old value) once.
            if (after == After::PutBack) {
                ASSERT_TRUE(a.putString("NAME", old, err));
            }
            EXPECT_TRUE(a.unlockAll(&err)) << err.message;
            std::vector<KeyFault> faults;
            EXPECT_TRUE(a.check(err, &faults)) << err.message;
            EXPECT_EQ(a.index(1)->keyCount(err), a.recordCount());
            ASSERT_TRUE(a.go(1, &err));
            EXPECT_EQ(a.getTrimmed("NAME"), after == After::Retry ? key : old);
            EXPECT_TRUE(a.close());
            EXPECT_TRUE(b.close());
            EXPECT_FALSE(Index::changeInterrupted(i)) << "the file still carries the mark";
            if (!HasFailure())
                ++casesPassed;
        }
    }
    EXPECT_GT(writesFailed, 4);
    std::printf("[ %s ] index writes failed: %d, cases passed: %d\n", c.label, writesFailed,
                casesPassed);
}

// The table's check compares every key with its record: a key left stale by a record changed
// behind the index's back, a record whose key went missing, and keys for no record or a second
// key of one record are named by record number, while the structure check alone passes.
TEST_P(TableFaults, TheCheckNamesStaleMissingAndExtraKeysByRecord)
{
    const auto& c = GetParam();
    testsupport::TempDir base;
    std::string p, i;
    makeNameTable(base.path(), c, 50, p, i);
    Error err;
    {
        Table t; // without its index
        ASSERT_TRUE(t.open(p, ShareMode::Exclusive, false, err)) << err.message;
        ASSERT_TRUE(t.go(4, &err) && t.putString("NAME", "GEAENDERT", err) && t.flush(err));
        EXPECT_TRUE(t.close());
    }
    std::string key5, key7;
    {
        Table t;
        ASSERT_TRUE(t.open(p, ShareMode::Exclusive, true, err)) << err.message;
        ASSERT_TRUE(t.go(5, &err));
        key5 = t.rawField(t.fieldIndex("NAME"));
        ASSERT_TRUE(t.go(7, &err));
        key7 = t.rawField(t.fieldIndex("NAME"));
    }
    {
        auto ix =
            Index::open(i, {{"NAME", 'C', 60, 0}, {"NR", 'N', 6, 0}}, CodePage::Ansi1252, err);
        ASSERT_TRUE(ix) << err.message;
        ASSERT_TRUE(ix->remove(key5, 5, err)) << err.message;
        ASSERT_TRUE(ix->insert("ZZZZ ZWEITER", 7, err) && ix->insert(key7, 999, err))
            << err.message;
        ASSERT_TRUE(ix->flush(err)) << err.message;
    }
    Table t;
    ASSERT_TRUE(t.open(p, ShareMode::Shared, true, err) && t.openIndex(i, err)) << err.message;
    EXPECT_TRUE(t.index(1)->check(err)) << err.message;
    std::vector<KeyFault> faults;
    EXPECT_FALSE(t.check(err, &faults));
    EXPECT_EQ(err.code, ErrorCode::CorruptIndex);
    EXPECT_NE(err.message.find("Satz 4: veralteter Schlüssel; Satz 5: Schlüssel fehlt"),
              std::string::npos)
        << err.message;
    std::vector<std::pair<KeyFault::Kind, uint32_t>> got;
    for (const KeyFault& f : faults)
        got.emplace_back(f.kind, f.recno);
    const std::vector<std::pair<KeyFault::Kind, uint32_t>> want = {
        {KeyFault::Kind::Stale, 4},
        {KeyFault::Kind::Missing, 5},
        {KeyFault::Kind::Extra, 7},
        {KeyFault::Kind::Extra, 999},
    };
    EXPECT_EQ(got, want);
}

// Unmounts a file system when the scope ends, whatever the test did.
struct Mounted {
    std::string at;
    bool ok = false;
    explicit Mounted(const std::string& where, const char* options) : at(where)
    {
        ok = ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
    }
    ~Mounted()
    {
        if (ok)
            ::umount2(at.c_str(), MNT_DETACH);
    }
};

// The same on a real full disk: a 3 MB tmpfs filled up under a shared table of 3,000 records
// (only when run as root where mounting is allowed).
TEST_P(TableFaults, AFullDiskUnderAnIndexSplitLeavesIndexAndTableAgreeing)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const auto& c = GetParam();
    testsupport::TempDir dir3;
    const std::string mnt = dir3.str() + "/mnt";
    std::filesystem::create_directory(mnt);
    Mounted fs(mnt, "size=3m");
    if (!fs.ok)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    std::string p, i;
    makeNameTable(QString::fromStdString(mnt), c, 3000, p, i);
    Table a, b;
    Error err;
    ASSERT_TRUE(openShared(a, p, i, err) && openShared(b, p, i, err)) << err.message;

    // Fill the disk to the last byte.
    const std::string filler = mnt + "/FUELLER";
    {
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, block.data(), 1) > 0) {
        }
        ::close(fd);
    }
    // Changes with new keys until one needs room the disk does not have.
    std::mt19937 rng(7);
    bool failed = false;
    uint32_t r = 1;
    for (; r <= 3000 && !failed; ++r) {
        ASSERT_TRUE(a.go(r, &err) && a.lockRecord(err)) << err.message;
        ASSERT_TRUE(a.putString("NAME", longName(rng), err));
        failed = !a.unlockAll(&err);
    }
    ASSERT_TRUE(failed) << "the disk never ran full";
    EXPECT_NE(err.message.find(std::strerror(ENOSPC)), std::string::npos) << err.message;
    EXPECT_TRUE(b.check(err)) << err.message;
    // Room again: the retry writes the change once, and the other workstation appends.
    std::filesystem::remove(filler);
    EXPECT_TRUE(a.unlockAll(&err)) << err.message;
    EXPECT_TRUE(b.appendBlank(err) && b.putString("NAME", "ANGEHAENGT", err) && b.unlockAll(&err))
        << err.message;
    EXPECT_TRUE(a.check(err)) << err.message;
    EXPECT_EQ(a.index(1)->keyCount(err), 3001u);
    EXPECT_TRUE(a.close());
    EXPECT_TRUE(b.close());
}

INSTANTIATE_TEST_SUITE_P(Drivers, TableFaults, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
