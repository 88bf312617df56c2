// Damaged memo files: a next-free block beyond the end of the file and dBase III memos that lost
// their end mark. Written memos land at the end of the file, the header is set right, and no
// memo takes the text of the memos after it; Python's dbfread reads the result.
#include "platform/xbase/table.h"
#include "table_test_util.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace xbase;
using table_test::fileBytes;
using table_test::runCapture;
using table_test::scriptPath;
using table_test::setFileBytes;

namespace
{

std::vector<FieldInfo> memoFields()
{
    return {{"NAME", 'C', 10, 0}, {"NOTIZ", 'M', 10, 0}};
}

// A table with one record per text; returns its path.
std::string makeTable(const testsupport::TempDir& dir, TableFormat format,
                      const std::vector<std::string>& notes)
{
    const std::string path = dir.file("MEMO.DBF").toStdString();
    Error err;
    EXPECT_TRUE(Table::create(path, memoFields(), format, CodePage::Ansi1252, err)) << err.message;
    Table t;
    EXPECT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
    for (size_t i = 0; i < notes.size(); ++i)
        EXPECT_TRUE(t.appendBlank(err) &&
                    t.putString("NAME", std::string("R").append(std::to_string(i + 1)), err) &&
                    t.putString("NOTIZ", notes[i], err))
            << err.message;
    EXPECT_TRUE(t.close(&err)) << err.message;
    return path;
}

std::vector<std::string> memosOf(const std::string& path)
{
    std::vector<std::string> out;
    Table t;
    Error err;
    EXPECT_TRUE(t.open(path, ShareMode::Exclusive, true, err)) << err.message;
    for (uint32_t r = 1; r <= t.recordCount(); ++r) {
        std::string text;
        EXPECT_TRUE(t.go(r, &err) && t.getMemo(1, text, err)) << err.message;
        out.push_back(text);
    }
    return out;
}

std::vector<std::string> peerMemos(const std::string& path)
{
    int code = 0;
    QString errors;
    const QByteArray out =
        runCapture(testsupport::systemPython(),
                   {scriptPath("dbf_read.py"), "dbfread", QString::fromStdString(path), "cp1252"},
                   code, &errors);
    EXPECT_EQ(code, 0) << errors.toStdString();
    std::vector<std::string> memos;
    for (const auto& r : QJsonDocument::fromJson(out).object().value("records").toArray())
        memos.push_back(
            r.toObject().value("values").toObject().value("NOTIZ").toString().toStdString());
    return memos;
}

uint32_t nextFree(const QByteArray& memo, bool fpt)
{
    const auto* b = reinterpret_cast<const unsigned char*>(memo.constData());
    return fpt ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
               : uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void setNextFree(QByteArray& memo, bool fpt, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        memo[fpt ? 3 - i : i] = char(uint8_t(v >> (8 * i)));
}

} // namespace

TEST(MemoDamage, NextFreeBlockBeyondTheEndIsRepaired)
{
    struct Case {
        const char* label;
        TableFormat format;
        const char* ext;
        uint32_t beyond; // blocks past the end the header claims
    };
    const Case cases[] = {
        {"fpt far beyond", TableFormat::FoxPro2, "MEMO.FPT", 16000000},
        {"fpt one block beyond", TableFormat::FoxPro2, "MEMO.FPT", 1},
        {"dbt far beyond", TableFormat::DBase3Memo, "MEMO.DBT", 1000000},
        {"dbt one block beyond", TableFormat::DBase3Memo, "MEMO.DBT", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TempDir dir;
        const bool fpt = c.format == TableFormat::FoxPro2;
        const std::string path = makeTable(dir, c.format, {"Erste Notiz"});
        const QString memoPath = dir.file(c.ext);
        QByteArray memo = fileBytes(memoPath);
        const qsizetype before = memo.size();
        const uint32_t block = fpt ? 64 : 512;
        setNextFree(memo, fpt, uint32_t(before / block) + c.beyond);
        setFileBytes(memoPath, memo);
        {
            Table t;
            Error err;
            ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
            ASSERT_TRUE(t.appendBlank(err) && t.putString("NOTIZ", "Elf Zeichen", err) &&
                        t.close(&err))
                << err.message;
        }
        memo = fileBytes(memoPath);
        EXPECT_LE(memo.size(), before + 512) << "the memo goes to the end of the file";
        EXPECT_EQ(uint64_t(nextFree(memo, fpt)) * block, uint64_t(memo.size()))
            << "the header is set right";
        const std::vector<std::string> want = {"Erste Notiz", "Elf Zeichen"};
        EXPECT_EQ(memosOf(path), want);
        EXPECT_EQ(peerMemos(path), want);
    }
}

TEST(MemoDamage, Dbase3MemoWithoutEndMarkStopsAtTheNextMemo)
{
    const std::string third(1500, 'x');
    struct Case {
        const char* label;
        size_t damaged; // the memo whose end mark is overwritten
        qsizetype tail; // bytes without end mark added after the file's end
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {"first memo", 0, 0, {"Erste Notiz!!", "Zweite Notiz", third}},
        {"second memo, the next spans blocks", 1, 0, {"Erste Notiz", "Zweite Notiz!!", third}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TempDir dir;
        const std::vector<std::string> notes = {"Erste Notiz", "Zweite Notiz", third};
        const std::string path = makeTable(dir, TableFormat::DBase3Memo, notes);
        const QString memoPath = dir.file("MEMO.DBT");
        QByteArray memo = fileBytes(memoPath);
        const qsizetype at = memo.indexOf(QByteArray::fromStdString(notes[c.damaged]) + "\x1A\x1A");
        ASSERT_GE(at, 512);
        memo.replace(at + qsizetype(notes[c.damaged].size()), 2, "!!");
        memo.append(QByteArray(c.tail, 'y'));
        setFileBytes(memoPath, memo);

        std::vector<std::string> got = memosOf(path);
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got, c.want);

        // Pack copies every memo once: the packed file holds each text once, ended properly.
        {
            Table t;
            Error err;
            ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
            ASSERT_TRUE(t.pack(err)) << err.message;
            ASSERT_TRUE(t.close(&err)) << err.message;
        }
        EXPECT_LT(fileBytes(memoPath).size(), 512 * 8 + 1024 * 1024 + 1024);
        got = peerMemos(path);
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got, c.want);
    }
}

// The last dBase III note lost its end mark with the rest of its block (the memo file cut off
// behind its text), or a long rest without end mark follows it to the end of the file: the read
// names it as cut and gives what is left of it, and the check names it (MemoPointers tests the
// note written behind it and the pack).
TEST(MemoDamage, Dbase3NoteThatReachesTheEndOfTheFileIsNamedAsCut)
{
    const std::string last(508, 'n');
    struct Case {
        const char* label;
        qsizetype tail; // bytes without end mark behind the cut text
    };
    const Case cases[] = {
        {"cut right behind its text", 0},
        {"a long rest without end mark behind it", 3 * 1024 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TempDir dir;
        const std::string path = makeTable(dir, TableFormat::DBase3Memo, {"Erste Notiz", last});
        const QString memoPath = dir.file("MEMO.DBT");
        QByteArray memo = fileBytes(memoPath);
        const qsizetype at = memo.indexOf(QByteArray::fromStdString(last) + "\x1A\x1A");
        ASSERT_GE(at, 512);
        memo.truncate(at + qsizetype(last.size()));
        memo.append(QByteArray(c.tail, 'y'));
        setFileBytes(memoPath, memo);

        Table t;
        Error err;
        ASSERT_TRUE(t.open(path, ShareMode::Shared, true, err)) << err.message;
        std::string text;
        ASSERT_TRUE(t.go(1, &err) && t.getMemo(1, text, err)) << err.message;
        EXPECT_EQ(text, "Erste Notiz");
        ASSERT_TRUE(t.go(2, &err)) << err.message;
        EXPECT_FALSE(t.getMemo(1, text, err));
        EXPECT_EQ(err.code, ErrorCode::CorruptMemo);
        EXPECT_NE(err.message.find("ist abgeschnitten"), std::string::npos) << err.message;
        EXPECT_NE(err.message.find(memoPath.toStdString()), std::string::npos) << err.message;
        EXPECT_EQ(text.substr(0, last.size()), last) << "what is left of it";
        EXPECT_LE(text.size(), size_t(1024 * 1024));
        EXPECT_FALSE(t.check(err));
        EXPECT_NE(err.message.find("NOTIZ im Satz 2"), std::string::npos) << err.message;
    }
}

// A note whose bytes a power cut lost while the record pointing at it and the memo file's length
// stayed: its block holds zeros. It is named as lost, by the read and by the check, in both
// memo formats (a FoxPro block of zeros would otherwise read as an empty note); a copy of the
// table (pack) takes it as empty, and an empty note written on purpose stays an empty note.
TEST(MemoDamage, ANoteWhoseBlockHoldsOnlyZerosIsNamedAsLost)
{
    struct Case {
        const char* label;
        TableFormat format;
        const char* memoFile;
    };
    const Case cases[] = {
        {"fpt", TableFormat::FoxPro2, "MEMO.FPT"},
        {"dbt", TableFormat::DBase3Memo, "MEMO.DBT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TempDir dir;
        const std::string lost = "Verlorene Notiz";
        const std::string path = makeTable(dir, c.format, {"Erste Notiz", lost, "Letzte Notiz"});
        const QString memoPath = dir.file(c.memoFile);
        QByteArray memo = fileBytes(memoPath);
        const qsizetype at = memo.indexOf(QByteArray::fromStdString(lost));
        ASSERT_GT(at, 512);
        // The note's block from its start (the FoxPro block header before the text) zeroed.
        const qsizetype from = c.format == TableFormat::FoxPro2 ? at - 8 : at;
        memo.replace(from, qsizetype(lost.size()) + (at - from) + 1,
                     QByteArray(qsizetype(lost.size()) + (at - from) + 1, '\0'));
        setFileBytes(memoPath, memo);

        Error err;
        {
            Table t;
            ASSERT_TRUE(t.open(path, ShareMode::Shared, true, err)) << err.message;
            std::string text;
            ASSERT_TRUE(t.go(2, &err)) << err.message;
            EXPECT_FALSE(t.getMemo(1, text, err)) << "read as \"" << text << "\"";
            EXPECT_EQ(err.code, ErrorCode::CorruptMemo);
            EXPECT_FALSE(t.check(err)) << "the check names nothing";
            EXPECT_NE(err.message.find("NOTIZ im Satz 2"), std::string::npos) << err.message;
            ASSERT_TRUE(t.go(3, &err) && t.getMemo(1, text, err)) << err.message;
            EXPECT_EQ(text, "Letzte Notiz");
        }
        Table t;
        ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
        ASSERT_TRUE(t.pack(err)) << err.message;
        ASSERT_TRUE(t.close(&err)) << err.message;
        EXPECT_EQ(memosOf(path), (std::vector<std::string>{"Erste Notiz", "", "Letzte Notiz"}));
    }
}
