// The table engine's own behaviour: positioning, hidden deleted records, filters, type checks,
// memo block reuse, pack/zap, copies, locks and damaged files.
#include "table_test_util.h"

#include "platform/xbase/file_lock.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <unistd.h>

using namespace xbase;
using namespace table_test;

namespace
{

// A table of five records, NAME "R1".."R5", BETRAG 5, 10, 15, 20, 25; records 2 and 4 deleted.
class TableOps : public ::testing::Test
{
  protected:
    // The table is filled through a local handle that is closed again, because an exclusive open
    // would refuse the opens the tests make. Each test gets its own copy in a fresh temporary
    // directory, so a test may damage or pack it freely.
    void SetUp() override
    {
        path = dir.file("OPS.DBF").toStdString();
        ASSERT_TRUE(
            Table::create(path, sampleFields(), TableFormat::FoxPro2, CodePage::Ansi1252, err))
            << err.message;
        Table t;
        ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
        for (int i = 1; i <= 5; ++i) {
            ASSERT_TRUE(t.appendBlank(err));
            ASSERT_TRUE(t.putString("NAME", std::string("R").append(std::to_string(i)), err));
            // BETRAG is i * 5, so a threshold picks a predictable run of records: with BETRAG >
            // 10, record 2 (10) drops out and record 3 (15) is the first match.
            ASSERT_TRUE(t.putDouble("BETRAG", i * 5, err));
            ASSERT_TRUE(t.putString("NOTIZ", "Notiz " + std::to_string(i), err));
            // Deletion only marks the record. All five remain in the file until a pack, and the
            // tests count on numbers 2 and 4 still existing.
            if (i % 2 == 0) {
                ASSERT_TRUE(t.deleteRecord(err));
            }
        }
        // The result of the close is checked because the file sizes and raw bytes read later
        // depend on everything having been written.
        ASSERT_TRUE(t.close(&err)) << err.message;
    }
    // Returns the record numbers in the order a user would meet them, from goTop to eof or,
    // backwards, from goBottom to bof. It moves the table's position and passes the shared err to
    // each call, so check err before calling it.
    std::vector<uint32_t> walk(Table& t, bool backwards = false)
    {
        std::vector<uint32_t> seen;
        backwards ? t.goBottom(&err) : t.goTop(&err);
        // The limit of 20 ends the loop if skip never reaches the end. A correct walk over this
        // table yields at most five numbers, so the limit cannot hide a record.
        while (!(backwards ? t.bof() : t.eof()) && seen.size() < 20) {
            seen.push_back(t.recno());
            t.skip(backwards ? -1 : 1, &err);
        }
        return seen;
    }
    testsupport::TempDir dir;
    std::string path;
    // Shared by the fixture and the tests and overwritten by later calls. Tests that need the
    // error of one particular call use a local Error instead.
    Error err;
};

TEST_F(TableOps, NavigationHonoursDeletedSwitchAndFilter)
{
    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Shared, false, err)) << err.message;
    EXPECT_EQ(walk(t), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    t.setHideDeleted(true);
    EXPECT_EQ(walk(t), (std::vector<uint32_t>{1, 3, 5}));
    EXPECT_EQ(walk(t, true), (std::vector<uint32_t>{5, 3, 1}));
    // Past the end: eof, record number count + 1, blank buffer; one step back is the last one.
    t.goBottom(&err);
    t.skip(1, &err);
    EXPECT_TRUE(t.eof());
    // The position past the end counts physical records, not visible ones: five records give 6,
    // although only three are visible here.
    EXPECT_EQ(t.recno(), 6u);
    EXPECT_EQ(t.getTrimmed("NAME"), "");
    // One step back from eof gives record 5, the last visible one, and not the record before it.
    t.skip(-1, &err);
    EXPECT_EQ(t.recno(), 5u);
    // Before the first: bof, standing on the first visible record.
    t.goTop(&err);
    t.skip(-1, &err);
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recno(), 1u);

    // Filter and deleted switch apply together. Amounts above 10 are in records 3, 4 and 5 (15,
    // 20, 25), and 4 is hidden, which leaves 3 and 5. Turning the switch off below brings 4 back
    // while the filter stays.
    ASSERT_TRUE(t.setFilter("BETRAG > 10", err)) << err.message;
    EXPECT_EQ(walk(t), (std::vector<uint32_t>{3, 5}));
    t.setHideDeleted(false);
    EXPECT_EQ(walk(t), (std::vector<uint32_t>{3, 4, 5}));
    EXPECT_FALSE(t.setFilter("BETRAG >", err));
    EXPECT_EQ(err.code, ErrorCode::Syntax);
    // An empty expression removes the filter, and with the deleted switch off all five records
    // must be visible again.
    ASSERT_TRUE(t.setFilter("", err));
    EXPECT_EQ(walk(t).size(), 5u);

    // go() reaches a hidden record by number, as xBase does.
    t.setHideDeleted(true);
    ASSERT_TRUE(t.go(2, &err));
    EXPECT_TRUE(t.deleted());
    EXPECT_EQ(t.getTrimmed("NAME"), "R2");
}

