// Memo files that records point past or share: a memo file cut short, a pointer far beyond its
// end, two records on one block. A new memo never lands on a block a record points at, an edit
// never rewrites blocks another record points into, and a lost memo never shows another record's
// text, in both memo formats and both open modes; Python's dbfread and dbf read the same.
#include "platform/xbase/file_lock.h"
#include "platform/xbase/memo_file.h"
#include "platform/xbase/table.h"
#include "table_test_util.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

using namespace xbase;
using table_test::fileBytes;
using table_test::runCapture;
using table_test::scriptPath;
using table_test::setFileBytes;

namespace
{

struct Format {
    const char* label;
    TableFormat format;
    const char* memo;
};
const Format kFormats[] = {{"FPT", TableFormat::FoxPro2, "MEMO.FPT"},
                           {"DBT", TableFormat::DBase3Memo, "MEMO.DBT"}};
const ShareMode kModes[] = {ShareMode::Shared, ShareMode::Exclusive};

const char* modeName(ShareMode m)
{
    return m == ShareMode::Shared ? "shared" : "exclusive";
}

// A table NAME C(10), NOTIZ M(10) with one record per text ("" leaves the memo empty).
class MemoTable
{
  public:
    MemoTable(const Format& f, const std::vector<std::string>& notes) : format_(f)
    {
        Error err;
        EXPECT_TRUE(Table::create(path(), {{"NAME", 'C', 10, 0}, {"NOTIZ", 'M', 10, 0}}, f.format,
                                  CodePage::Ansi1252, err))
            << err.message;
        Table t;
        EXPECT_TRUE(t.open(path(), ShareMode::Exclusive, false, err)) << err.message;
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_TRUE(t.appendBlank(err) &&
                        t.putString("NAME", std::string("K").append(std::to_string(i + 1)), err))
                << err.message;
            if (!notes[i].empty()) {
                EXPECT_TRUE(t.putString("NOTIZ", notes[i], err)) << err.message;
            }
        }
        EXPECT_TRUE(t.close(&err)) << err.message;
    }

    std::string path() const { return dir_.file("MEMO.DBF").toStdString(); }
    QString memoPath() const { return dir_.file(QString::fromLatin1(format_.memo)); }
    uint32_t blockSize() const { return format_.format == TableFormat::FoxPro2 ? 64 : 512; }

    // The memo pointer of record `r` as the table file holds it.
    uint32_t pointer(uint32_t r) const
    {
        const QByteArray dbf = fileBytes(QString::fromStdString(path()));
        return dbf.mid(pointerAt(dbf, r), 10).trimmed().toUInt();
    }
    void setPointer(uint32_t r, uint32_t block)
    {
        QByteArray dbf = fileBytes(QString::fromStdString(path()));
        char b[16];
        std::snprintf(b, sizeof b, "%10u", block);
        dbf.replace(pointerAt(dbf, r), 10, b);
        setFileBytes(QString::fromStdString(path()), dbf);
    }
    // Cuts the memo file right before block `block`.
    void cutMemoAt(uint32_t block)
    {
        setFileBytes(memoPath(), fileBytes(memoPath()).left(qsizetype(block) * blockSize()));
    }

    // Writes `text` as record `r`'s note through an open in `mode`.
    void write(ShareMode mode, uint32_t r, const std::string& text)
    {
        Table t;
        Error err;
        ASSERT_TRUE(t.open(path(), mode, false, err)) << err.message;
        if (mode == ShareMode::Shared) {
            ASSERT_TRUE(t.lockRecord(r, err)) << err.message;
        }
        ASSERT_TRUE(t.go(r, &err) && t.putString("NOTIZ", text, err) && t.flush(err))
            << err.message;
        (void)t.unlockAll();
        ASSERT_TRUE(t.close(&err)) << err.message;
    }

