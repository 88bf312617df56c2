// Index files laid out by another writer (tests/platform/xbase/scripts/foreign_index.py, made
// from the published format descriptions): a compound CDX with three tags and a Clipper NTX with
// shuffled item slots and equal keys out of record order. They are read here, changed here, and
// the changed files read again by Perl's XBase::Index.
#include "platform/system/codepage.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/index.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"
#include "table_test_util.h"
#include "test_records.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

using namespace xbase;
using table_test::fileBytes;
using table_test::saveKilledAt;
using table_test::setFileBytes;
using testsupport::TempDir;
using xbase_test::MemTable;
using xbase_test::padded;

namespace
{

const CodePage cp = CodePage::Ansi1252;

MemTable records(uint32_t n)
{
    MemTable t;
    t.fields = {{"NAME", 'C', 20, 0}, {"BETRAG", 'N', 10, 2}, {"DATUM", 'D', 8, 0}};
    std::mt19937 rng(17);
    const char* stems[] = {"Müller", "meier", "Özkan", "Abel", "Zöllner", "Bauer", "Ärmel", "Kuhn"};
    for (uint32_t i = 0; i < n; ++i) {
        std::string name = stems[rng() % 8];
        if (rng() % 4)
            name.append(" ").append(std::to_string(rng() % 60));
        const double betrag = double(int(rng() % 20001) - 10000) / 100.0;
        const int32_t jd =
            rng() % 10 == 0
                ? 0
                : julianFromYmd(1960 + int(rng() % 60), 1 + int(rng() % 12), 1 + int(rng() % 28));
        t.rows.push_back({padded(sys::fromUtf8(name, cp), 20), Value::numeric(betrag, 10, 2),
                          Value::dateValue(jd)});
    }
    return t;
}

void writeCsv(const MemTable& t, const std::string& path)
{
    std::ofstream out(path);
    for (const auto& row : t.rows) {
        std::string name = sys::toUtf8(row[0].str, cp);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        out << name << ';' << row[1].num << ';' << row[2].date << '\n';
    }
}

std::vector<uint32_t> walk(Index& idx)
{
    std::vector<uint32_t> out;
    Error err;
    for (uint32_t r = idx.first(err); r; r = idx.next(err))
        out.push_back(r);
    EXPECT_FALSE(err) << err.message;
    return out;
}

// Expected order: by the given key, equal keys by record number (falling when asked).
template <class Key>
std::vector<uint32_t> order(const MemTable& t, Key key, bool (*take)(const MemTable&, uint32_t),
                            bool recDesc = false)
{
    std::vector<uint32_t> recs;
    for (uint32_t r = 1; r <= t.rows.size(); ++r)
        if (take(t, r))
            recs.push_back(r);
    std::stable_sort(recs.begin(), recs.end(), [&](uint32_t a, uint32_t b) {
        const auto ka = key(t, a), kb = key(t, b);
        if (ka != kb)
            return ka < kb;
        return recDesc ? a > b : a < b;
    });
    return recs;
}

std::string upperName(const MemTable& t, uint32_t r)
{
    return sys::upperCp(t.rows[r - 1][0].str, cp).substr(0, 12);
}
double amount(const MemTable& t, uint32_t r)
{
    return t.rows[r - 1][1].num;
}
int32_t day(const MemTable& t, uint32_t r)
{
    return t.rows[r - 1][2].date;
}
bool all(const MemTable&, uint32_t)
{
    return true;
}
bool positive(const MemTable& t, uint32_t r)
{
    return t.rows[r - 1][1].num > 0;
}

std::vector<uint32_t> perlRecnos(const std::string& file, const char* type,
                                 const char* tag = nullptr)
{
    QStringList args{QString(EDK_SOURCE_DIR) + "/tests/platform/xbase/scripts/index_dump.pl",
                     QString::fromStdString(file), type};
    if (tag)
        args << tag;
    QString out;
    EXPECT_EQ(testsupport::runProgram("perl", args, &out), 0) << out.toStdString();
    std::vector<uint32_t> recs;
    std::istringstream in(out.toStdString());
    std::string l;
    while (std::getline(in, l))
        if (!l.empty() && l[0] != '#')
            recs.push_back(uint32_t(std::stoul(l.substr(l.rfind('\t') + 1))));
    return recs;
}

class ForeignIndex : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        t = records(900);
        // The other writer sees the first 700 records; the rest are added here later.
        MemTable first = t;
        first.rows.resize(700);
        writeCsv(first, dir.str() + "/recs.csv");
        cdx = dir.str() + "/FREMD.CDX";
        ntx = dir.str() + "/FREMD.NTX";
        QString out;
        ASSERT_EQ(testsupport::runProgram(
                      testsupport::systemPython(),
                      {QString(EDK_SOURCE_DIR) + "/tests/platform/xbase/scripts/foreign_index.py",
                       QString::fromStdString(dir.str() + "/recs.csv"), QString::fromStdString(cdx),
                       QString::fromStdString(ntx)},
                      &out),
                  0)
            << out.toStdString();
        visible = t;
        visible.rows.resize(700);
    }

    // A table at `path` holding the records the other writer sees.
    void writeVisible(const std::string& path)
    {
        Error err;
        ASSERT_TRUE(Table::create(path, t.fields, TableFormat::FoxPro2, cp, err)) << err.message;
        Table w;
        ASSERT_TRUE(w.open(path, ShareMode::Exclusive, false, err)) << err.message;
        for (const auto& row : visible.rows)
            ASSERT_TRUE(w.appendBlank(err) && w.putValue(0, row[0], err) &&
                        w.putValue(1, row[1], err) && w.putValue(2, row[2], err))
                << err.message;
        ASSERT_TRUE(w.close(&err)) << err.message;
    }

    TempDir dir;
    MemTable t, visible;
    std::string cdx, ntx;
};