TEST_F(TableOps, HideDeletedIsAnOptionOfEachOpen)
{
    OpenOptions hide;
    hide.hideDeleted = true;
    // Two handles on the same file at once: the option given to one must not leak into the other,
    // which was opened without it.
    Table t, other;
    ASSERT_TRUE(t.open(path, ShareMode::Shared, true, err, hide)) << err.message;
    ASSERT_TRUE(other.open(path, ShareMode::Shared, true, err)) << err.message;
    EXPECT_EQ(walk(t), (std::vector<uint32_t>{1, 3, 5}));
    EXPECT_EQ(walk(other), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

TEST_F(TableOps, PutChecksTypesAndSizes)
{
    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err));
    ASSERT_TRUE(t.go(1, &err));
    struct Put {
        const char* field;
        const char* text;
        ErrorCode want;
        const char* stored; // getString afterwards, when accepted
    };
    // The rows run in order against record 1, each overwriting what the one before stored. NAME
    // holds 30 bytes in the table's code page, so 30 digits fit and 31 are refused, while surplus
    // blanks are accepted. BETRAG is ten characters wide with two decimals: -123456.79 fills it
    // exactly, and 123456789.00 would need twelve. 2024 is a leap year, so the 29th of February
    // passes and the 30th does not.
    const Put puts[] = {
        {"NAME", "Straße", ErrorCode::None, "Straße"},
        {"NAME", "123456789012345678901234567890", ErrorCode::None,
         "123456789012345678901234567890"},
        {"NAME", "1234567890123456789012345678901", ErrorCode::ValueTooLong, nullptr},
        {"NAME", "Kurz                                    ", ErrorCode::None,
         "Kurz"}, // blanks only beyond
        {"BETRAG", "12,5", ErrorCode::None, "12.50"},
        {"BETRAG", "-123456.789", ErrorCode::None, "-123456.79"},
        {"BETRAG", "123456789", ErrorCode::ValueTooLong, nullptr},
        {"BETRAG", "zwölf", ErrorCode::TypeMismatch, nullptr},
        {"GEBDAT", "20240230", ErrorCode::TypeMismatch, nullptr},
        {"GEBDAT", "20240229", ErrorCode::None, "20240229"},
        {"GEBDAT", "", ErrorCode::None, ""},
        {"AKTIV", "T", ErrorCode::None, "T"},
        {"AKTIV", "vielleicht", ErrorCode::TypeMismatch, nullptr},
        {"FEHLT", "x", ErrorCode::NoSuchField, nullptr},
    };
    for (const auto& p : puts) {
        // A fresh Error for each row, so that an expected None cannot be confused with a code left
        // behind by an earlier refusal.
        Error e;
        const bool ok = t.putString(p.field, p.text, e);
        EXPECT_EQ(e.code, p.want) << p.field << " <- " << p.text << ": " << e.message;
        EXPECT_EQ(ok, p.want == ErrorCode::None);
        if (ok) {
            std::string got = t.getString(p.field);
            // Character fields are padded to their width, so trailing blanks are dropped before
            // comparing. The expected texts in the table are written without them.
            while (!got.empty() && got.back() == ' ')
                got.pop_back();
            EXPECT_EQ(got, p.stored) << p.field;
        }
    }
    // The stored number is right-aligned with its decimals, as other xBase software expects.
    ASSERT_TRUE(t.putDouble("BETRAG", 2.675, err));
    EXPECT_EQ(t.rawField(t.fieldIndex("BETRAG")), "      2.68");
    Error e;
    EXPECT_FALSE(t.putDouble("NAME", 1, e));
    EXPECT_EQ(e.code, ErrorCode::TypeMismatch);

    Table ro;
    // The exclusive handle must go first, otherwise the shared open below is refused.
    EXPECT_TRUE(t.close());
    ASSERT_TRUE(ro.open(path, ShareMode::Shared, true, err));
    EXPECT_FALSE(ro.putString("NAME", "x", e));
    EXPECT_EQ(e.code, ErrorCode::AccessDenied);
}

// Reads the memo block number out of the record's raw pointer text, without going through getMemo.
// An all-blank pointer counts as 0, meaning no note. std::stoul skips the leading blanks of a
// right-aligned number and throws if no digits follow, so call it only on intact pointers.
uint32_t memoBlock(const Table& t)
{
    const std::string raw = t.rawField(t.fieldIndex("NOTIZ"));
    return raw.find_first_not_of(' ') == std::string::npos ? 0u : uint32_t(std::stoul(raw));
}