    // Every record's note as this engine reads it; "<error>" for a memo that cannot be read.
    std::vector<std::string> notes() const
    {
        std::vector<std::string> out;
        Table t;
        Error err;
        EXPECT_TRUE(t.open(path(), ShareMode::Shared, true, err)) << err.message;
        for (uint32_t r = 1; r <= t.recordCount(); ++r) {
            std::string text;
            Error e;
            EXPECT_TRUE(t.go(r, &e)) << e.message;
            out.push_back(t.getMemo(1, text, e) ? text : "<error>");
        }
        return out;
    }

    // Every record's note as a peer library reads it ("dbfread" or "dbf").
    std::vector<std::string> peerNotes(const char* library) const
    {
        int code = 0;
        QString errors;
        const QByteArray out = runCapture(testsupport::systemPython(),
                                          {scriptPath("dbf_read.py"), QString::fromLatin1(library),
                                           QString::fromStdString(path()), "cp1252"},
                                          code, &errors);
        EXPECT_EQ(code, 0) << library << ": " << errors.toStdString();
        std::vector<std::string> notes;
        for (const auto& r : QJsonDocument::fromJson(out).object().value("records").toArray())
            notes.push_back(
                r.toObject().value("values").toObject().value("NOTIZ").toString().toStdString());
        return notes;
    }

  private:
    static qsizetype pointerAt(const QByteArray& dbf, uint32_t r)
    {
        const auto* h = reinterpret_cast<const unsigned char*>(dbf.constData());
        const uint32_t headerLength = h[8] | uint32_t(h[9]) << 8;
        const uint32_t recordLength = h[10] | uint32_t(h[11]) << 8;
        return qsizetype(headerLength + (r - 1) * recordLength + 1 + 10); // after flag and NAME
    }

    Format format_;
    testsupport::TempDir dir_;
};

// Every reader, this engine's and the peers', gives `want`.
void expectNotes(const MemoTable& t, const std::vector<std::string>& want, const char* step)
{
    SCOPED_TRACE(step);
    EXPECT_EQ(t.notes(), want);
    EXPECT_EQ(t.peerNotes("dbfread"), want);
    EXPECT_EQ(t.peerNotes("dbf"), want);
}

const std::string kNote4 = "Neue Bemerkung zu Kandidat 4, wichtig";

} // namespace

// A memo file with a cut note: a FoxPro note claims more than the file holds (a note cut short,
// or a damaged length). A new note is refused with a message naming the file as damaged and
// nothing is written: the file never grows by the damage, no new note comes to lie under the cut
// one, the damaged note stays an error on every later read, and the table check names it.
TEST(MemoPointers, CutNoteTakesNoNewNoteAndTheCheckNamesIt)
{
    const std::string longNote(300, 'n'); // five FoxPro blocks
    struct Case {
        const char* label;
        const Format& format;
        std::function<void(MemoTable&)> damage; // record 2's note is the damaged one
    };
    const auto claim = [](MemoTable& t, uint32_t length) {
        QByteArray memo = fileBytes(t.memoPath());
        const qsizetype at = qsizetype(t.pointer(2)) * t.blockSize() + 4;
        for (int k = 0; k < 4; ++k)
            memo[at + k] = char(length >> (24 - 8 * k));
        setFileBytes(t.memoPath(), memo);
    };
    const Case cases[] = {
        {"FPT, note cut in the middle", kFormats[0],
         [](MemoTable& t) {
             setFileBytes(
                 t.memoPath(),
                 fileBytes(t.memoPath()).left(qsizetype(t.pointer(2) + 2) * t.blockSize()));
         }},
        {"FPT, length 2.3 MB", kFormats[0], [&](MemoTable& t) { claim(t, 2300000); }},
        {"FPT, length 200 MB", kFormats[0], [&](MemoTable& t) { claim(t, 200000000); }},
    };
    for (const Case& c : cases)
        for (const ShareMode mode : kModes) {
            SCOPED_TRACE(std::string(c.label) + ", " + modeName(mode));
            MemoTable t(c.format, {"Notiz zu Kandidat 1", longNote, "", ""});
            c.damage(t);
            const QByteArray damaged = fileBytes(t.memoPath());
            const std::vector<std::string> want = {"Notiz zu Kandidat 1", "<error>", "", ""};
            ASSERT_EQ(t.notes(), want);

            // Notes that would grow the file past the damaged note's claim, one after another.
            for (const uint32_t r : {3u, 4u, 3u}) {
                Table table;
                Error err;
                ASSERT_TRUE(table.open(t.path(), mode, false, err)) << err.message;
                if (mode == ShareMode::Shared) {
                    ASSERT_TRUE(table.lockRecord(r, err)) << err.message;
                }
                ASSERT_TRUE(table.go(r, &err)) << err.message;
                EXPECT_FALSE(table.putString("NOTIZ", std::string(1200000, 'x'), err) &&
                             table.flush(err));
                EXPECT_EQ(err.code, ErrorCode::CorruptMemo);
                EXPECT_NE(err.message.find("ist beschädigt"), std::string::npos) << err.message;
                EXPECT_NE(err.message.find(t.memoPath().toStdString()), std::string::npos)
                    << err.message;
                (void)table.unlockAll();
                (void)table.close(&err);
            }
            EXPECT_EQ(fileBytes(t.memoPath()), damaged) << "nothing is written";
            EXPECT_EQ(t.notes(), want);

            Table table;
            Error err;
            ASSERT_TRUE(table.open(t.path(), mode, true, err)) << err.message;
            EXPECT_FALSE(table.check(err));
            EXPECT_EQ(err.code, ErrorCode::CorruptMemo);
            EXPECT_NE(err.message.find("1 Notiz"), std::string::npos) << err.message;
            EXPECT_NE(err.message.find("NOTIZ im Satz 2:"), std::string::npos) << err.message;
        }
}

