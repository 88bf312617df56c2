// Memo files that records point past or share: a memo file cut short, a pointer far beyond its
// end, two records on one block. A new memo never lands on a block a record points at, an edit
// never rewrites blocks another record points into, and a lost memo never shows another record's
// text, in both memo formats and both open modes; Python's dbfread and dbf read the same.
#include "platform/xbase/table.h"
#include "table_test_util.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdio>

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

// A memo file cut short before the note of record 3 (the table's header still names the blocks
// it had): the note is lost and reads as an error; candidate 4's new note goes behind the block
// record 3 points at instead of onto it, and an edit of record 3 leaves candidate 4's note alone.
TEST(MemoPointers, MemoFileCutShortKeepsTheLostMemoApart)
{
    for (const Format& f : kFormats)
        for (const ShareMode mode : kModes) {
            SCOPED_TRACE(std::string(f.label) + ", " + modeName(mode));
            MemoTable t(f,
                        {"Notiz zu Kandidat 1", "Notiz zu Kandidat 2", "Notiz zu Kandidat 3", ""});
            const uint32_t lost = t.pointer(3);
            t.cutMemoAt(lost);
            EXPECT_EQ(t.notes(), (std::vector<std::string>{"Notiz zu Kandidat 1",
                                                           "Notiz zu Kandidat 2", "<error>", ""}));

            t.write(mode, 4, kNote4);
            EXPECT_GT(t.pointer(4), lost);
            // The lost memo's block now lies inside the file: it holds no text of anyone.
            expectNotes(t, {"Notiz zu Kandidat 1", "Notiz zu Kandidat 2", "", kNote4},
                        "after the new note of candidate 4");
            std::printf("[ %s, %s ] record 3 -> block %u (past the end), new note of record 4 -> "
                        "block %u\n",
                        f.label, modeName(mode), lost, t.pointer(4));

            t.write(mode, 3, "Kurz");
            expectNotes(t, {"Notiz zu Kandidat 1", "Notiz zu Kandidat 2", "Kurz", kNote4},
                        "after the edit of candidate 3");
        }
}

// A record pointing far past the end of an intact memo file: a new memo goes behind that block.
TEST(MemoPointers, NewMemoGoesBehindTheHighestPointer)
{
    for (const Format& f : kFormats)
        for (const ShareMode mode : kModes) {
            SCOPED_TRACE(std::string(f.label) + ", " + modeName(mode));
            MemoTable t(f, {"Notiz zu Kandidat 1", "", "", ""});
            const uint32_t end = uint32_t(fileBytes(t.memoPath()).size() / t.blockSize());
            t.setPointer(3, end + 7);
            EXPECT_EQ(t.notes()[2], "<error>");
            t.write(mode, 4, kNote4);
            EXPECT_EQ(t.pointer(4), end + 8);
            expectNotes(t, {"Notiz zu Kandidat 1", "", "", kNote4}, "after the new note");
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

// A FoxPro memo cut short whose header claims a length far past the end (a damaged header): the
// next note goes to the end of the file instead of behind that length, so the file does not grow
// by hundreds of megabytes, and the damaged memo still reads as an error.
TEST(MemoPointers, DamagedLengthFarPastTheEndDoesNotGrowTheFile)
{
    for (const ShareMode mode : kModes) {
        SCOPED_TRACE(modeName(mode));
        MemoTable t(kFormats[0], {"Notiz zu Kandidat 1", ""});
        QByteArray memo = fileBytes(t.memoPath());
        const qsizetype lengthAt = qsizetype(t.pointer(1)) * t.blockSize() + 4;
        const char claim[] = {0x0B, char(0xEB), char(0xC2), 0x00}; // 200,000,000 bytes
        memo.replace(lengthAt, 4, claim, 4);
        setFileBytes(t.memoPath(), memo);
        EXPECT_EQ(t.notes(), (std::vector<std::string>{"<error>", ""}));

        t.write(mode, 2, kNote4);
        ASSERT_LT(fileBytes(t.memoPath()).size(), 4096);
        EXPECT_EQ(t.notes(), (std::vector<std::string>{"<error>", kNote4}));
        // dbfread refuses the table while a memo runs past the end; Python's dbf reads the new
        // note of record 2 as written.
        EXPECT_EQ(t.peerNotes("dbf").at(1), kNote4);
    }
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
