// A journal is followed only for the change it was written for. A server that loses power can
// leave the mark and the pages of one change on disk beside the journal of the change before it
// (the newer journal never reached the disk); a copy of the files in that state is not put back
// from the older journal: the index is refused and left for its rebuild, never silently wrong.
#include "table_test_util.h"

#include "platform/xbase/index.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace xbase;
using namespace table_test;

namespace
{

class IndexJournalBinding : public ::testing::TestWithParam<DriverCase>
{
  protected:
    void SetUp() override { makeIndexedSample(dir, GetParam(), "SHARED.DBF", 1, path, indexes); }

    testsupport::TempDir dir;
    std::string path;
    std::vector<std::string> indexes;
};

// The byte of the index header that marks a change in progress.
void setMark(const std::string& index)
{
    QByteArray b = fileBytes(QString::fromStdString(index));
    ASSERT_GT(b.size(), 279);
    b[279] = 1;
    setFileBytes(QString::fromStdString(index), b);
}

TEST_P(IndexJournalBinding, AJournalOfTheChangeBeforeIsNotAppliedToTheNextChangesMarkAndPages)
{
    const QString byName = QString::fromStdString(indexes[0]);
    const QString journal = QString::fromStdString(Index::journalPath(indexes[0]));
    QByteArray journalN;
    {
        Table t;
        Error err;
        ASSERT_TRUE(openSharedWithIndexes(t, path, indexes, err)) << err.message;
        // Change N: its journal stays beside the file while the table is open.
        ASSERT_TRUE(renameRecord(t, 1, "Erste, Aenderung", err)) << err.message;
        journalN = fileBytes(journal);
        ASSERT_FALSE(journalN.isEmpty());
        // Change N + 1, to another record.
        ASSERT_TRUE(renameRecord(t, 2, "Zweite, Aenderung", err)) << err.message;
        const QByteArray indexAfter = fileBytes(byName);
        ASSERT_TRUE(t.close(&err)) << err.message;
        // The power cut: the index file holds change N + 1's pages and its mark (the mark's
        // clearing never reached the disk), its journal did not reach the disk: journal N lies
        // there.
        setFileBytes(byName, indexAfter);
    }
    setMark(indexes[0]);
    setFileBytes(journal, journalN);

    EXPECT_TRUE(Index::changeInterrupted(indexes[0]))
        << "the start's check does not rebuild the index";
    Table t;
    Error err;
    ASSERT_TRUE(openSharedWithIndexes(t, path, indexes, err)) << err.message;
    ASSERT_TRUE(t.setOrder(1, &err)) << err.message;
    // The older journal is not followed: the workstation rebuilds the file from the records
    // (a journal applied to the wrong change would leave keys that disagree with them).
    EXPECT_TRUE(t.seek("Zweite", false, &err))
        << "the index answers \"not found\" for a record that is there: " << err.message;
    EXPECT_EQ(t.recno(), 2u);
    EXPECT_FALSE(Index::changeInterrupted(indexes[0]));
    EXPECT_TRUE(t.check(err)) << "the older journal was applied: " << err.message;
}

// The journal of the change whose mark the file carries is still followed: a writer killed
// after its mark puts nothing in the way of the next one (the file copies of a power cut after
// the journal and the mark of one change reached the disk).
TEST_P(IndexJournalBinding, TheJournalOfTheMarkedChangeIsFollowed)
{
    const QString byName = QString::fromStdString(indexes[0]);
    const QString journal = QString::fromStdString(Index::journalPath(indexes[0]));
    QByteArray marked, journalN;
    {
        Table t;
        Error err;
        ASSERT_TRUE(openSharedWithIndexes(t, path, indexes, err)) << err.message;
        ASSERT_TRUE(renameRecord(t, 1, "Erste, Aenderung", err)) << err.message;
        journalN = fileBytes(journal);
        // The pages of the change as it left them, with its mark: the journal belongs to it.
        marked = fileBytes(byName);
        ASSERT_TRUE(t.close(&err)) << err.message;
    }
    setFileBytes(byName, marked);
    setMark(indexes[0]);
    setFileBytes(journal, journalN);
    EXPECT_FALSE(Index::changeInterrupted(indexes[0])) << "a journal of its own change refused";
    Table t;
    Error err;
    ASSERT_TRUE(openSharedWithIndexes(t, path, indexes, err)) << err.message;
    ASSERT_TRUE(t.setOrder(1, &err)) << err.message;
    EXPECT_TRUE(t.seek("Erste", false, &err)) << err.message;
    EXPECT_EQ(t.recno(), 1u);
    ASSERT_TRUE(t.close(&err)) << err.message;
    expectIndexesAgree(path, indexes);
}

INSTANTIATE_TEST_SUITE_P(Drivers, IndexJournalBinding, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