TEST_F(ForeignIndex, CompoundFileWithThreeTagsIsReadAndChanged)
{
    Error err;
    EXPECT_EQ(Index::tagNames(cdx, err), (std::vector<std::string>{"BETRAG", "DATUM", "NAME"}));
    auto tags = Index::openTags(cdx, t.fields, cp, err);
    ASSERT_EQ(tags.size(), 3u) << err.message;
    Index& byAmount = *tags[0];
    Index& byDay = *tags[1];
    Index& byName = *tags[2];
    EXPECT_EQ(byName.keyExpression(), "UPPER(NAME)");
    EXPECT_EQ(byName.forExpression(), "BETRAG > 0");
    EXPECT_EQ(byName.keyLength(), 12);
    EXPECT_EQ(byAmount.keyType(), Type::Numeric);
    EXPECT_EQ(byDay.keyType(), Type::Date);
    EXPECT_EQ(walk(byName), order(visible, upperName, positive));
    EXPECT_EQ(walk(byAmount), order(visible, amount, all));
    EXPECT_EQ(walk(byDay), order(visible, day, all));
    auto single = Index::open(cdx, t.fields, cp, err, "datum");
    ASSERT_TRUE(single) << err.message;
    EXPECT_EQ(single->tagName(), "DATUM");
    EXPECT_EQ(walk(*single), order(visible, day, all));
    single.reset();
    EXPECT_FALSE(Index::open(cdx, t.fields, cp, err, "FEHLT"));

    // Seeks on the foreign keys.
    const auto nameOrder = order(visible, upperName, positive);
    const std::string prefix = upperName(t, nameOrder[5]).substr(0, 4);
    const auto firstWithPrefix = *std::find_if(nameOrder.begin(), nameOrder.end(), [&](uint32_t r) {
        return upperName(t, r).rfind(prefix, 0) == 0;
    });
    EXPECT_EQ(byName.seek(Value::character(prefix), false, err), firstWithPrefix);
    EXPECT_EQ(byAmount.seek(Value::numeric(amount(t, 10)), false, err) != 0, true);
    EXPECT_EQ(amount(t, byAmount.current()), amount(t, 10));

    // Changes to all three tags of the file: 200 more records, every fifth old one removed.
    for (uint32_t r = 701; r <= 900; ++r)
        for (auto& ix : tags)
            if (ix->accepts(t.record(r))) {
                ASSERT_TRUE(ix->insert(ix->keyOf(t.record(r)), r, err)) << err.message;
            }
    std::vector<bool> gone(901, false);
    for (uint32_t r = 5; r <= 700; r += 5) {
        for (auto& ix : tags)
            if (ix->accepts(t.record(r))) {
                ASSERT_TRUE(ix->remove(ix->keyOf(t.record(r)), r, err)) << r << " " << err.message;
            }
        gone[r] = true;
    }
    for (auto& ix : tags)
        ASSERT_TRUE(ix->flush(err)) << err.message;
    tags.clear();

    static std::vector<bool>* goneRef;
    goneRef = &gone;
    auto present = [](const MemTable&, uint32_t r) { return !(*goneRef)[r]; };
    auto presentPositive = [](const MemTable& m, uint32_t r) {
        return !(*goneRef)[r] && positive(m, r);
    };
    const auto wantName = order(t, upperName, +presentPositive);
    const auto wantAmount = order(t, amount, +present);
    auto again = Index::openTags(cdx, t.fields, cp, err);
    ASSERT_EQ(again.size(), 3u) << err.message;
    EXPECT_EQ(walk(*again[2]), wantName);
    EXPECT_EQ(walk(*again[0]), wantAmount);
    EXPECT_EQ(walk(*again[1]), order(t, day, +present));
    for (auto& ix : again)
        EXPECT_TRUE(ix->check(err)) << err.message;
    again.clear();
    EXPECT_EQ(perlRecnos(cdx, "C", "NAME"), wantName);
    EXPECT_EQ(perlRecnos(cdx, "N", "BETRAG"), wantAmount);
}

