// What an open of a table's files trusts. A pipe, a folder or a device at the name of a table,
// an index file or a memo file is refused at once, naming the file: an open that waits on the
// pipe is freed by a watchdog after a while and fails the test instead of holding it. A
// header that counts more records than the file holds is put right by the first open that holds
// the table alone, the cut record kept aside, and Python's dbf and dbfread read the result as
// the engine does.
#include "table_test_util.h"

#include "platform/xbase/data_file.h"
#include "platform/xbase/dbf_tail.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/index.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace xbase;
using namespace table_test;

namespace
{

std::string said(const Error& e)
{
    return e.message.empty() ? std::string("ok") : e.message;
}

// The files of a folder with their bytes.
std::map<QString, QByteArray> snapshot(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        files[name] = fileBytes(folder + "/" + name);
    return files;
}

// A table of the sample rows with one index file beside it; its memo file is the table's.
struct Sample {
    testsupport::TempDir dir;
    std::string table, index;
    explicit Sample(const DriverCase& c)
    {
        std::vector<std::string> indexes;
        makeIndexedSample(dir, c, "DATEN.DBF", 2, table, indexes);
        index = indexes.front();
    }
    std::string memo(const DriverCase& c) const
    {
        return dir.file(c.index == IndexFormat::CDX ? "DATEN.FPT" : "DATEN.DBT").toStdString();
    }
};

// Puts `kind` in the place of `path`: a pipe, a folder, or a link to the machine's zero device.
enum class Thing { Pipe, Folder, Device };
void replaceBy(const std::string& path, Thing kind)
{
    ASSERT_EQ(::unlink(path.c_str()), 0);
    switch (kind) {
    case Thing::Pipe:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case Thing::Folder:
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        break;
    case Thing::Device:
        ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
        break;
    }
}

} // namespace

// Each open of a file by its name, with a pipe (a folder, a device) in the place of the file it
// opens: it ends at once, refuses the file and names it, and the thing stays as it was.
TEST(OpenByName, WhatIsNoRegularFileIsRefusedAtOnceAndNamed)
{
    const DriverCase& c = kDriverCases[0];
    enum class Where { Table, Index, Memo };
    struct Case {
        const char* what;
        Where where;
        // The open; returns its message ("ok" when it succeeded).
        std::function<std::string(const Sample&)> open;
        bool refused; // false: a question that answers "no" without waiting
    };
    const auto tableOpen = [](ShareMode mode, bool readOnly) {
        return [mode, readOnly](const Sample& s) {
            Table t;
            Error err;
            t.open(s.table, mode, readOnly, err);
            return said(err);
        };
    };
    const Case cases[] = {
        {"shared open", Where::Table, tableOpen(ShareMode::Shared, false), true},
        {"shared read-only open", Where::Table, tableOpen(ShareMode::Shared, true), true},
        {"exclusive open", Where::Table, tableOpen(ShareMode::Exclusive, false), true},
        {"exclusive read-only open", Where::Table, tableOpen(ShareMode::Exclusive, true), true},
        {"header read", Where::Table,
         [](const Sample& s) {
             DbfHeader h;
             Error err;
             Table::readHeader(s.table, h, err);
             return said(err);
         },
         true},
        {"held-elsewhere test", Where::Table,
         [](const Sample& s) { return Table::heldElsewhere(s.table) ? "held" : "ok"; }, false},
        {"count check", Where::Table,
         [](const Sample& s) {
             const TailRepair r = putCountRight(s.table);
             return r.kind == TailRepair::Kind::Busy || r.kind == TailRepair::Kind::Nothing
                        ? std::string("ok")
                        : r.message;
         },
         false},
        {"table made anew over it", Where::Table,
         [](const Sample& s) {
             Error err;
             Table::create(s.table, sampleFields(), TableFormat::FoxPro2, CodePage::Ansi1252, err);
             return said(err);
         },
         true},
        {"index attached", Where::Index,
         [](const Sample& s) {
             Table t;
             Error err;
             if (t.open(s.table, ShareMode::Shared, false, err))
                 t.openIndex(s.index, err);
             return said(err);
         },
         true},
        {"interrupted-change test", Where::Index,
         [](const Sample& s) { return Index::changeInterrupted(s.index) ? "marked" : "ok"; },
         false},
        {"memo file with its table", Where::Memo, tableOpen(ShareMode::Shared, false), true},
        {"memo file, exclusive", Where::Memo, tableOpen(ShareMode::Exclusive, false), true},
    };
    for (const Thing thing : {Thing::Pipe, Thing::Folder, Thing::Device}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.what) + (thing == Thing::Pipe     ? " / pipe"
                                                : thing == Thing::Folder ? " / folder"
                                                                         : " / device"));
            Sample s(c);
            const std::string target = k.where == Where::Table   ? s.table
                                       : k.where == Where::Index ? s.index
                                                                 : s.memo(c);
            replaceBy(target, thing);
            std::string out;
            {
                const testsupport::PipeWatchdog watchdog(target);
                out = k.open(s);
                EXPECT_FALSE(watchdog.fired()) << "the open waited on the pipe";
            }
            if (k.refused) {
                EXPECT_NE(out.find(target), std::string::npos) << out;
                EXPECT_NE(out.find("keine gewöhnliche Datei"), std::string::npos) << out;
            } else {
                EXPECT_EQ(out, "ok");
            }
            struct stat st {
            };
            ASSERT_EQ(::lstat(target.c_str(), &st), 0);
            EXPECT_EQ(thing == Thing::Pipe     ? S_ISFIFO(st.st_mode)
                      : thing == Thing::Folder ? S_ISDIR(st.st_mode)
                                               : S_ISLNK(st.st_mode),
                      true)
                << "left as it was";
        }
    }
}