TEST_F(TableOps, MemoBlocksAreReusedWhenTheTextFits)
{
    // Both memo formats go through the same steps, each with a table of its own, because the space
    // check depends on how each format stores its text.
    for (auto fmt : {TableFormat::FoxPro2, TableFormat::DBase3Memo}) {
        SCOPED_TRACE(int(fmt));
        const std::string p =
            dir.file(fmt == TableFormat::FoxPro2 ? "MEMOF.DBF" : "MEMOD.DBF").toStdString();
        ASSERT_TRUE(Table::create(p, sampleFields(), fmt, CodePage::Ansi1252, err));
        Table t;
        ASSERT_TRUE(t.open(p, ShareMode::Exclusive, false, err));
        ASSERT_TRUE(t.appendBlank(err));
        ASSERT_TRUE(t.putString("NOTIZ", std::string(100, 'a'), err));
        const uint32_t first = memoBlock(t);
        const auto sizeAfterFirst = std::filesystem::file_size(t.memoPath());
        // 90 bytes fit where 100 were stored, so neither the block number nor the size of the memo
        // file may change.
        ASSERT_TRUE(t.putString("NOTIZ", std::string(90, 'b'), err));
        EXPECT_EQ(memoBlock(t), first);
        EXPECT_EQ(std::filesystem::file_size(t.memoPath()), sizeAfterFirst);
        // 2000 bytes no longer fit the old place, so the note moves to a higher block. Reading it
        // back shows that the pointer follows the move.
        ASSERT_TRUE(t.putString("NOTIZ", std::string(2000, 'c'), err));
        EXPECT_GT(memoBlock(t), first);
        std::string text;
        ASSERT_TRUE(t.getMemo(t.fieldIndex("NOTIZ"), text, err));
        EXPECT_EQ(text, std::string(2000, 'c'));
        // An empty text gives up the block altogether: the pointer goes back to none, and reading
        // the note succeeds with an empty result instead of failing.
        ASSERT_TRUE(t.putString("NOTIZ", "", err));
        EXPECT_EQ(memoBlock(t), 0u);
        ASSERT_TRUE(t.getMemo(t.fieldIndex("NOTIZ"), text, err));
        EXPECT_EQ(text, "");
    }
}

TEST_F(TableOps, PackRemovesDeletedRecordsAndUnusedMemoBlocks)
{
    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Shared, false, err));
    // Pack rewrites the file and renumbers the records, so a shared open is refused even though no
    // other handle is open at this moment.
    EXPECT_FALSE(t.pack(err));
    EXPECT_EQ(err.code, ErrorCode::AccessDenied);
    EXPECT_TRUE(t.close());
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err));
    ASSERT_TRUE(t.go(1, &err));
    ASSERT_TRUE(t.putString("NOTIZ", std::string(3000, 'x'), err)); // leaves the old block unused
    const auto memoBefore = std::filesystem::file_size(t.memoPath());
    ASSERT_TRUE(t.pack(err)) << err.message;
    EXPECT_EQ(t.recordCount(), 3u);
    // The memo file shrinks because the first, short note of record 1 and the notes of the deleted
    // records 2 and 4 are no longer referenced. The 3000-byte note stays.
    EXPECT_LT(std::filesystem::file_size(t.memoPath()), memoBefore);
    const char* names[] = {"R1", "R3", "R5"};
    for (uint32_t r = 1; r <= 3; ++r) {
        ASSERT_TRUE(t.go(r, &err));
        EXPECT_EQ(t.getTrimmed("NAME"), names[r - 1]);
        EXPECT_FALSE(t.deleted());
        std::string memo;
        ASSERT_TRUE(t.getMemo(t.fieldIndex("NOTIZ"), memo, err));
        // The second character of the name is the record's original number, so after the pack
        // record 2 must still carry "Notiz 3". This shows that notes stay with their records when
        // the numbers change.
        EXPECT_EQ(memo, r == 1 ? std::string(3000, 'x') : std::string("Notiz ") + names[r - 1][1]);
    }
    ASSERT_TRUE(t.close(&err));
    // 257 bytes of header, three records of 85 and the end mark make 513. A file merely marked as
    // shorter, with the old records left behind, would fail here.
    EXPECT_EQ(std::filesystem::file_size(path), 32u * 8 + 1 + 3 * 85u + 1);

    int code = 0;
    // The file is also read by a separate Python reader, so an error that the engine makes alike
    // in writing and reading does not pass unnoticed. The table was closed above, so the reader
    // sees the finished file.
    const QByteArray out = runCapture(
        testsupport::systemPython(),
        {scriptPath("dbf_read.py"), "dbfread", QString::fromStdString(path), "cp1252"}, code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(QJsonDocument::fromJson(out).object().value("records").toArray().size(), 3);

    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err));
    ASSERT_TRUE(t.zap(err)) << err.message;
    EXPECT_EQ(t.recordCount(), 0u);
    EXPECT_TRUE(t.eof());
    // After zap the memo file consists of its 512-byte header alone.
    EXPECT_EQ(std::filesystem::file_size(t.memoPath()), 512u);
}