// A shared save locks a compound file as a whole when any one of its tags changes, through the
// lock of the file that its first tag holds: with the other writer's file attached to a table
// beside an index file of our own (by ORT), a save of DATUM alone waits for the compound file and
// leaves the ORT file alone, and a save of ORT alone does the reverse.
TEST_F(ForeignIndex, ASharedSaveLocksTheCompoundFileWhenAnyOfItsTagsChanges)
{
    const std::string path = dir.str() + "/FREMD.DBF", byOrt = dir.str() + "/BYORT.CDX";
    std::vector<FieldInfo> fields = t.fields;
    fields.push_back({"ORT", 'C', 10, 0});
    Error err;
    ASSERT_TRUE(Table::create(path, fields, TableFormat::FoxPro2, cp, err)) << err.message;
    {
        Table w;
        ASSERT_TRUE(w.open(path, ShareMode::Exclusive, false, err)) << err.message;
        for (const auto& row : visible.rows)
            ASSERT_TRUE(w.appendBlank(err) && w.putValue(0, row[0], err) &&
                        w.putValue(1, row[1], err) && w.putValue(2, row[2], err) &&
                        w.putString(3, "Ort", err))
                << err.message;
        IndexOptions o;
        o.keyExpr = "ORT";
        ASSERT_TRUE(w.createIndex(byOrt, IndexFormat::CDX, o, {}, err)) << err.message;
        ASSERT_TRUE(w.close(&err)) << err.message;
    }
    Table s;
    ASSERT_TRUE(s.open(path, ShareMode::Shared, false, err)) << err.message;
    ASSERT_TRUE(s.openIndex(cdx, err) && s.openIndex(byOrt, err)) << err.message;
    ASSERT_EQ(s.indexCount(), 4);
    Table::setLockTimeout(50);
    const struct Reset {
        ~Reset() { Table::setLockTimeout(0); }
    } reset;
    const auto save = [&](uint32_t recno, bool day) {
        return s.go(recno, &err) && s.lockRecord(err) &&
               (day ? s.putDate("DATUM", "20010203", err) : s.putString("ORT", "Neustadt", err)) &&
               s.unlockAll(&err);
    };
    // Another workstation holds `file`'s update lock while `body` runs.
    const auto whileHeld = [&](const std::string& file, const std::function<void()>& body) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(ofdLock(fd, Index::updateLock(file), LockKind::Write, false));
        body();
        ::close(fd);
    };
    whileHeld(cdx, [&] {
        EXPECT_TRUE(save(3, false)) << err.message;
        EXPECT_FALSE(save(4, true)) << "the DATUM tag's file is held elsewhere";
        EXPECT_EQ(err.code, ErrorCode::LockFailed);
    });
    EXPECT_TRUE(s.unlockAll(&err)) << err.message; // the pending save, now that it is free
    whileHeld(byOrt, [&] { EXPECT_TRUE(save(5, true)) << err.message; });

    EXPECT_TRUE(s.check(err)) << err.message;
    for (uint32_t r : {4u, 5u}) {
        ASSERT_TRUE(s.go(r, &err));
        EXPECT_EQ(s.getTrimmed("DATUM"), "20010203") << r;
    }
    ASSERT_TRUE(s.close(&err)) << err.message;
}