namespace
{

// A table of `records` sample rows whose file a power cut left with `kept` whole records and
// `extra` bytes of the next one, its header still counting all of them.
struct CutTable {
    testsupport::TempDir dir;
    std::string path = dir.file("CUT.DBF").toStdString();
    uint32_t headerLength = 0, recordLength = 0;
    QByteArray rest; // the bytes of the cut record left in the file

    CutTable(uint32_t records, uint32_t kept, uint32_t extra)
    {
        Error err;
        EXPECT_TRUE(Table::create(path, {{"NAME", 'C', 20, 0}, {"NR", 'N', 5, 0}},
                                  TableFormat::DBase3, CodePage::Ansi1252, err))
            << err.message;
        Table t;
        EXPECT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
        for (uint32_t i = 1; i <= records; ++i)
            EXPECT_TRUE(t.appendBlank(err) &&
                        t.putString("NAME", "Name " + std::to_string(i), err) &&
                        t.putDouble("NR", double(i), err))
                << err.message;
        EXPECT_TRUE(t.close(&err)) << err.message;
        QByteArray bytes = fileBytes(QString::fromStdString(path));
        headerLength = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8;
        recordLength = uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8;
        bytes.truncate(qsizetype(headerLength + kept * recordLength + extra));
        rest = bytes.mid(qsizetype(headerLength + kept * recordLength));
        setFileBytes(QString::fromStdString(path), bytes);
    }
    uint32_t count() const
    {
        const QByteArray b = fileBytes(QString::fromStdString(path));
        return uint8_t(b[4]) | uint8_t(b[5]) << 8 | uint8_t(b[6]) << 16 |
               uint32_t(uint8_t(b[7])) << 24;
    }
    QString restFile() const { return QString::fromStdString(path) + ".REST"; }
};

// The NR of every record as Python's dbf (by the count) and dbfread (to the end mark) read them.
std::pair<std::vector<int>, std::vector<int>> peerNumbers(const std::string& path)
{
    std::pair<std::vector<int>, std::vector<int>> out;
    for (const char* reader : {"dbf", "dbfread"}) {
        int code = 0;
        QString errors;
        const QByteArray json =
            runCapture(testsupport::systemPython(),
                       {scriptPath("dbf_read.py"), reader, QString::fromStdString(path), "cp1252"},
                       code, &errors);
        EXPECT_EQ(code, 0) << reader << ": " << errors.toStdString();
        auto& numbers = std::string(reader) == "dbf" ? out.first : out.second;
        for (const auto& r : QJsonDocument::fromJson(json).object().value("records").toArray())
            numbers.push_back(int(r.toObject().value("values").toObject().value("NR").toDouble()));
    }
    return out;
}

} // namespace