// A dBase III note cut in the middle with the end of the file (its end mark gone with it): every
// read names it as cut and gives what survived, and so does the check, before and after a note
// is written behind it (which gives it an end, never running into that note); the pack repairs
// it, keeping what survived, and every reader then reads that.
TEST(MemoPointers, CutDbase3NoteIsNamedUntilThePackRepairsIt)
{
    const std::string survived(512, 'n'), third = "Notiz zu Kandidat 3";
    const auto expectNamed = [](const MemoTable& t, const char* step) {
        SCOPED_TRACE(step);
        Table table;
        Error err;
        ASSERT_TRUE(table.open(t.path(), ShareMode::Shared, true, err)) << err.message;
        std::string text;
        ASSERT_TRUE(table.go(2, &err)) << err.message;
        EXPECT_FALSE(table.getMemo(1, text, err));
        EXPECT_NE(err.message.find("ist abgeschnitten"), std::string::npos) << err.message;
        EXPECT_EQ(text, std::string(512, 'n')) << "what survived";
        EXPECT_FALSE(table.check(err));
        EXPECT_EQ(err.code, ErrorCode::CorruptMemo);
        EXPECT_NE(err.message.find("NOTIZ im Satz 2: "), std::string::npos) << err.message;
        EXPECT_NE(err.message.find("die Notiz in Block " + std::to_string(t.pointer(2)) +
                                   " ist abgeschnitten"),
                  std::string::npos)
            << err.message;
    };
    for (const ShareMode mode : kModes) {
        SCOPED_TRACE(modeName(mode));
        MemoTable t(kFormats[1], {"Notiz zu Kandidat 1", std::string(1300, 'n'), "", ""});
        t.cutMemoAt(t.pointer(2) + 1);
        ASSERT_EQ(t.notes(), (std::vector<std::string>{"Notiz zu Kandidat 1", "<error>", "", ""}));
        expectNamed(t, "cut");
        t.write(mode, 3, third);
        EXPECT_EQ(t.notes(),
                  (std::vector<std::string>{"Notiz zu Kandidat 1", "<error>", third, ""}));
        expectNamed(t, "a note written behind it");
        {
            Table table;
            Error err;
            ASSERT_TRUE(table.open(t.path(), ShareMode::Exclusive, false, err)) << err.message;
            ASSERT_TRUE(table.pack(err)) << err.message;
            EXPECT_TRUE(table.check(err)) << err.message;
        }
        expectNotes(t, {"Notiz zu Kandidat 1", survived, third, ""}, "after the pack");
    }
}