// A pack that finds nothing to change leaves the files as they are (but for the date in the
// header): they must then hold the bytes a pack that rewrites them writes. Each case takes a
// table of four records without notes, changes it, packs it, and compares table and memo file
// with the same four records packed out of a table with a fifth, deleted record.
TEST_F(TableOps, APackWithNothingToRemoveGivesTheBytesOfAPackThatRewrites)
{
    // Each case receives the paths of the table and its memo file and works on them while the
    // table is closed. Case 0 changes nothing and also serves for building the reference.
    const std::function<void(const std::string&, const std::string&)> kCases[] = {
        [](const std::string&, const std::string&) {},
        // Bytes behind the end mark.
        [](const std::string& dbf, const std::string&) {
            QFile f(QString::fromStdString(dbf));
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("XYZ");
        },
        // An empty memo pointer written as the digit 0 (record 2, NOTIZ at 75 of 85 bytes).
        [](const std::string& dbf, const std::string&) {
            QFile f(QString::fromStdString(dbf));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // 257 bytes of header, 85 for record 1 and 75 into record 2 give offset 417. The text
            // written there is ten characters, the full width of the pointer, so the neighbouring
            // bytes stay as they were.
            ASSERT_TRUE(f.seek(32 * 8 + 1 + 85 + 75));
            f.write("         0");
        },
        // A memo block that no record points at any more.
        [](const std::string& dbf, const std::string&) {
            Table t;
            Error e;
            ASSERT_TRUE(t.open(dbf, ShareMode::Exclusive, false, e));
            // The flush stands between the two puts so that the note is written out before the
            // second put empties its pointer. Without it the memo file might never receive the
            // block this case is about.
            ASSERT_TRUE(t.go(3, &e) && t.putString("NOTIZ", "Notiz", e) && t.flush(e));
            ASSERT_TRUE(t.putString("NOTIZ", "", e) && t.close(&e)) << e.message;
        },
        // A memo file with more than its header.
        [](const std::string&, const std::string& memo) {
            QFile f(QString::fromStdString(memo));
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(QByteArray(512, 'x'));
        },
    };
    for (const TableFormat format : {TableFormat::FoxPro2, TableFormat::DBase3Memo}) {
        const QString ext = format == TableFormat::FoxPro2 ? ".FPT" : ".DBT";
        // Builds a table, applies the change, packs it and returns the bytes of table and memo
        // file. It uses EXPECT rather than ASSERT because the ASSERT macros return without a
        // value, which a function returning a result does not allow.
        const auto packed = [&](const QString& name, bool withDeleted, const auto& change) {
            const std::string dbf = dir.file(name + ".DBF").toStdString();
            const std::string memo = dir.file(name + ext).toStdString();
            Table t;
            EXPECT_TRUE(Table::create(dbf, sampleFields(), format, CodePage::Ansi1252, err));
            EXPECT_TRUE(t.open(dbf, ShareMode::Exclusive, false, err)) << err.message;
            for (int i = 1; i <= (withDeleted ? 5 : 4); ++i)
                EXPECT_TRUE(t.appendBlank(err) &&
                            t.putString("NAME", QStringLiteral("R%1").arg(i).toStdString(), err));
            // The record appended last is still the current one, so this marks record 5.
            EXPECT_TRUE(!withDeleted || t.deleteRecord(err));
            EXPECT_TRUE(t.close(&err)) << err.message;
            // The change runs between close and reopen, so it meets complete files and no open
            // handle holds older contents in a buffer.
            change(dbf, memo);
            EXPECT_TRUE(t.open(dbf, ShareMode::Exclusive, false, err)) << err.message;
            EXPECT_TRUE(t.pack(err)) << err.message;
            EXPECT_TRUE(t.close(&err)) << err.message;
            std::pair<QByteArray, QByteArray> files;
            for (const auto& [p, out] : {std::pair{dbf, &files.first}, {memo, &files.second}}) {
                QFile f(QString::fromStdString(p));
                EXPECT_TRUE(f.open(QIODevice::ReadOnly));
                *out = f.readAll();
            }
            // Bytes 1 to 3 of the header hold the date of the last update. They are blanked so
            // that a run across midnight, or a pack that leaves the date alone, does not count as
            // a difference.
            files.first.replace(1, 3, QByteArray(3, '\0')); // the date of the pack
            return files;
        };
        const auto expected = packed("REF" + ext.mid(1), true, kCases[0]);
        // 257 + 4 * 85 + 1 = 598 bytes. This confirms that the reference really lost its fifth
        // record; otherwise the comparisons below would prove nothing.
        ASSERT_EQ(expected.first.size(), 32 * 8 + 1 + 4 * 85 + 1);
        for (size_t c = 0; c < std::size(kCases); ++c) {
            // The extension without its dot is part of the name, as in C0FPT.DBF and C0DBT.DBF, so
            // the two formats do not overwrite each other's tables in the shared directory.
            const QString name = QStringLiteral("C%1").arg(c) + ext.mid(1);
            SCOPED_TRACE(name.toStdString());
            const auto got = packed(name, false, kCases[c]);
            EXPECT_TRUE(got.first == expected.first) << "the table differs";
            EXPECT_TRUE(got.second == expected.second) << "the memo file differs";
        }
    }
}