// A power cut kept the header's count (10) but not every record: 7 whole records are on file,
// with or without a part of the 8th. Whoever holds the table alone sets the count to the 7 and
// says so, keeping the cut part aside; a shared writer is refused until then, and readers and
// opens that may not write leave the file as it is.
TEST(CountBeyondTheRecords, TheFirstOpenThatHoldsTheTableAlonePutsItRight)
{
    struct Opener {
        const char* what;
        // Returns the notice (or the error) of the open, "" when it said nothing.
        std::function<std::string(const std::string&)> open;
        bool repairs;
        bool refused;
    };
    const auto opener = [](ShareMode mode, bool readOnly, bool putCountRight) {
        return [=](const std::string& path) {
            Table t;
            Error err;
            OpenOptions o;
            o.putCountRight = putCountRight;
            if (!t.open(path, mode, readOnly, err, o))
                return err.message;
            EXPECT_EQ(t.recordCount(), 7u);
            std::string notice = t.openNotice();
            EXPECT_TRUE(t.close(&err)) << err.message;
            return notice;
        };
    };
    const Opener openers[] = {
        {"exclusive open", opener(ShareMode::Exclusive, false, false), true, false},
        {"exclusive read-only open of the data path", opener(ShareMode::Exclusive, true, true),
         true, false},
        {"the start's check",
         [](const std::string& path) { return tailRepairText(putCountRight(path), path); }, true,
         false},
        {"exclusive read-only open of another file", opener(ShareMode::Exclusive, true, false),
         false, false},
        {"shared read-only open", opener(ShareMode::Shared, true, false), false, false},
        {"shared open", opener(ShareMode::Shared, false, false), false, true},
    };
    struct Cut {
        const char* what;
        uint32_t extra; // bytes of the 8th record left
    };
    const Cut cuts[] = {{"cut between records", 0}, {"cut inside the 8th record", 11}};
    for (const Cut& cut : cuts) {
        for (const Opener& o : openers) {
            SCOPED_TRACE(std::string(cut.what) + " / " + o.what);
            CutTable t(10, 7, cut.extra);
            const auto before = snapshot(t.dir.path());
            const std::string notice = o.open(t.path);
            if (o.refused) {
                EXPECT_NE(notice.find("der Kopf nennt 10 Sätze, die Datei enthält nur 7"),
                          std::string::npos)
                    << notice;
            }
            if (!o.repairs) {
                EXPECT_EQ(snapshot(t.dir.path()), before) << "nothing changed";
                if (!o.refused) {
                    EXPECT_EQ(notice, "");
                }
                continue;
            }
            EXPECT_EQ(t.count(), 7u);
            EXPECT_NE(notice.find("nannte 10 Datensätze, die Datei enthält nur 7"),
                      std::string::npos)
                << notice;
            const QByteArray bytes = fileBytes(QString::fromStdString(t.path));
            EXPECT_EQ(bytes.size(), qsizetype(t.headerLength + 7 * t.recordLength + 1));
            EXPECT_EQ(bytes.back(), '\x1A');
            if (cut.extra > 0) {
                EXPECT_EQ(fileBytes(t.restFile()), t.rest) << "the cut record is kept aside";
                EXPECT_NE(notice.find(t.restFile().toStdString()), std::string::npos) << notice;
            } else {
                EXPECT_FALSE(QFileInfo::exists(t.restFile()));
            }
            const std::vector<int> want{1, 2, 3, 4, 5, 6, 7};
            const auto peers = peerNumbers(t.path);
            EXPECT_EQ(peers.first, want);
            EXPECT_EQ(peers.second, want);
            // The table is whole again: a shared writer opens it and appends the 8th.
            Table w;
            Error err;
            ASSERT_TRUE(w.open(t.path, ShareMode::Shared, false, err)) << err.message;
            ASSERT_TRUE(w.appendBlank(err) && w.putDouble("NR", 8, err) && w.close(&err))
                << err.message;
            EXPECT_EQ(peerNumbers(t.path).second, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
        }
    }
}

// Each write of the repair failing, at the start's check and at an exclusive open: the count
// that cannot be written leaves the table as it was (and no rest file behind), for the next look
// to put right, and the open reads the records on file all the same; a rest that cannot be kept
// aside (or not brought to the disk) stays in the table, which is counted right all the same;
// an end that cannot be set leaves the rest kept and the count right. Each says what could not
// be done.
TEST(CountBeyondTheRecords, AFailingStepLosesNothing)
{
    struct Case {
        const char* step;
        bool counted;    // the header counts the 7 afterwards
        bool restKept;   // the rest is in its own file
        bool restInFile; // the rest is still behind the records
    };
    const Case cases[] = {
        {"count.header", false, false, true},
        {"count.rest", true, false, true},
        {"count.rest.sync", true, false, true},
        {"count.end", true, true, true},
    };
    // Returns what the way said of the failure.
    const std::pair<const char*, std::function<std::string(const std::string&)>> ways[] = {
        {"the start's check",
         [](const std::string& path) {
             const TailRepair r = putCountRight(path);
             return r.kind == TailRepair::Kind::Failed ? r.message : tailRepairText(r, path);
         }},
        {"exclusive open",
         [](const std::string& path) {
             Table t;
             Error err;
             EXPECT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
             EXPECT_EQ(t.recordCount(), 7u);
             return t.openNotice();
         }},
    };
    for (const auto& [way, run] : ways) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way) + " / " + c.step);
            CutTable t(10, 7, 11);
            const QByteArray before = fileBytes(QString::fromStdString(t.path));
            std::string said;
            {
                setFaultHook([&](std::string_view at) { return stepKind(at) == c.step; });
                said = run(t.path);
                setFaultHook({});
            }
            EXPECT_NE(said.find("kann nicht"), std::string::npos) << said;
            EXPECT_EQ(t.count(), c.counted ? 7u : 10u);
            EXPECT_EQ(QFileInfo::exists(t.restFile()), c.restKept);
            const QByteArray after = fileBytes(QString::fromStdString(t.path));
            EXPECT_EQ(after.endsWith(t.rest), c.restInFile);
            if (c.counted)
                continue;
            // Nothing changed: the next look puts it right.
            EXPECT_EQ(after, before);
            EXPECT_EQ(putCountRight(t.path).kind, TailRepair::Kind::Counted);
            EXPECT_EQ(t.count(), 7u);
            EXPECT_EQ(fileBytes(t.restFile()), t.rest);
        }
    }
}