// The check passes a sound table with notes.
TEST(MemoPointers, CheckPassesSoundNotes)
{
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.label);
        MemoTable t(f, {"Notiz zu Kandidat 1", "", std::string(700, 'y')});
        Table table;
        Error err;
        ASSERT_TRUE(table.open(t.path(), ShareMode::Shared, true, err)) << err.message;
        EXPECT_TRUE(table.check(err)) << err.message;
    }
}

// A record whose memo pointer is lost (the memo file cut before its note, or a pointer far past
// the end) costs that one note: notes of other records are saved on, in both modes, never on
// the lost block (that record would show them) and without growing the file by the damage. The
// check names the lost note while it is lost; the pack empties its pointer, and then the check
// passes and every reader, the peers too, reads the other notes as saved.
TEST(MemoPointers, LostNoteCostsThatNoteAloneAndThePackRepairsIt)
{
    const std::string third(700, 'c'), fourth = "Notiz zu Kandidat 4";
    struct Case {
        const char* label;
        const Format& format;
        std::function<void(MemoTable&)> damage; // record 2's note is lost
    };
    const Case cases[] = {
        {"FPT, file cut before the note", kFormats[0],
         [](MemoTable& t) { t.cutMemoAt(t.pointer(2)); }},
        {"DBT, file cut before the note", kFormats[1],
         [](MemoTable& t) { t.cutMemoAt(t.pointer(2)); }},
        {"FPT, pointer one block past the end", kFormats[0],
         [](MemoTable& t) { t.setPointer(2, t.pointer(2) + 6); }},
        {"FPT, pointer far past the end", kFormats[0],
         [](MemoTable& t) { t.setPointer(2, t.pointer(2) + 4000000); }},
        {"DBT, pointer far past the end", kFormats[1],
         [](MemoTable& t) { t.setPointer(2, t.pointer(2) + 400000); }},
    };
    for (const Case& c : cases)
        for (const ShareMode mode : kModes) {
            SCOPED_TRACE(std::string(c.label) + ", " + modeName(mode));
            MemoTable t(c.format, {"Notiz zu Kandidat 1", std::string(300, 'n'), "", ""});
            c.damage(t);
            ASSERT_EQ(t.notes(),
                      (std::vector<std::string>{"Notiz zu Kandidat 1", "<error>", "", ""}));
            {
                Table table;
                Error err;
                ASSERT_TRUE(table.open(t.path(), mode, true, err)) << err.message;
                EXPECT_FALSE(table.check(err));
                EXPECT_NE(err.message.find("NOTIZ im Satz 2:"), std::string::npos) << err.message;
            }
            const qsizetype before = fileBytes(t.memoPath()).size();

            t.write(mode, 3, third);
            t.write(mode, 4, fourth);
            const std::vector<std::string> after = t.notes();
            ASSERT_EQ(after.size(), 4u);
            EXPECT_EQ(after[0], "Notiz zu Kandidat 1");
            EXPECT_TRUE(after[1] == "<error>" || after[1].empty()) << "the lost note shows text";
            EXPECT_EQ(after[2], third);
            EXPECT_EQ(after[3], fourth);
            EXPECT_LT(fileBytes(t.memoPath()).size(), before + 4096)
                << "the file grows by the damage";

            {
                Table table;
                Error err;
                ASSERT_TRUE(table.open(t.path(), ShareMode::Exclusive, false, err)) << err.message;
                ASSERT_TRUE(table.pack(err)) << err.message;
                EXPECT_TRUE(table.check(err)) << err.message;
            }
            expectNotes(t, {"Notiz zu Kandidat 1", "", third, fourth}, "after the pack");
        }
}

