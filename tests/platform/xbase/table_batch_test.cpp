// Writes under the file lock of a shared table: the index pages and the header count reach the
// files in batches, so a record costs few system calls, and the files end up with the same bytes
// as when the pages of every record are written before the next. An exclusive table under its
// file lock keeps its changed records back too and writes them in runs when the batch ends.
#include "table_test_util.h"

#include "platform/xbase/fault.h"
#include "platform/xbase/io_count.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace xbase;
using namespace table_test;

namespace
{

struct BatchCase {
    const char* label;
    TableFormat table;
    IndexFormat index;
    const char* ext;
    // The change counter in the index header, which every written change raises: a batch raises
    // it once, record by record raises it per record.
    int counterAt, counterLength;
};

const BatchCase kBatchCases[] = {
    {"CDX", TableFormat::FoxPro2, IndexFormat::CDX, ".CDX", 1536 + 8, 4},
    {"NTX", TableFormat::DBase3Memo, IndexFormat::NTX, ".NTX", 2, 2},
};

class TableBatch : public ::testing::TestWithParam<BatchCase>
{
  protected:
    std::string file(const std::string& folder, const char* name) const
    {
        return dir.file(QString::fromStdString(folder) + "/" + name).toStdString();
    }

    // A table with two indexes and a few records in `folder`.
    void make(const std::string& folder)
    {
        QDir().mkpath(dir.file(QString::fromStdString(folder)));
        Table t;
        const std::string p = file(folder, "T.DBF");
        ASSERT_TRUE(Table::create(p, sampleFields(), GetParam().table, CodePage::Oem850, err));
        ASSERT_TRUE(t.open(p, ShareMode::Exclusive, false, err)) << err.message;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(t.appendBlank(err));
            ASSERT_TRUE(t.putString("NAME", "Alt " + std::to_string(i), err));
        }
        IndexOptions byName, byOrt;
        byName.keyExpr = "UPPER(NAME)";
        byOrt.keyExpr = "ORT+NAME";
        ASSERT_TRUE(
            t.createIndex(file(folder, "A") + GetParam().ext, GetParam().index, byName, {}, err))
            << err.message;
        ASSERT_TRUE(
            t.createIndex(file(folder, "B") + GetParam().ext, GetParam().index, byOrt, {}, err))
            << err.message;
        EXPECT_TRUE(t.close());
    }

    // Appends `rows` records and changes every tenth stored one, shared: all under one file lock
    // (`batch`) or each record under a file lock of its own, so that its pages are written
    // before the next. Returns the engine's system calls.
    uint64_t write(const std::string& folder, int rows, bool batch)
    {
        Table t;
        EXPECT_TRUE(t.open(file(folder, "T.DBF"), ShareMode::Shared, false, err)) << err.message;
        for (const char* i : {"A", "B"})
            EXPECT_TRUE(t.openIndex(file(folder, i) + GetParam().ext, err)) << err.message;
        const IoCalls before = ioCalls();
        if (batch) {
            EXPECT_TRUE(t.lockFile(err)) << err.message;
        }
        for (int i = 0; i < rows; ++i) {
            // Keys in an order that splits pages all over the tree.
            const std::string n = std::to_string((i * 7919) % rows);
            if (!batch) {
                EXPECT_TRUE(t.lockFile(err)) << err.message;
            }
            EXPECT_TRUE(t.appendBlank(err)) << err.message;
            EXPECT_TRUE(t.putString("NAME", "Name " + n, err));
            EXPECT_TRUE(t.putString("ORT", "Ort " + std::to_string(i % 13), err));
            if (!batch) {
                EXPECT_TRUE(t.unlockAll(&err)) << err.message;
            }
            if (i % 10 == 0) {
                EXPECT_TRUE(t.go(uint32_t(1 + i / 10), &err));
                if (!batch) {
                    EXPECT_TRUE(t.lockFile(err)) << err.message;
                }
                EXPECT_TRUE(t.putString("NAME", "Neu " + n, err));
                if (!batch) {
                    EXPECT_TRUE(t.unlockAll(&err)) << err.message;
                }
            }
        }
        EXPECT_TRUE(t.unlockAll(&err)) << err.message;
        const uint64_t calls = (ioCalls() - before).total();
        EXPECT_TRUE(t.check(err)) << err.message;
        EXPECT_TRUE(t.close());
        return calls;
    }