TEST_F(TableOps, AppendFromCopyToAndSortTo)
{
    // Source in OEM 850 with a different field set; target in ANSI by field names.
    const std::string src = dir.file("SRC.DBF").toStdString();
    ASSERT_TRUE(Table::create(
        src,
        {{"ORT", 'C', 10, 0}, {"NAME", 'C', 40, 0}, {"EXTRA", 'N', 3, 0}, {"NOTIZ", 'M', 10, 0}},
        TableFormat::DBase3Memo, CodePage::Oem850, err));
    {
        Table s;
        ASSERT_TRUE(s.open(src, ShareMode::Exclusive, false, err));
        for (const char* n : {"Özdemir", "Äbel", "Zöllner"}) {
            ASSERT_TRUE(s.appendBlank(err));
            ASSERT_TRUE(s.putString("NAME", n, err));
            ASSERT_TRUE(s.putString("ORT", "Münster", err));
            ASSERT_TRUE(s.putString("NOTIZ", std::string("Memo von ") + n, err));
        }
        // Zöllner was appended last and is therefore the current record. The deleted source record
        // is needed for the checks on the copied mark and on DELETED() below.
        ASSERT_TRUE(s.deleteRecord(err));
        ASSERT_TRUE(s.close(&err));
    }
    Table t, s;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err));
    ASSERT_TRUE(s.open(src, ShareMode::Shared, true, err));
    // The three source records follow the five existing ones as numbers 6 to 8. EXTRA has no field
    // of that name in the target, and the names must come out right although the two tables use
    // different code pages.
    ASSERT_TRUE(t.appendFrom(s, err)) << err.message;
    ASSERT_EQ(t.recordCount(), 8u);
    ASSERT_TRUE(t.go(6, &err));
    EXPECT_EQ(t.getTrimmed("NAME"), "Özdemir");
    EXPECT_EQ(t.getTrimmed("ORT"), "Münster");
    std::string memo;
    ASSERT_TRUE(t.getMemo(t.fieldIndex("NOTIZ"), memo, err));
    EXPECT_EQ(memo, "Memo von Özdemir");
    ASSERT_TRUE(t.go(8, &err));
    EXPECT_TRUE(t.deleted()); // the deletion mark travels along

    const std::string copy = dir.file("COPY.DBF").toStdString();
    // Only the three appended records have Münster in ORT, and Zöllner among them is deleted, so
    // two are copied. The umlaut in the condition also has to match text stored in the table's
    // code page.
    ASSERT_TRUE(t.copyTo(copy, "ORT = 'Münster' .AND. .NOT. DELETED()", err)) << err.message;
    Table c;
    ASSERT_TRUE(c.open(copy, ShareMode::Exclusive, false, err));
    ASSERT_EQ(c.recordCount(), 2u);
    ASSERT_TRUE(c.go(2, &err));
    EXPECT_EQ(c.getTrimmed("NAME"), "Äbel");
    ASSERT_TRUE(c.getMemo(c.fieldIndex("NOTIZ"), memo, err));
    EXPECT_EQ(memo, "Memo von Äbel");
    EXPECT_TRUE(c.close());

    const std::string sorted = dir.file("SORTED.DBF").toStdString();
    // Sorting takes all eight records, including the deleted R2, R4 and Zöllner, since the deleted
    // switch is off on this handle.
    ASSERT_TRUE(t.sortTo(sorted, "UPPER(NAME)", true, err)) << err.message;
    ASSERT_TRUE(c.open(sorted, ShareMode::Exclusive, false, err));
    std::vector<std::string> names;
    for (c.goTop(); !c.eof(); c.skip())
        names.push_back(c.getTrimmed("NAME"));
    // Descending by code-page bytes of 1252: Ö (0xD6) > Ä (0xC4) > Z > R.
    EXPECT_EQ(names, (std::vector<std::string>{"Özdemir", "Äbel", "Zöllner", "R5", "R4", "R3", "R2",
                                               "R1"}));
    ASSERT_TRUE(c.go(1, &err));
    ASSERT_TRUE(c.getMemo(c.fieldIndex("NOTIZ"), memo, err));
    EXPECT_EQ(memo, "Memo von Özdemir");
}