// A table that another program holds open stays as it is.
TEST(CountBeyondTheRecords, ATableOpenElsewhereStaysAsItIs)
{
    CutTable t(10, 7, 11);
    Table reader;
    Error err;
    ASSERT_TRUE(reader.open(t.path, ShareMode::Shared, true, err)) << err.message;
    const auto before = snapshot(t.dir.path());
    EXPECT_EQ(putCountRight(t.path).kind, TailRepair::Kind::Busy);
    Table exclusive;
    EXPECT_FALSE(exclusive.open(t.path, ShareMode::Exclusive, false, err));
    EXPECT_EQ(snapshot(t.dir.path()), before);
}

// A power cut that kept the header's count and the file's new length but lost the bytes of the
// last records: where they begin stand the old end mark and zeros, no deletion flag. The start's
// check counts the whole records before them and keeps the lost ones' bytes aside; a table whose
// last record begins with a flag stays as it is.
TEST(CountBeyondTheRecords, LastRecordsWhoseBytesWereLostAreNoRecords)
{
    struct Case {
        const char* what;
        char flag;     // what stands where the first lost record's flag belongs
        uint32_t lost; // records whose bytes read as zeros behind it
        uint32_t counted;
    };
    const Case cases[] = {
        {"the old end mark", 0x1A, 1, 9}, {"zeros", '\0', 3, 7}, {"a deletion flag", '*', 1, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CutTable t(10, 10, 1);
        QByteArray bytes = fileBytes(QString::fromStdString(t.path));
        const qsizetype from = qsizetype(t.headerLength + (10 - c.lost) * t.recordLength);
        bytes.replace(from, qsizetype(c.lost * t.recordLength),
                      QByteArray(qsizetype(c.lost * t.recordLength), '\0'));
        bytes[from] = c.flag;
        setFileBytes(QString::fromStdString(t.path), bytes);
        const TailRepair r = putCountRight(t.path);
        EXPECT_EQ(t.count(), c.counted);
        if (c.counted == 10) {
            EXPECT_EQ(r.kind, TailRepair::Kind::Nothing);
            EXPECT_EQ(fileBytes(QString::fromStdString(t.path)), bytes);
            continue;
        }
        EXPECT_EQ(r.kind, TailRepair::Kind::Counted);
        EXPECT_EQ(fileBytes(t.restFile()), bytes.mid(from));
        Table read;
        Error err;
        ASSERT_TRUE(read.open(t.path, ShareMode::Shared, true, err)) << err.message;
        EXPECT_EQ(read.recordCount(), c.counted);
    }
}

// A power cut kept the file's new length but neither the bytes of the record an append wrote
// there nor the count that names it: where the record begins stand the old end mark and zeros, no
// deletion flag. The start's check keeps that room aside and cuts it, so that no program that
// counts the records by the file's size (Python's dbfread reads to the end mark, dbf by the
// count) finds a record there; a whole record behind the count is taken into it. So is a record
// whose deletion flag reached the disk and whose next sector (512 bytes, which the disk writes
// whole) did not: it reads as zeros from there where only text stands, and is no record either.
TEST(RecordsBehindTheCount, RoomWhoseRecordWasLostIsCutAndAWholeRecordIsTakenIn)
{
    struct Case {
        const char* what;
        char flag;       // what stands where the record's flag belongs
        uint32_t before; // the count before the append (the record appended is the next one)
        bool sectorLost; // the record's bytes from the sector after its flag's on are zeros
        uint32_t counted;
    };
    // The sample's record 16 begins 25 bytes before the second sector of the file.
    const Case cases[] = {{"the old end mark", 0x1A, 10, false, 10},
                          {"zeros", '\0', 10, false, 10},
                          {"a whole record", ' ', 10, false, 11},
                          {"a record across sectors", ' ', 15, false, 16},
                          {"a record whose second sector was lost", ' ', 15, true, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CutTable t(c.before + 1, c.before + 1, 1);
        QByteArray bytes = fileBytes(QString::fromStdString(t.path));
        bytes[4] = char(c.before);
        const qsizetype from = qsizetype(t.headerLength + c.before * t.recordLength);
        const qsizetype sector = (from / 512 + 1) * 512;
        if (c.sectorLost) {
            ASSERT_LT(sector, from + qsizetype(t.recordLength));
            bytes.replace(sector, from + t.recordLength - sector,
                          QByteArray(from + t.recordLength - sector, '\0'));
        }
        if (c.flag != ' ')
            bytes.replace(from, qsizetype(t.recordLength),
                          QByteArray(qsizetype(t.recordLength), '\0'));
        bytes[from] = c.flag;
        setFileBytes(QString::fromStdString(t.path), bytes);
        const TailRepair r = putCountRight(t.path);
        EXPECT_EQ(r.kind, TailRepair::Kind::Kept);
        EXPECT_EQ(t.count(), c.counted);
        if (c.counted == c.before) {
            EXPECT_EQ(r.kept, 0u);
            EXPECT_TRUE(r.cut);
            EXPECT_EQ(fileBytes(t.restFile()), bytes.mid(from));
            EXPECT_EQ(fileBytes(QString::fromStdString(t.path)), bytes.left(from) + "\x1A");
        }
        std::vector<int> numbers;
        for (int i = 1; i <= int(c.counted); ++i)
            numbers.push_back(i);
        EXPECT_EQ(peerNumbers(t.path), std::make_pair(numbers, numbers));
    }
}