    // The records of T.DBF in `folder` as Python's dbfread reads them (JSON).
    QByteArray readByPeer(const std::string& folder) const
    {
        QString out;
        EXPECT_EQ(testsupport::runProgram(testsupport::systemPython(),
                                          {scriptPath("dbf_read.py"), "dbfread",
                                           QString::fromStdString(file(folder, "T.DBF")), "cp850"},
                                          &out),
                  0)
            << out.toStdString();
        return out.toUtf8();
    }

    static QByteArray bytes(const std::string& p)
    {
        QFile f(QString::fromStdString(p));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    testsupport::TempDir dir;
    Error err;
};

TEST_P(TableBatch, UnderOneFileLockRecordsCostFewCallsAndTheFilesMatchRecordByRecord)
{
    const int rows = 500;
    make("batch");
    make("single");
    const uint64_t batched = write("batch", rows, true);
    const uint64_t single = write("single", rows, false);
    EXPECT_LE(double(batched) / rows, 3.0) << batched << " calls for " << rows << " records";
    EXPECT_GT(single, 10 * batched);

    EXPECT_EQ(bytes(file("batch", "T.DBF")), bytes(file("single", "T.DBF")));
    for (const char* i : {"A", "B"}) {
        SCOPED_TRACE(i);
        QByteArray a = bytes(file("batch", i) + GetParam().ext);
        QByteArray b = bytes(file("single", i) + GetParam().ext);
        ASSERT_EQ(a.size(), b.size());
        ASSERT_GT(a.size(), GetParam().counterAt + GetParam().counterLength);
        for (int k = 0; k < GetParam().counterLength; ++k)
            a[GetParam().counterAt + k] = b[GetParam().counterAt + k] = 0;
        clearChangeStamp(a, GetParam().index == IndexFormat::NTX);
        clearChangeStamp(b, GetParam().index == IndexFormat::NTX);
        EXPECT_TRUE(a == b) << "the pages differ";
    }
}

// Wide records appended under one file lock wait in one batch up to its count of records: the
// journals name an appended record without its image, so its width does not end the batch
// early. Meanwhile a jump to a stored record reads it from the mapping of the records on file,
// without asking the file for its size or reading it.
TEST_P(TableBatch, WideRecordsAppendedUnderOneFileLockWaitInOneBatchAndJumpsAskTheFileNothing)
{
    std::vector<FieldInfo> felder = {{"NAME", 'C', 30, 0}};
    for (const char* name :
         {"W1", "W2", "W3", "W4", "W5", "W6", "W7", "W8", "W9", "W10", "W11", "W12"})
        felder.push_back({name, 'C', 250, 0});
    const std::string p = dir.file("BREIT.DBF").toStdString();
    const std::string a = dir.file("BREIT").toStdString() + GetParam().ext;
    {
        Table t;
        ASSERT_TRUE(Table::create(p, felder, GetParam().table, CodePage::Oem850, err));
        ASSERT_TRUE(t.open(p, ShareMode::Exclusive, false, err)) << err.message;
        ASSERT_TRUE(t.appendBlank(err) && t.putString("NAME", "Alt", err));
        IndexOptions byName;
        byName.keyExpr = "UPPER(NAME)";
        ASSERT_TRUE(t.createIndex(a, GetParam().index, byName, {}, err)) << err.message;
        EXPECT_TRUE(t.close());
    }
    const QByteArray vorher = bytes(p);
    const int rows = 400; // their images pass a megabyte, their count stays below a batch's
    Table t;
    ASSERT_TRUE(t.open(p, ShareMode::Shared, false, err)) << err.message;
    ASSERT_TRUE(t.openIndex(a, err)) << err.message;
    ASSERT_TRUE(t.lockFile(err)) << err.message;
    IoCalls spruenge;
    for (int i = 0; i < rows; ++i) {
        ASSERT_TRUE(t.appendBlank(err)) << err.message;
        ASSERT_TRUE(t.putString("NAME", "Neu " + std::to_string(i), err));
        ASSERT_TRUE(t.putString("W12", "Ende", err));
        const IoCalls before = ioCalls();
        ASSERT_TRUE(t.go(1, &err)) << err.message;
        EXPECT_EQ(t.getTrimmed("NAME"), "Alt");
        if (i > 0) // the first jump maps the records
            spruenge += ioCalls() - before;
    }
    EXPECT_EQ(spruenge.stats, 0u);
    EXPECT_EQ(spruenge.reads, 0u);
    EXPECT_EQ(bytes(p), vorher) << "a record reached the file before the batch ended";
    ASSERT_TRUE(t.unlockAll(&err)) << err.message;
    EXPECT_TRUE(t.check(err)) << err.message;
    EXPECT_TRUE(t.close());
    Table reader;
    ASSERT_TRUE(reader.open(p, ShareMode::Shared, true, err)) << err.message;
    EXPECT_EQ(reader.recordCount(), uint32_t(rows + 1));
    ASSERT_TRUE(reader.go(uint32_t(rows + 1), &err));
    EXPECT_EQ(reader.getTrimmed("NAME"), "Neu " + std::to_string(rows - 1));
    EXPECT_EQ(reader.getTrimmed("W12"), "Ende");
}

// Every stored record gets a new name, exclusive: record by record (each written at its flush)
// or under the file lock, with a record lock and a flush per record as a run over the table
// makes them. The file is read by Python's dbfread after the unlock, with the table still open.
TEST_P(TableBatch, AnExclusiveTableWritesItsRecordsInRunsAtTheUnlockAndEndsEqual)
{
    const int rows = 600;
    QByteArray peer[2];
    uint64_t writes[2] = {};
    for (const bool batch : {false, true}) {
        const std::string folder = batch ? "batch" : "single";
        make(folder);
        Table t;
        ASSERT_TRUE(t.open(file(folder, "T.DBF"), ShareMode::Exclusive, false, err));
        for (const char* i : {"A", "B"})
            ASSERT_TRUE(t.openIndex(file(folder, i) + GetParam().ext, err)) << err.message;
        for (int i = 0; i < rows; ++i) {
            ASSERT_TRUE(t.appendBlank(err));
            ASSERT_TRUE(t.putString("ORT", "Ort " + std::to_string(i % 13), err));
        }
        ASSERT_TRUE(t.flush(err));
        const IoCalls before = ioCalls();
        if (batch) {
            ASSERT_TRUE(t.lockFile(err));
        }
        // Every other record, then the ones between, backwards: runs and jumps.
        std::vector<uint32_t> order;
        for (uint32_t r = 1; r <= t.recordCount(); r += 2)
            order.push_back(r);
        for (uint32_t r = t.recordCount() - (t.recordCount() % 2 ? 1 : 0); r >= 2; r -= 2)
            order.push_back(r);
        for (const uint32_t r : order) {
            ASSERT_TRUE(t.go(r, &err));
            ASSERT_TRUE(t.lockRecord(err));
            ASSERT_TRUE(t.putString("NAME", "Neu " + std::to_string(r * 7919 % 1000), err));
            ASSERT_TRUE(t.flush(err)) << err.message;
            // A record read back before the batch ends shows the change.
            ASSERT_TRUE(t.go(r == 1 ? 2 : 1, &err));
            ASSERT_TRUE(t.go(r, &err));
            ASSERT_EQ(t.getTrimmed("NAME"), "Neu " + std::to_string(r * 7919 % 1000));
        }
        ASSERT_TRUE(t.unlockAll(&err)) << err.message;
        writes[batch] = (ioCalls() - before).writes;
        peer[batch] = readByPeer(folder);
        EXPECT_TRUE(t.check(err)) << err.message;
        EXPECT_TRUE(t.close());
    }
    const QJsonArray records = QJsonDocument::fromJson(peer[1]).object().value("records").toArray();
    ASSERT_EQ(records.size(), rows + 3);
    for (const QJsonValue& r : records)
        EXPECT_TRUE(
            r.toObject().value("values").toObject().value("NAME").toString().startsWith("Neu "));
    EXPECT_EQ(peer[1], peer[0]);
    EXPECT_LE(writes[1] * 10, writes[0]) << writes[1] << " writes against " << writes[0];

    EXPECT_EQ(bytes(file("batch", "T.DBF")), bytes(file("single", "T.DBF")));
    for (const char* i : {"A", "B"}) {
        QByteArray a = bytes(file("batch", i) + GetParam().ext);
        QByteArray b = bytes(file("single", i) + GetParam().ext);
        ASSERT_EQ(a.size(), b.size()) << i;
        for (int k = 0; k < GetParam().counterLength; ++k)
            a[GetParam().counterAt + k] = b[GetParam().counterAt + k] = 0;
        clearChangeStamp(a, GetParam().index == IndexFormat::NTX);
        clearChangeStamp(b, GetParam().index == IndexFormat::NTX);
        EXPECT_TRUE(a == b) << i << ": the pages differ";
    }
}

// An exclusive table reads its records from their mapping, scans as well as jumps: scans made
// after a record was written straight to the file, while the records of a batch wait (changed
// ones and appended ones past the end of the file as it was mapped) and after the batch reached
// the file each read every record as last written.
TEST_P(TableBatch, AnExclusiveTableScannedAgainReadsEveryRecordAsLastWritten)
{
    make("scan");
    Table t;
    ASSERT_TRUE(t.open(file("scan", "T.DBF"), ShareMode::Exclusive, false, err));
    for (const char* i : {"A", "B"})
        ASSERT_TRUE(t.openIndex(file("scan", i) + GetParam().ext, err)) << err.message;
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(t.appendBlank(err));
        ASSERT_TRUE(t.putString("NAME", "Alt " + std::to_string(i + 3), err));
    }
    ASSERT_TRUE(t.flush(err));
    std::vector<std::string> expected;
    const auto scan = [&](const char* when) {
        ASSERT_EQ(t.recordCount(), expected.size()) << when;
        for (uint32_t r = 1; r <= t.recordCount(); ++r) {
            ASSERT_TRUE(t.go(r, &err)) << when;
            ASSERT_EQ(t.getTrimmed("NAME"), expected[r - 1]) << when << ", record " << r;
        }
    };
    for (int i = 0; i < 303; ++i)
        expected.push_back("Alt " + std::to_string(i));
    scan("first");

