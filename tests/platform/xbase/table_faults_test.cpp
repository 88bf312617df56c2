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
#include <map>
#include <string>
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
            const int count = ++seen[std::string(at)];
            order.emplace_back(std::string(at), count);
            return n > 0 && at == step && count == n;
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
        t.close();
        if (packed) {
            // Only the new table's first read on opening may fail without harm; the files are
            // put back for the next step.
            EXPECT_EQ(step, "record.read");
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
    t.close();
    const QJsonArray peerAfter = peerRecords();
    EXPECT_EQ(peerAfter.size(), int(2 * (sampleRows().size() - 1)));
    for (const auto& r : peerAfter)
        EXPECT_FALSE(r.toObject().value("deleted").toBool());
    expectIndexesAgree();
    EXPECT_EQ(snapshot(dir.path()).size(), before.size());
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
    };
    const Case cases[] = {
        {"shared change, record write", ShareMode::Shared, false, "record.write", 1},
        {"shared change, first index", ShareMode::Shared, false, "index.insert", 1},
        {"shared change, second index", ShareMode::Shared, false, "index.insert", 2},
        {"shared change, removing the old key", ShareMode::Shared, false, "index.remove", 2},
        {"exclusive change, second index", ShareMode::Exclusive, false, "index.insert", 2},
        {"shared append, record", ShareMode::Shared, true, "append.record", 1},
        {"shared append, second index", ShareMode::Shared, true, "index.insert", 2},
        {"shared append, header", ShareMode::Shared, true, "append.header", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Table t;
        Error err;
        ASSERT_TRUE(openWithIndexes(t, c.mode, err)) << err.message;
        const uint32_t count = t.recordCount();
        const std::string name = sampleRows()[0].name;
        {
            FailAt fault(c.step, c.n);
            if (c.append) {
                EXPECT_FALSE(t.appendBlank(err));
                EXPECT_EQ(t.recordCount(), count);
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
            EXPECT_EQ(reader.recordCount(), count);
            ASSERT_TRUE(reader.go(1, &err));
            EXPECT_EQ(reader.getTrimmed("NAME"), name);
        }
        // The retry writes what failed before.
        if (c.append) {
            ASSERT_TRUE(t.appendBlank(err)) << err.message;
            ASSERT_TRUE(t.putString("NAME", "Angehängt", err));
        }
        EXPECT_TRUE(t.unlockAll(&err)) << err.message;
        t.close();
        expectIndexesAgree();
        Table check;
        ASSERT_TRUE(openWithIndexes(check, ShareMode::Exclusive, err));
        if (c.append) {
            EXPECT_EQ(check.recordCount(), count + 1);
            ASSERT_TRUE(check.go(count + 1, &err));
            EXPECT_EQ(check.getTrimmed("NAME"), "Angehängt");
            ASSERT_TRUE(check.deleteRecord(err));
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
    other.close();
    // Alone with the table, the shared open rebuilds; others are kept out meanwhile.
    EXPECT_TRUE(mine.reindex(err)) << err.message;
    EXPECT_TRUE(other.open(path, ShareMode::Shared, true, err)) << err.message;
}

INSTANTIATE_TEST_SUITE_P(Drivers, TableFaults, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