// Notes that overlap: two records on one note (a record copied by another program), a dBase III
// pointer into the middle of another note, a FoxPro pointer into another note's text, a FoxPro
// length that runs over the next note. Each reads the other's text, and the check names the
// record whose note starts inside another one.
TEST(MemoPointers, CheckNamesNotesThatShareOrOverlap)
{
    const std::string longNote(1300, 'n');
    struct Case {
        const char* label;
        const Format& format;
        std::function<void(MemoTable&)> damage;
        const char* named; // the record the check names
    };
    const Case cases[] = {
        {"FPT, two records on one note", kFormats[0],
         [](MemoTable& t) { t.setPointer(3, t.pointer(2)); }, "NOTIZ im Satz 3:"},
        {"DBT, two records on one note", kFormats[1],
         [](MemoTable& t) { t.setPointer(3, t.pointer(2)); }, "NOTIZ im Satz 3:"},
        {"DBT, pointer into the middle of a note", kFormats[1],
         [](MemoTable& t) { t.setPointer(3, t.pointer(2) + 1); }, "NOTIZ im Satz 3:"},
        {"FPT, pointer into the middle of a note", kFormats[0],
         [](MemoTable& t) { t.setPointer(3, t.pointer(2) + 4); }, "NOTIZ im Satz 3:"},
        {"FPT, length over the next note", kFormats[0],
         [](MemoTable& t) {
             QByteArray memo = fileBytes(t.memoPath());
             const qsizetype at = qsizetype(t.pointer(1)) * t.blockSize() + 4;
             memo[at + 2] = 0x01; // 256 bytes more than its 19
             setFileBytes(t.memoPath(), memo);
         },
         "NOTIZ im Satz 2:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoTable t(c.format, {"Notiz zu Kandidat 1", longNote, "Notiz zu Kandidat 3"});
        {
            Table table;
            Error err;
            ASSERT_TRUE(table.open(t.path(), ShareMode::Shared, true, err)) << err.message;
            ASSERT_TRUE(table.check(err)) << err.message;
        }
        c.damage(t);
        Table table;
        Error err;
        ASSERT_TRUE(table.open(t.path(), ShareMode::Shared, true, err)) << err.message;
        EXPECT_FALSE(table.check(err));
        EXPECT_EQ(err.code, ErrorCode::CorruptMemo);
        EXPECT_NE(err.message.find(c.named), std::string::npos) << err.message;
        std::printf("[ %s ] %s\n", c.label, err.message.c_str());
    }
}

// A FoxPro memo file's block size under 32 bytes (0, 1, 8, 16) is damage: the table does not
// open, and the message names the memo file and its block size; 32 and 64 open.
TEST(MemoPointers, BlockSizeOutsideTheFormatsRangeIsDamage)
{
    for (const int size : {0, 1, 8, 16, 31, 32, 64}) {
        SCOPED_TRACE(size);
        MemoTable t(kFormats[0], {"Notiz zu Kandidat 1", "Notiz zu Kandidat 2"});
        QByteArray memo = fileBytes(t.memoPath());
        memo[6] = char(size >> 8);
        memo[7] = char(size & 0xFF);
        setFileBytes(t.memoPath(), memo);
        for (const ShareMode mode : kModes) {
            Table table;
            Error err;
            const bool opened = table.open(t.path(), mode, true, err);
            EXPECT_EQ(opened, size >= 32) << err.message;
            if (!opened) {
                EXPECT_EQ(err.code, ErrorCode::CorruptMemo) << err.message;
                EXPECT_NE(err.message.find(t.memoPath().toStdString()), std::string::npos)
                    << err.message;
                EXPECT_NE(err.message.find("Blockgröße " + std::to_string(size)), std::string::npos)
                    << err.message;
            }
        }
    }
}

// Two records pointing at the same memo (a record copied by another program): an edit of one of
// them that would fit into the blocks goes to new blocks, so that the other keeps its note.
TEST(MemoPointers, EditOfASharedMemoLeavesTheOtherRecordsNote)
{
    for (const Format& f : kFormats)
        for (const ShareMode mode : kModes) {
            SCOPED_TRACE(std::string(f.label) + ", " + modeName(mode));
            MemoTable t(f, {"Notiz zu Kandidat 1", "Notiz zu Kandidat 2", ""});
            t.setPointer(3, t.pointer(2));
            t.write(mode, 2, "Kurz");
            EXPECT_NE(t.pointer(2), t.pointer(3));
            expectNotes(t, {"Notiz zu Kandidat 1", "Kurz", "Notiz zu Kandidat 2"},
                        "after the edit of record 2");
            // Alone on its blocks again, record 2 keeps them for a text that fits.
            const uint32_t own = t.pointer(2);
            t.write(mode, 2, "Kurz 2");
            EXPECT_EQ(t.pointer(2) == own, mode == ShareMode::Exclusive);
        }
}

// A FoxPro memo whose length runs over the start of the next record's memo (a header changed by
// another program): an edit of that next record that would fit into its blocks goes to new
// blocks, so that the first record reads as before and never shows the new text.
TEST(MemoPointers, EditUnderAnEarlierMemosLengthLeavesThatMemo)
{
    MemoTable t(kFormats[0], {"Notiz zu Kandidat 1", "Notiz zu Kandidat 2"});
    const uint32_t first = t.pointer(1), second = t.pointer(2);
    ASSERT_EQ(second, first + 1);
    // Record 1's memo claims its own block and the whole next one.
    QByteArray memo = fileBytes(t.memoPath());
    const qsizetype lengthAt = qsizetype(first) * t.blockSize() + 4;
    memo[lengthAt + 2] = 0;
    memo[lengthAt + 3] = char(2 * t.blockSize() - 8 - 1);
    setFileBytes(t.memoPath(), memo);
    const std::string before = t.notes()[0];
    ASSERT_NE(before.find("Notiz zu Kandidat 2"), std::string::npos);

    t.write(ShareMode::Exclusive, 2, "Kurz");
    EXPECT_NE(t.pointer(2), second);
    const std::vector<std::string> after = t.notes();
    EXPECT_EQ(after[0], before);
    EXPECT_EQ(after[1], "Kurz");
    for (const char* library : {"dbfread", "dbf"})
        EXPECT_EQ(t.peerNotes(library)[0].find("Kurz"), std::string::npos) << library;
}

// A dBase III memo without its end mark (written by another program) ends where the next
// record's memo starts. When that next note moves to new blocks or is emptied, the blocks it
// leaves get an end mark, so the first note never runs on into the old text of the other
// candidate, for this engine and the peers, after a new open, in both open modes. Blocks another
// record still points at keep their note.
TEST(MemoPointers, UnterminatedMemoNeverRunsIntoANoteLeftBehind)
{
    const std::string first = "Notiz zu Kandidat 1", old = "Alte Notiz zu Kandidat 2";
    const std::string moved(600, 'x'); // longer than a block: it cannot stay in place
    struct Case {
        const char* label;
        std::string text; // record 2's new note
        bool sharedWith3; // record 3 points at record 2's old note
    };
    const Case cases[] = {
        {"moved", moved, false}, {"emptied", "", false}, {"shared", "Kurz", true}};
    for (const Case& c : cases)
        for (const ShareMode mode : kModes) {
            SCOPED_TRACE(std::string(c.label) + ", " + modeName(mode));
            MemoTable t(kFormats[1], {first, old, ""});
            ASSERT_EQ(t.pointer(2), t.pointer(1) + 1);
            // Record 1's end mark goes: its block holds the text and zeros.
            QByteArray memo = fileBytes(t.memoPath());
            const qsizetype markAt =
                qsizetype(t.pointer(1)) * t.blockSize() + qsizetype(first.size());
            ASSERT_EQ(memo.mid(markAt, 2), QByteArray("\x1A\x1A"));
            memo[markAt] = memo[markAt + 1] = 0;
            setFileBytes(t.memoPath(), memo);
            if (c.sharedWith3)
                t.setPointer(3, t.pointer(2));
            const std::string third = c.sharedWith3 ? old : "";
            ASSERT_EQ(t.notes(), (std::vector<std::string>{first, old, third}));

            const uint32_t left = t.pointer(2);
            t.write(mode, 2, c.text);
            ASSERT_NE(t.pointer(2), left);
            EXPECT_EQ(t.notes(), (std::vector<std::string>{first, c.text, third}));
            for (const char* library : {"dbfread", "dbf"}) {
                const std::vector<std::string> peer = t.peerNotes(library);
                ASSERT_EQ(peer.size(), 3u) << library;
                EXPECT_EQ(peer[1], c.text) << library;
                EXPECT_EQ(peer[2], third) << library;
                if (!c.sharedWith3) {
                    EXPECT_EQ(peer[0].find(old), std::string::npos) << library;
                }
            }
        }
}

// Ending a block left behind writes a dBase III memo, so it waits for the memo's update lock like
// every other write of a shared open: while another writer holds that lock (it may be placing a
// note on the block this moment) nothing is written and the lock failure is reported; once the
// lock is free the block gets its end mark. An open that holds the table alone takes no lock.
TEST(MemoPointers, EndingABlockLeftBehindWaitsForTheMemoLock)
{
    const int wait = updateLockWaitMs();
    const auto restoreWait = HeldLock([wait] { setUpdateLockWaitMs(wait); });
    setUpdateLockWaitMs(50);
    struct Case {
        const char* label;
        bool shared;
        bool otherHoldsLock;
        bool ended; // the block gets its end mark
    };
    const Case cases[] = {
        {"shared, another writer holds the memo lock", true, true, false},
        {"shared, the memo lock is free", true, false, true},
        {"held alone, another holds the memo lock", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoTable t(kFormats[1], {"Notiz zu Kandidat 1", "Alte Notiz zu Kandidat 2"});
        ASSERT_EQ(t.pointer(2), t.pointer(1) + 1);
        // Record 1's note loses its end mark, so that the block behind it needs one of its own.
        QByteArray memo = fileBytes(t.memoPath());
        const qsizetype first = qsizetype(t.pointer(1)) * t.blockSize();
        const qsizetype markAt = memo.indexOf("\x1A\x1A", first);
        ASSERT_GT(markAt, first);
        memo[markAt] = memo[markAt + 1] = 0;
        setFileBytes(t.memoPath(), memo);
        const uint32_t left = t.pointer(2);
        const qsizetype leftAt = qsizetype(left) * t.blockSize();

        const int other = ::open(t.memoPath().toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(other, 0);
        const auto closeOther = HeldLock([other] { ::close(other); });
        if (c.otherHoldsLock) {
            ASSERT_TRUE(ofdLock(other, kMemoUpdateLock, LockKind::Write, false));
        }
        MemoFile m;
        Error err;
        ASSERT_TRUE(m.open(t.memoPath().toStdString(), MemoKind::Dbt3, false, c.shared, err))
            << err.message;
        const bool ok = m.endAbandoned(left, err);
        const QByteArray after = fileBytes(t.memoPath());
        EXPECT_EQ(ok, c.ended) << err.message;
        if (c.ended) {
            EXPECT_EQ(after.mid(leftAt, 2), QByteArray("\x1A\x1A"));
        } else {
            EXPECT_EQ(err.code, ErrorCode::LockFailed);
            EXPECT_EQ(after, memo) << "written without the memo lock";
            // Once the other writer is done, the block is ended.
            ofdUnlock(other, kMemoUpdateLock);
            Error again;
            EXPECT_TRUE(m.endAbandoned(left, again)) << again.message;
            EXPECT_EQ(fileBytes(t.memoPath()).mid(leftAt, 2), QByteArray("\x1A\x1A"));
        }
        m.close();
    }
}