    ASSERT_TRUE(t.go(5, &err));
    ASSERT_TRUE(t.putString("NAME", "Direkt", err));
    ASSERT_TRUE(t.flush(err));
    expected[4] = "Direkt";
    scan("after a write straight to the file");

    ASSERT_TRUE(t.lockFile(err));
    for (uint32_t r = 2; r <= 303; r += 3) {
        ASSERT_TRUE(t.go(r, &err));
        ASSERT_TRUE(t.putString("NAME", "Neu " + std::to_string(r), err));
        ASSERT_TRUE(t.flush(err)) << err.message;
        expected[r - 1] = "Neu " + std::to_string(r);
    }
    // Past the end of the file as it was mapped.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(t.appendBlank(err));
        ASSERT_TRUE(t.putString("NAME", "Dazu " + std::to_string(i), err));
        expected.push_back("Dazu " + std::to_string(i));
    }
    ASSERT_TRUE(t.flush(err));
    scan("while the batch waits");
    ASSERT_TRUE(t.unlockAll(&err)) << err.message;
    scan("after the batch");
    EXPECT_TRUE(t.check(err)) << err.message;
    EXPECT_TRUE(t.close());
    const QJsonArray records =
        QJsonDocument::fromJson(readByPeer("scan")).object().value("records").toArray();
    ASSERT_EQ(records.size(), qsizetype(expected.size()));
    for (size_t r = 0; r < expected.size(); ++r)
        EXPECT_EQ(
            records[qsizetype(r)].toObject().value("values").toObject().value("NAME").toString(),
            QString::fromStdString(expected[r]))
            << r + 1;
}

