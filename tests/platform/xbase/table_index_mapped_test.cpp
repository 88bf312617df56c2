// Jumps over a table opened exclusively read the records through a memory mapping, and so do
// scans and index builds once a pass over the whole table (a pack, an index check) has mapped
// it whole; a build over records not mapped whole yet reads the file once, in large reads. Either
// way the files the builds write are byte for byte those a build over a shared open writes (records
// read one by one), also after records were changed, appended, packed away or the table was
// reopened.
#include "proc_io.h"
#include "table_test_util.h"

#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace xbase;
using namespace table_test;

namespace
{

// Bytes this process has read through read calls so far, and the number of those calls.
long long bytesRead()
{
    return xbase_test::procIoCounter("rchar");
}
long long readCalls()
{
    return xbase_test::procIoCounter("syscr");
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<FieldInfo> wideFields()
{
    std::vector<FieldInfo> f = {{"NAME", 'C', 30, 0},
                                {"ORT", 'C', 20, 0},
                                {"BETRAG", 'N', 10, 2},
                                {"GEBDAT", 'D', 8, 0},
                                {"NOTIZ", 'M', 10, 0}};
    for (int i = 0; i < 8; ++i)
        f.push_back({"TEXT" + std::to_string(i), 'C', 100, 0});
    return f;
}

bool appendRows(Table& t, int from, int to, Error& err)
{
    for (int i = from; i < to; ++i) {
        const std::string n = std::to_string((i * 7919) % 10007);
        if (!t.appendBlank(err) || !t.putString("NAME", "Name " + n, err) ||
            !t.putString("ORT", "Ort " + std::to_string(i % 37), err) ||
            !t.putDouble("BETRAG", double(i % 1000) / 4.0, err) ||
            !t.putDate("GEBDAT", i % 5 ? "19990101" : "", err) ||
            !t.putString("NOTIZ", "Notiz " + n, err) || (i % 11 == 0 && !t.deleteRecord(err)))
            return false;
    }
    return t.flush(err);
}

struct KeyCase {
    const char* label;
    const char* key;
    const char* forExpr;
};

const KeyCase kKeys[] = {
    {"upper name", "UPPER(NAME)", ""},
    {"place and name", "ORT+NAME", ""},
    {"amount", "BETRAG", ""},
    {"date", "GEBDAT", ""},
    {"name of the living", "NAME", ".NOT. DELETED()"},
    {"memo", "LEFT(NOTIZ, 12)", ""},
};

class TableIndexMapped : public ::testing::TestWithParam<DriverCase>
{
  protected:
    void SetUp() override
    {
        path = dir.file("WEIT.DBF").toStdString();
        ASSERT_TRUE(Table::create(path, wideFields(), GetParam().table, CodePage::Ansi1252, err))
            << err.message;
        Table t;
        ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
        ASSERT_TRUE(appendRows(t, 0, 3000, err)) << err.message;
    }

    std::string indexFile(const char* stem) const
    {
        return dir.file(QString::fromLatin1(stem) + GetParam().ext).toStdString();
    }

    // Builds every key case into "X<n>" through `t`, and the same through a shared open into
    // "S<n>"; the files must be equal.
    void expectSameAsShared(Table& t, const char* when)
    {
        SCOPED_TRACE(when);
        std::vector<std::string> mine;
        for (size_t k = 0; k < std::size(kKeys); ++k) {
            IndexOptions o;
            o.keyExpr = kKeys[k].key;
            o.forExpr = kKeys[k].forExpr;
            o.tagName = "K";
            const std::string file = indexFile(("X" + std::to_string(k)).c_str());
            ASSERT_TRUE(t.createIndex(file, GetParam().index, o, {}, err))
                << kKeys[k].label << ": " << err.message;
            ASSERT_TRUE(t.closeIndexes(&err)) << err.message;
            mine.push_back(fileBytes(file));
        }
        Table s;
        ASSERT_TRUE(t.close(&err)) << err.message;
        ASSERT_TRUE(s.open(path, ShareMode::Shared, false, err)) << err.message;
        for (size_t k = 0; k < std::size(kKeys); ++k) {
            IndexOptions o;
            o.keyExpr = kKeys[k].key;
            o.forExpr = kKeys[k].forExpr;
            o.tagName = "K";
            const std::string file = indexFile(("S" + std::to_string(k)).c_str());
            ASSERT_TRUE(s.createIndex(file, GetParam().index, o, {}, err)) << err.message;
            ASSERT_TRUE(s.closeIndexes(&err)) << err.message;
            EXPECT_EQ(fileBytes(file), mine[k]) << kKeys[k].label;
        }
        ASSERT_TRUE(s.close(&err)) << err.message;
        ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
    }

    testsupport::TempDir dir;
    std::string path;
    Error err;
};

TEST_P(TableIndexMapped, BuildsWriteWhatRecordByRecordBuildsWrite)
{
    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
    expectSameAsShared(t, "as written, read in chunks");
    ASSERT_TRUE(t.openIndex(indexFile("X0"), err)) << err.message;
    ASSERT_TRUE(t.check(err)) << err.message; // goes over the records through the mapping
    ASSERT_TRUE(t.closeIndexes(&err)) << err.message;
    expectSameAsShared(t, "as written, mapped whole");

    // Changed and appended records, builds in between (a mapping made before the change); the
    // records appended since the open are not mapped yet, so the builds read chunks.
    IndexOptions o;
    o.keyExpr = "NAME";
    ASSERT_TRUE(t.createIndex(indexFile("VORHER"), GetParam().index, o, {}, err)) << err.message;
    for (uint32_t r = 1; r <= 3000; r += 97) {
        ASSERT_TRUE(t.go(r, &err));
        ASSERT_TRUE(t.putString("NAME", "Geändert " + std::to_string(r), err) &&
                    t.putString("ORT", "Neu", err))
            << err.message;
    }
    ASSERT_TRUE(appendRows(t, 3000, 3500, err)) << err.message;
    ASSERT_TRUE(t.closeIndexes(&err)) << err.message;
    expectSameAsShared(t, "changed and appended");

    // Pack swaps in another file under the same open.
    ASSERT_TRUE(t.createIndex(indexFile("VORHER"), GetParam().index, o, {}, err)) << err.message;
    ASSERT_TRUE(t.pack(err)) << err.message;
    ASSERT_TRUE(t.closeIndexes(&err)) << err.message;
    expectSameAsShared(t, "packed");
}

// A build or a scan reads a table not mapped whole once, in reads of many records each; on a
// table an index check went over, they copy no records through read calls.
TEST_P(TableIndexMapped, BuildsAndScansReadTheTableInLargeReadsOrFromItsMapping)
{
    if (bytesRead() < 0)
        GTEST_SKIP() << "no /proc/self/io";
    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
    const long long tableBytes = (long long)(t.recordCount()) * 900;
    IndexOptions o;
    o.keyExpr = "UPPER(NAME)";
    long long bytes = bytesRead(), calls = readCalls();
    ASSERT_TRUE(t.createIndex(indexFile("NAME"), GetParam().index, o, {}, err)) << err.message;
    EXPECT_GT(bytesRead() - bytes, tableBytes * 9 / 10);
    EXPECT_LT(bytesRead() - bytes, tableBytes * 11 / 10);
    EXPECT_LT(readCalls() - calls, 50);
    const auto scan = [&] {
        for (uint32_t r = 1; r <= t.recordCount(); ++r)
            ASSERT_TRUE(t.go(r, &err)) << err.message;
    };
    bytes = bytesRead();
    calls = readCalls();
    scan();
    EXPECT_GT(bytesRead() - bytes, tableBytes / 2); // what the open's window did not hold
    EXPECT_LT(readCalls() - calls, 50);

    ASSERT_TRUE(t.check(err)) << err.message;
    ASSERT_TRUE(t.closeIndexes(&err)) << err.message;
    bytes = bytesRead();
    scan();
    EXPECT_LT(bytesRead() - bytes, tableBytes / 20);
    o.keyExpr = "ORT+NAME";
    bytes = bytesRead();
    ASSERT_TRUE(t.createIndex(indexFile("ORT"), GetParam().index, o, {}, err)) << err.message;
    EXPECT_LT(bytesRead() - bytes, tableBytes / 20);
    // The other one may see the table again as soon as it is closed.
    ASSERT_TRUE(t.close(&err)) << err.message;
    Table other;
    EXPECT_TRUE(other.open(path, ShareMode::Exclusive, false, err)) << err.message;
}

// Jumps to records of an exclusive table (go, seek) copy them from the mapping: no read calls,
// and what they show is what was written last, also behind the first mapped length.
TEST_P(TableIndexMapped, JumpsReadTheRecordsAsWrittenWithoutReadCalls)
{
    if (bytesRead() < 0)
        GTEST_SKIP() << "no /proc/self/io";
    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
    const auto nameOf = [](uint32_t r) { return "Sprung " + std::to_string(r); };
    // Odd jumps, so that no record is read as the neighbour of the one before; every third
    // record carries its own name.
    const auto jumpAndCheck = [&](uint32_t count) {
        for (uint32_t k = 0; k < 400; ++k) {
            const uint32_t r = 1 + (k * 7919u) % count;
            ASSERT_TRUE(t.go(r, &err)) << err.message;
            const std::string name = t.getTrimmed("NAME");
            if ((r - 1) % 3 == 0) {
                ASSERT_EQ(name, nameOf(r));
            } else {
                ASSERT_EQ(name.rfind("Name ", 0), 0u) << name;
            }
        }
    };
    for (uint32_t r = 1; r <= 3000; r += 3) {
        ASSERT_TRUE(t.go(r, &err));
        ASSERT_TRUE(t.putString("NAME", nameOf(r), err)) << err.message;
    }
    ASSERT_TRUE(t.flush(err)) << err.message;
    jumpAndCheck(3000);
    const long long before = xbase_test::procIoCounter("syscr");
    jumpAndCheck(3000);
    EXPECT_LT(xbase_test::procIoCounter("syscr") - before, 10);
    // Beyond what was mapped first (3000 records of 946 bytes, and room for some megabytes).
    ASSERT_TRUE(appendRows(t, 3000, 9000, err)) << err.message;
    for (uint32_t r = 3001; r <= 9000; r += 3) {
        ASSERT_TRUE(t.go(r, &err));
        ASSERT_TRUE(t.putString("NAME", nameOf(r), err)) << err.message;
    }
    jumpAndCheck(9000);
    ASSERT_TRUE(t.go(8998, &err));
    EXPECT_EQ(t.getTrimmed("NAME"), nameOf(8998));
    EXPECT_EQ(t.getTrimmed("ORT"), "Ort " + std::to_string(8997 % 37));
}

// The mapping an exclusive open hands to the next open of the file holds none of its locks
// (others open the table as soon as it is closed), and the next open reads through it what the
// file holds by then: records changed and appended meanwhile, a file rewritten in place, and,
// when another file took the name, that file's records.
TEST_P(TableIndexMapped, AMappingHandedToTheNextOpenShowsTheFileAsItIsThen)
{
    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
    IndexOptions o;
    o.keyExpr = "NAME";
    ASSERT_TRUE(t.createIndex(indexFile("NAME"), GetParam().index, o, {}, err)) << err.message;
    ASSERT_TRUE(t.check(err)) << err.message; // maps the records
    std::unique_ptr<RecordMap> kept = t.takeRecordMap();
    ASSERT_TRUE(kept);
    ASSERT_TRUE(t.close(&err)) << err.message;

    // Another open changes a record and appends while the mapping waits.
    {
        Table other;
        ASSERT_TRUE(other.open(path, ShareMode::Shared, false, err)) << err.message;
        ASSERT_TRUE(other.go(5, &err) && other.lockRecord(err)) << err.message;
        ASSERT_TRUE(other.putString("NAME", "Zwischendurch", err)) << err.message;
        ASSERT_TRUE(other.unlockAll(&err)) << err.message;
        ASSERT_TRUE(other.lockFile(err)) << err.message;
        ASSERT_TRUE(appendRows(other, 3000, 3010, err)) << err.message;
        ASSERT_TRUE(other.unlockAll(&err)) << err.message;
        ASSERT_TRUE(other.close(&err)) << err.message;
    }
    Table next;
    next.offerRecordMap(std::move(kept));
    ASSERT_TRUE(next.open(path, ShareMode::Exclusive, false, err)) << err.message;
    ASSERT_EQ(next.recordCount(), 3010u);
    ASSERT_TRUE(next.go(5, &err)) << err.message;
    EXPECT_EQ(next.getTrimmed("NAME"), "Zwischendurch");
    ASSERT_TRUE(next.go(3009, &err)) << err.message;
    EXPECT_EQ(next.getTrimmed("ORT"), "Ort " + std::to_string(3008 % 37));
    expectSameAsShared(next, "handed over");

    // The file rewritten in place: fewer, other records.
    kept = next.takeRecordMap();
    ASSERT_TRUE(kept);
    ASSERT_TRUE(next.close(&err)) << err.message;
    ASSERT_TRUE(Table::create(path, wideFields(), GetParam().table, CodePage::Ansi1252, err,
                              Table::CreateMode::Replace))
        << err.message;
    {
        Table w;
        ASSERT_TRUE(w.open(path, ShareMode::Exclusive, false, err)) << err.message;
        ASSERT_TRUE(appendRows(w, 500, 520, err)) << err.message;
        ASSERT_TRUE(w.close(&err)) << err.message;
    }
    next.offerRecordMap(std::move(kept));
    ASSERT_TRUE(next.open(path, ShareMode::Exclusive, false, err)) << err.message;
    ASSERT_EQ(next.recordCount(), 20u);
    ASSERT_TRUE(next.go(20, &err)) << err.message;
    EXPECT_EQ(next.getTrimmed("ORT"), "Ort " + std::to_string(519 % 37));

    // Another file under the name.
    kept = next.takeRecordMap();
    const std::string memo = next.memoPath();
    ASSERT_TRUE(next.close(&err)) << err.message;
    std::string otherMemo;
    const std::string other = dir.file("ANDERS.DBF").toStdString();
    ASSERT_TRUE(Table::create(other, wideFields(), GetParam().table, CodePage::Ansi1252, err))
        << err.message;
    {
        Table w;
        ASSERT_TRUE(w.open(other, ShareMode::Exclusive, false, err)) << err.message;
        ASSERT_TRUE(appendRows(w, 700, 750, err)) << err.message;
        otherMemo = w.memoPath();
        ASSERT_TRUE(w.close(&err)) << err.message;
    }
    std::filesystem::rename(other, path);
    std::filesystem::rename(otherMemo, memo);
    next.offerRecordMap(std::move(kept));
    ASSERT_TRUE(next.open(path, ShareMode::Exclusive, false, err)) << err.message;
    ASSERT_EQ(next.recordCount(), 50u);
    ASSERT_TRUE(next.go(50, &err)) << err.message;
    EXPECT_EQ(next.getTrimmed("ORT"), "Ort " + std::to_string(749 % 37));
    expectSameAsShared(next, "another file");
}

INSTANTIATE_TEST_SUITE_P(Drivers, TableIndexMapped, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