// Tells whether some other open holds a lock on the byte at offset. It asks through a descriptor
// of its own: open file description locks belong to the open and not to the process, so locks held
// by a table in this same process are seen too. Closing the descriptor leaves those locks in
// place, which would not hold for classic POSIX record locks.
bool lockedAt(const std::string& file, off_t offset)
{
    const int fd = ::open(file.c_str(), O_RDWR);
    // Asking for a write lock makes both shared and exclusive locks count as a conflict.
    const bool locked = ofdLockedByOther(fd, {offset, 1}, LockKind::Write);
    ::close(fd);
    return locked;
}

TEST_F(TableOps, LocksExcludeOtherOpensOfTheSameFile)
{
    Table a, b;
    // The share modes are tried in both directions: an exclusive open keeps out a shared one, and
    // a shared open keeps out an exclusive one. Two shared opens get along.
    ASSERT_TRUE(a.open(path, ShareMode::Exclusive, false, err));
    EXPECT_FALSE(b.open(path, ShareMode::Shared, false, err));
    EXPECT_EQ(err.code, ErrorCode::AccessDenied);
    EXPECT_TRUE(a.close());
    ASSERT_TRUE(a.open(path, ShareMode::Shared, false, err));
    EXPECT_FALSE(b.open(path, ShareMode::Exclusive, false, err));
    ASSERT_TRUE(b.open(path, ShareMode::Shared, false, err));

    // Writing a shared table needs a lock.
    ASSERT_TRUE(a.go(3, &err));
    Error e;
    EXPECT_FALSE(a.putString("NAME", "ohne Sperre", e));
    EXPECT_EQ(e.code, ErrorCode::LockFailed);

    ASSERT_TRUE(a.lockRecord(err));
    // FoxPro scheme: 0x40000000 + header length + (recno - 1) * record length.
    EXPECT_TRUE(lockedAt(path, 0x40000000 + 32 * 8 + 1 + 2 * 85));
    ASSERT_TRUE(b.go(3, &err));
    EXPECT_FALSE(b.lockRecord(e));
    EXPECT_EQ(e.code, ErrorCode::LockFailed);
    // A file lock cannot be had while another handle holds even a single record.
    EXPECT_FALSE(b.lockFile(e));
    ASSERT_TRUE(b.go(2, &err));
    EXPECT_TRUE(b.lockRecord(err)) << "another record stays free";
    EXPECT_TRUE(b.unlockAll());

    ASSERT_TRUE(a.putString("NAME", "geändert", err));
    ASSERT_TRUE(a.unlockAll(&err)); // writes the buffer before the lock goes
    // b read record 3 earlier, before a changed it, and has since moved to record 2. Coming back
    // has to show the new text and not the earlier one.
    ASSERT_TRUE(b.go(3, &err));
    ASSERT_TRUE(b.lockRecord(err));
    EXPECT_EQ(b.getTrimmed("NAME"), "geändert");
    EXPECT_TRUE(b.unlockAll());

    // A shared append takes the append lock, sees the other's count and keeps the new record
    // locked.
    ASSERT_TRUE(a.appendBlank(err)) << err.message;
    EXPECT_EQ(a.recno(), 6u);
    ASSERT_TRUE(a.putString("NAME", "neu", err));
    ASSERT_TRUE(b.appendBlank(err)) << err.message;
    // a has not released its new record 6 yet, and b must still count it and take 7. Using the
    // count from its own open would place b's record on top of a's.
    EXPECT_EQ(b.recno(), 7u);
    EXPECT_FALSE(b.lockRecord(6, e));
    ASSERT_TRUE(a.unlockAll(&err));
    ASSERT_TRUE(b.unlockAll(&err));
    // a appended only one record itself, so 7 shows that it also takes in the one b added.
    EXPECT_EQ(a.recordCount(), 7u);
    ASSERT_TRUE(b.lockFile(err));
    // An append needs the append lock, which the other handle's file lock covers, so it fails
    // without adding a record.
    EXPECT_FALSE(a.appendBlank(e));
    EXPECT_EQ(e.code, ErrorCode::LockFailed);
    EXPECT_TRUE(b.unlockAll());
    EXPECT_FALSE(lockedAt(path, 0x40000000));
}