// A shared save whose keys change in one tag of a compound file alone is journaled as a change of
// the whole file, whichever tag it is: tags before it that change nothing do not end the keeping of
// the file's writes. When the record then cannot be written, the save is taken back from the
// journal and every tag still agrees with every record.
TEST_F(ForeignIndex, AChangeOfOneTagOfACompoundFileIsTakenBackWhenTheRecordFails)
{
    struct Case {
        const char* name;
        const char* field; // the one field the save changes
        bool day;          // a date, else a number
    };
    const Case cases[] = {
        {"the second tag alone (DATUM)", "DATUM", true},
        {"the first tag alone (BETRAG, below zero: out of NAME's FOR condition)", "BETRAG", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir here;
        const std::string path = here.str() + "/FREMD.DBF", file = here.str() + "/FREMD.CDX";
        std::filesystem::copy_file(cdx, file);
        Error err;
        ASSERT_NO_FATAL_FAILURE(writeVisible(path));
        Table s;
        ASSERT_TRUE(s.open(path, ShareMode::Shared, false, err)) << err.message;
        ASSERT_TRUE(s.openIndex(file, err)) << err.message;
        ASSERT_EQ(s.indexCount(), 3);
        ASSERT_TRUE(s.check(err)) << err.message;
        // A record with a negative amount: out of the NAME tag's FOR condition either way.
        uint32_t recno = 0;
        for (uint32_t r = 1; r <= 700 && !recno; ++r)
            if (!positive(visible, r))
                recno = r;
        ASSERT_NE(recno, 0u);
        setFaultHook([](std::string_view step) { return step == "record.write"; });
        const bool saved =
            s.go(recno, &err) && s.lockRecord(err) &&
            (c.day ? s.putDate(c.field, "19990101", err) : s.putDouble(c.field, -77.5, err)) &&
            s.unlockAll(&err);
        setFaultHook({});
        EXPECT_FALSE(saved) << "the record write was made to fail";
        Error ignored;
        (void)s.unlockAll(&ignored);
        EXPECT_TRUE(s.check(err)) << err.message;
        ASSERT_TRUE(s.close(&err)) << err.message;
        Table again;
        ASSERT_TRUE(again.open(path, ShareMode::Exclusive, true, err)) << err.message;
        ASSERT_TRUE(again.openIndex(file, err)) << err.message;
        EXPECT_TRUE(again.check(err)) << err.message;
    }
}

// A shared save that changes the keys of several tags of one compound file, killed at any of its
// writes, is put right by the next open as one change of the whole file: every tag gets its keys
// in line with the record as the file holds it (the pages of all tags came back from the one
// journal), none is left refused or silently holding the keys of the record's former image, for
// this open, for a later one and for Perl's reader.
TEST_F(ForeignIndex, ASaveOfSeveralTagsKilledAtAnyWriteIsPutRightForEveryTag)
{
    struct Case {
        const char* name;
        bool changeName; // NAME (and with it the NAME tag, which takes positive amounts only)
        bool changeDay;  // DATUM
        double amount;   // the new BETRAG; 0 keeps it
    };
    const Case cases[] = {
        {"every tag", true, true, 55.5},
        {"the last two tags", true, true, 0},
        {"the first tag and out of NAME's FOR condition", false, false, -12.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir here;
        const std::string path = here.str() + "/FREMD.DBF", file = here.str() + "/FREMD.CDX";
        Error err;
        ASSERT_NO_FATAL_FAILURE(writeVisible(path));
        uint32_t recno = 0;
        for (uint32_t r = 1; r <= 700 && !recno; ++r)
            if (positive(visible, r))
                recno = r;
        ASSERT_NE(recno, 0u);
        const QByteArray dbfBefore = fileBytes(QString::fromStdString(path));
        std::filesystem::copy_file(cdx, file, std::filesystem::copy_options::overwrite_existing);
        const QByteArray cdxBefore = fileBytes(QString::fromStdString(file));
        const auto save = [&] {
            Table s;
            Error e;
            return s.open(path, ShareMode::Shared, false, e) && s.openIndex(file, e) &&
                   s.go(recno, &e) && s.lockRecord(e) &&
                   (!c.changeName || s.putString("NAME", "Zzz Neu", e)) &&
                   (!c.changeDay || s.putDate("DATUM", "19990101", e)) &&
                   (c.amount == 0 || s.putDouble("BETRAG", c.amount, e)) && s.unlockAll(&e) &&
                   s.close(&e);
        };
        int killed = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE("killed at step " + std::to_string(n));
            ASSERT_LT(n, 200) << "the save never got through";
            setFileBytes(QString::fromStdString(path), dbfBefore);
            setFileBytes(QString::fromStdString(file), cdxBefore);
            std::filesystem::remove(Index::journalPath(file));
            const int rc = saveKilledAt(n, save);
            if (rc == 0)
                break;
            ASSERT_EQ(rc, -1) << "the save failed instead of being killed";
            ++killed;
            {
                Table next;
                ASSERT_TRUE(next.open(path, ShareMode::Shared, false, err)) << err.message;
                ASSERT_TRUE(next.openIndex(file, err)) << err.message;
                EXPECT_TRUE(next.check(err)) << err.message;
                // Every tag serves a seek and takes a save of its own.
                for (int k = 1; k <= next.indexCount(); ++k) {
                    ASSERT_TRUE(next.setOrder(k, &err)) << err.message;
                    EXPECT_TRUE(next.goTop(&err)) << "tag " << k << ": " << err.message;
                }
                EXPECT_TRUE(next.go(recno, &err) && next.lockRecord(err) &&
                            next.putString("NAME", "Danach", err) && next.unlockAll(&err))
                    << err.message;
                EXPECT_TRUE(next.check(err)) << err.message;
                ASSERT_TRUE(next.close(&err)) << err.message;
            }
            Table again;
            ASSERT_TRUE(again.open(path, ShareMode::Exclusive, true, err)) << err.message;
            ASSERT_TRUE(again.openIndex(file, err)) << err.message;
            EXPECT_TRUE(again.check(err)) << err.message;
        }
        EXPECT_GT(killed, 3);
    }
}

TEST_F(ForeignIndex, ClipperFileWithShuffledSlotsIsReadAndChanged)
{
    Error err;
    auto idx = Index::open(ntx, t.fields, cp, err);
    ASSERT_TRUE(idx) << err.message;
    EXPECT_EQ(idx->format(), IndexFormat::NTX);
    EXPECT_EQ(idx->keyExpression(), "UPPER(NAME)");
    auto fullUpper = [](const MemTable& m, uint32_t r) {
        return sys::upperCp(m.rows[r - 1][0].str, cp);
    };
    EXPECT_EQ(walk(*idx), order(visible, fullUpper, all, true));
    EXPECT_TRUE(idx->check(err)) << err.message;

    // Equal keys out of record order: exact positioning and removal still find the pair.
    const auto byName = order(visible, fullUpper, all, true);
    uint32_t dupA = 0, dupB = 0;
    for (size_t i = 1; i < byName.size() && !dupA; ++i)
        if (fullUpper(t, byName[i]) == fullUpper(t, byName[i - 1])) {
            dupA = byName[i - 1];
            dupB = byName[i];
        }
    ASSERT_NE(dupA, 0u);
    EXPECT_TRUE(idx->seekExact(idx->keyOf(t.record(dupB)), dupB, err));
    EXPECT_EQ(idx->current(), dupB);
    ASSERT_TRUE(idx->remove(idx->keyOf(t.record(dupB)), dupB, err));
    for (uint32_t r = 701; r <= 900; ++r)
        ASSERT_TRUE(idx->insert(idx->keyOf(t.record(r)), r, err));
    ASSERT_TRUE(idx->flush(err));
    EXPECT_EQ(idx->keyCount(err), 899u);
    EXPECT_TRUE(idx->check(err)) << err.message;
    const auto ours = walk(*idx);
    idx.reset();
    EXPECT_EQ(perlRecnos(ntx, "C"), ours);
    EXPECT_EQ(std::count(ours.begin(), ours.end(), dupB), 0);
}

} // namespace