// Records changed under the file lock of an exclusive table in two runs (1-3 and 6-8), whose
// write at the unlock fails at the first or the second run: the unlock says so, each record is
// the old or the new one as the peer reads the file (the runs before the failed one new, the
// rest old), the open table reads what the file holds, and the index files agree with it and
// open again after the close.
TEST_P(TableBatch, AnExclusiveBatchWhoseWriteFailsLeavesEachRecordOldOrNewAndTheIndexesAgreeing)
{
    for (const int failing : {1, 2}) {
        SCOPED_TRACE("the write of run " + std::to_string(failing) + " fails");
        const std::string folder = "fail" + std::to_string(failing);
        make(folder);
        Table t;
        ASSERT_TRUE(t.open(file(folder, "T.DBF"), ShareMode::Exclusive, false, err));
        for (const char* i : {"A", "B"})
            ASSERT_TRUE(t.openIndex(file(folder, i) + GetParam().ext, err)) << err.message;
        for (int i = 3; i < 10; ++i) {
            ASSERT_TRUE(t.appendBlank(err));
            ASSERT_TRUE(t.putString("NAME", "Alt " + std::to_string(i), err));
        }
        ASSERT_TRUE(t.flush(err)) << err.message;
        ASSERT_TRUE(t.lockFile(err));
        for (const uint32_t r : {1, 2, 3, 6, 7, 8}) {
            ASSERT_TRUE(t.go(r, &err));
            ASSERT_TRUE(t.putString("NAME", "Neu " + std::to_string(r), err));
            ASSERT_TRUE(t.flush(err)) << err.message;
        }
        int runs = 0;
        setFaultHook(
            [&](std::string_view at) { return at == "batch.records" && ++runs == failing; });
        const bool unlocked = t.unlockAll(&err);
        setFaultHook({});
        EXPECT_FALSE(unlocked);
        EXPECT_EQ(err.code, ErrorCode::WriteFailed);

        QStringList expected;
        for (uint32_t r = 1; r <= 10; ++r) {
            const bool written = failing == 2 && r <= 3;
            const std::string name =
                (written ? "Neu " : "Alt ") + std::to_string(written ? r : r - 1);
            expected << QString::fromStdString(name);
            ASSERT_TRUE(t.go(r, &err));
            EXPECT_EQ(t.getTrimmed("NAME"), name);
        }
        EXPECT_TRUE(t.check(err)) << err.message;
        QStringList peer;
        for (const QJsonValue& r :
             QJsonDocument::fromJson(readByPeer(folder)).object().value("records").toArray())
            peer << r.toObject().value("values").toObject().value("NAME").toString().trimmed();
        EXPECT_EQ(peer.join(", ").toStdString(), expected.join(", ").toStdString());
        EXPECT_TRUE(t.close(&err)) << err.message;

        Table again;
        ASSERT_TRUE(again.open(file(folder, "T.DBF"), ShareMode::Exclusive, false, err));
        for (const char* i : {"A", "B"})
            EXPECT_TRUE(again.openIndex(file(folder, i) + GetParam().ext, err)) << err.message;
        EXPECT_TRUE(again.check(err)) << err.message;
    }
}