TEST_F(TableOps, ClipperLockOffsetsForDbtTables)
{
    const std::string p = dir.file("CLIP.DBF").toStdString();
    ASSERT_TRUE(Table::create(p, sampleFields(), TableFormat::DBase3Memo, CodePage::Oem850, err));
    Table t;
    ASSERT_TRUE(t.open(p, ShareMode::Shared, false, err));
    EXPECT_EQ(t.lockScheme(), LockScheme::Clipper);
    ASSERT_TRUE(t.appendBlank(err));
    ASSERT_TRUE(t.appendBlank(err));
    // In this scheme the lock sits at 1000000000 plus the record number, independent of header and
    // record length. The second append keeps only its own record locked, so the byte of record 1
    // is free again.
    EXPECT_TRUE(lockedAt(p, 1000000000 + 2));
    EXPECT_FALSE(lockedAt(p, 1000000000 + 1));
    ASSERT_TRUE(t.unlockAll(&err));
    ASSERT_TRUE(t.lockFile(err));
    // The file lock has to reach over the whole range of record locks, so its far end is probed,
    // at 1999999999.
    EXPECT_TRUE(lockedAt(p, 1000000000 + 999999999));
}

TEST_F(TableOps, DamagedFilesGiveClearErrors)
{
    // The lambda is called on the spot and keeps the bytes of the intact table, from which the
    // damaged versions below are cut.
    const auto bytes = [&]() {
        QFile f(QString::fromStdString(path));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const auto write = [&](const std::string& p, const QByteArray& b) {
        QFile f(QString::fromStdString(p));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(b);
    };
    Table t;
    // Empty file and garbage.
    const std::string junk = dir.file("JUNK.DBF").toStdString();
    write(junk, QByteArray());
    EXPECT_FALSE(t.open(junk, ShareMode::Shared, true, err));
    EXPECT_EQ(err.code, ErrorCode::NotATable);
    // With 300 bytes the file is long enough for a header, so it is refused for its content and
    // not for its length.
    write(junk, QByteArray(300, '\x55'));
    EXPECT_FALSE(t.open(junk, ShareMode::Shared, true, err));
    EXPECT_EQ(err.code, ErrorCode::NotATable);
    // Header cut short.
    write(junk, bytes.left(100));
    EXPECT_FALSE(t.open(junk, ShareMode::Shared, true, err));
    EXPECT_EQ(err.code, ErrorCode::CorruptHeader);

    // The header counts five records, the file holds three and a half.
    const std::string cut = dir.file("CUT.DBF").toStdString();
    // 257 + 255 + 50 = 562 bytes: three whole records and 50 of the 85 bytes of the fourth.
    write(cut, bytes.left(32 * 8 + 1 + 85 * 3 + 50));
    // The memo file has to come along, since a table whose memo file is missing fails to open for
    // that reason alone.
    std::filesystem::copy_file(dir.file("OPS.FPT").toStdString(),
                               dir.file("CUT.FPT").toStdString());
    EXPECT_FALSE(t.open(cut, ShareMode::Shared, false, err));
    EXPECT_EQ(err.code, ErrorCode::CorruptHeader);
    EXPECT_NE(err.message.find("5"), std::string::npos);
    // Reading only is allowed despite the wrong count, and the count then follows the whole
    // records in the file. That makes 4 the position past the end, which go() accepts, while 5 is
    // out of reach.
    ASSERT_TRUE(t.open(cut, ShareMode::Shared, true, err)) << err.message;
    EXPECT_EQ(t.recordCount(), 3u);
    EXPECT_FALSE(t.go(5, &err));
    EXPECT_TRUE(t.go(4, &err));
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.close());
    // The exclusive owner may go on; a new record lands right after the last whole one.
    ASSERT_TRUE(t.open(cut, ShareMode::Exclusive, false, err));
    ASSERT_TRUE(t.appendBlank(err));
    EXPECT_EQ(t.recno(), 4u);
    ASSERT_TRUE(t.putString("NAME", "angefügt", err));
    EXPECT_TRUE(t.close());
    ASSERT_TRUE(t.open(cut, ShareMode::Shared, true, err));
    EXPECT_EQ(t.recordCount(), 4u);
    ASSERT_TRUE(t.go(4, &err));
    EXPECT_EQ(t.getTrimmed("NAME"), "angefügt");
    EXPECT_TRUE(t.close());

    // Memo pointers beyond the memo file and into its header.
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err));
    ASSERT_TRUE(t.go(1, &err));
    // 999999 lies far behind the end of the memo file, and 2 falls inside its header. The second
    // round starts from the table the first one packed, so its pack finds no deleted records, only
    // the pointer to repair.
    for (uint32_t bad : {999999u, 2u}) {
        Value v = Value::character(std::to_string(bad));
        char ptr[16];
        std::snprintf(ptr, sizeof ptr, "%10u", bad);
        // Write the raw pointer through a second handle, as a damaged file would have it.
        EXPECT_TRUE(t.close());
        {
            QFile f(QString::fromStdString(path));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // Record 1 starts at 257. Its deletion mark and the fields before NOTIZ take 75 bytes,
            // so the pointer is at offset 332.
            f.seek(32 * 8 + 1 + 1 + 30 + 20 + 10 + 5 + 8 + 1);
            f.write(ptr, 10);
        }
        ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err));
        ASSERT_TRUE(t.go(1, &err));
        std::string memo;
        Error e;
        EXPECT_FALSE(t.getMemo(t.fieldIndex("NOTIZ"), memo, e)) << bad;
        EXPECT_EQ(e.code, ErrorCode::CorruptMemo) << bad;
        EXPECT_FALSE(e.message.empty());
        // The note is lost: the pack repairs the table, its pointer emptied, the records that
        // are not deleted kept.
        EXPECT_TRUE(t.pack(e)) << e.message;
        EXPECT_EQ(t.recordCount(), 3u);
        ASSERT_TRUE(t.go(1, &e));
        EXPECT_TRUE(t.getMemo(t.fieldIndex("NOTIZ"), memo, e)) << e.message;
        EXPECT_EQ(memo, "");
        EXPECT_TRUE(t.check(e)) << e.message;
    }
    EXPECT_TRUE(t.close());

    // A missing memo file.
    std::filesystem::remove(dir.file("OPS.FPT").toStdString());
    EXPECT_FALSE(t.open(path, ShareMode::Shared, true, err));
    EXPECT_EQ(err.code, ErrorCode::FileNotFound);
    EXPECT_NE(err.message.find("OPS.FPT"), std::string::npos);
}

} // namespace

namespace
{

TEST_F(TableOps, HeaderProbeAndBrokenMemoPointerText)
{
    // The probe reads a table that another open holds exclusively.
    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err));
    DbfHeader h;
    // Only the header is read, and no open in a share mode takes place, so the exclusive handle
    // above does not get in the way.
    ASSERT_TRUE(Table::readHeader(path, h, err)) << err.message;
    EXPECT_EQ(h.version, 0xF5);
    EXPECT_EQ(h.fields.size(), sampleFields().size());
    EXPECT_EQ(h.fields[0].info.name, "NAME");
    EXPECT_FALSE(Table::readHeader(dir.file("NONE.DBF").toStdString(), h, err));
    EXPECT_EQ(err.code, ErrorCode::FileNotFound);
    EXPECT_TRUE(t.close());

    // A memo pointer that is not a number is a damaged pointer, not block 0 or a huge block.
    for (const char* junk : {"  12ab    ", "-5        ", "1e30      ", "99999999999"}) {
        {
            QFile f(QString::fromStdString(path));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek(32 * 8 + 1 + 1 + 30 + 20 + 10 + 5 + 8 + 1);
            f.write(junk, 10);
        }
        ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err));
        ASSERT_TRUE(t.go(1, &err));
        std::string memo;
        Error e;
        EXPECT_FALSE(t.getMemo(t.fieldIndex("NOTIZ"), memo, e)) << junk;
        EXPECT_EQ(e.code, ErrorCode::CorruptMemo) << junk;
        // getString reports no error here and gives an empty text for the damaged note, so only
        // getMemo tells damage from an empty note.
        EXPECT_EQ(t.getString("NOTIZ"), "") << junk;
        // Writing a new text does not follow the damaged pointer.
        ASSERT_TRUE(t.putString("NOTIZ", "repariert", err)) << err.message;
        ASSERT_TRUE(t.getMemo(t.fieldIndex("NOTIZ"), memo, err));
        EXPECT_EQ(memo, "repariert");
        EXPECT_TRUE(t.close());
    }
}

} // namespace

namespace
{

TEST_F(TableOps, LocateAndUnmarkedCodePage)
{
    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Shared, true, err));
    t.setHideDeleted(true);
    ASSERT_TRUE(t.locate("BETRAG >= 10", err)) << err.message;
    EXPECT_EQ(t.recno(), 3u); // 2 is deleted and hidden
    ASSERT_TRUE(t.continueLocate(err));
    EXPECT_EQ(t.recno(), 5u);
    // After records 3 and 5 no visible match is left. The search reports false and stands at eof
    // rather than staying on the last match.
    EXPECT_FALSE(t.continueLocate(err));
    EXPECT_TRUE(t.eof());
    // NAME alone is a valid expression but yields text, and a search condition has to be logical.
    // That is why the error is a type mismatch and not a syntax error.
    EXPECT_FALSE(t.locate("NAME", err));
    EXPECT_EQ(err.code, ErrorCode::TypeMismatch);
    EXPECT_TRUE(t.close());

    // A header without code-page mark takes the code page the open names.
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Byte 29 of the header holds the code-page mark, and zero means none is set.
        f.seek(29);
        // The length is given because the text form of write stops at the first zero byte and
        // would write nothing.
        f.write("\0", 1);
    }
    OpenOptions oem;
    oem.codePage = CodePage::Oem850;
    ASSERT_TRUE(t.open(path, ShareMode::Shared, true, err, oem));
    EXPECT_EQ(t.codePage(), CodePage::Oem850);
}

} // namespace