// A batch of appends under the file lock of a shared table meets an index whose root page is
// damaged: the save fails, and the unlock names the damage and gives back every lock it took, so
// that another workstation can lock the table and append at once. The record that could not be
// written is taken back: the table holds what it held before.
TEST_P(TableBatch, ABatchThatFailsOnADamagedIndexGivesBackItsLocksAndNamesTheDamage)
{
    make("damaged");
    const std::string damaged = file("damaged", "B") + GetParam().ext;
    QByteArray b = bytes(damaged);
    // The key count of the root page (NTX: the page the header names; CDX: the tag's root).
    const auto at32 = [&](int at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
               uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
    };
    const int root = GetParam().index == IndexFormat::NTX ? int(at32(4)) : int(at32(1536));
    ASSERT_LT(root + 4, b.size());
    b[root + 2] = char(0xFF);
    b[root + 3] = char(0x7F);
    ASSERT_NO_FATAL_FAILURE(setFileBytes(QString::fromStdString(damaged), b));

    Table t;
    ASSERT_TRUE(t.open(file("damaged", "T.DBF"), ShareMode::Shared, false, err)) << err.message;
    ASSERT_TRUE(t.openIndex(file("damaged", "A") + GetParam().ext, err)) << err.message;
    Error indexErr;
    const bool indexOpened = t.openIndex(damaged, indexErr);
    ASSERT_TRUE(t.lockFile(err)) << err.message;
    bool failed = !indexOpened;
    for (int i = 0; i < 5 && !failed; ++i)
        failed = !(t.appendBlank(err) && t.putString("ORT", "Ort " + std::to_string(i), err) &&
                   t.putString("NAME", "Neu " + std::to_string(i), err) && t.flush(err));
    ASSERT_TRUE(indexOpened) << "the damage is met by the batch, not at the open: "
                             << indexErr.message;
    ASSERT_TRUE(failed) << "the damaged index fails the batch";
    Error unlockErr;
    EXPECT_FALSE(t.unlockAll(&unlockErr));
    EXPECT_EQ(unlockErr.code, ErrorCode::CorruptIndex) << unlockErr.message;
    EXPECT_FALSE(t.isFileLocked());

    // Another workstation's open of the same table locks it and appends while this one stays
    // open.
    Table other;
    ASSERT_TRUE(other.open(file("damaged", "T.DBF"), ShareMode::Shared, false, err)) << err.message;
    ASSERT_TRUE(other.openIndex(file("damaged", "A") + GetParam().ext, err)) << err.message;
    EXPECT_EQ(other.recordCount(), 3u) << "the record that failed is taken back";
    Table::setLockTimeout(50);
    const struct Reset {
        ~Reset() { Table::setLockTimeout(0); }
    } reset;
    EXPECT_TRUE(other.lockFile(err)) << err.message;
    EXPECT_TRUE(other.unlockAll(&err)) << err.message;
    EXPECT_TRUE(other.go(1, &err) && other.lockRecord(err)) << err.message;
    EXPECT_TRUE(other.unlockAll(&err)) << err.message;
    EXPECT_TRUE(other.close());
    EXPECT_TRUE(t.close());
}

INSTANTIATE_TEST_SUITE_P(Both, TableBatch, ::testing::ValuesIn(kBatchCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
