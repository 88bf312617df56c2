// A pass over a shared table under Table::ScanAhead reads its records in windows instead of one
// read each, shows every record as written, and leaves nothing behind: once the pass has ended,
// a change another open made is what every later read shows.
#include "platform/xbase/io_count.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace xbase;

namespace
{

constexpr int kRecords = 2000;

std::vector<std::string> names(Table& t, Error& err)
{
    std::vector<std::string> out;
    for (t.goTop(&err); !err && !t.eof(); t.skip(1, &err))
        out.push_back(t.getTrimmed("NAME"));
    return out;
}

} // namespace

TEST(TableScanAhead, APassReadsInWindowsAndAfterItEveryReadSeesTheFileAgain)
{
    testsupport::TempDir dir;
    const std::string path = dir.str() + "/SCAN.DBF";
    Error err;
    ASSERT_TRUE(Table::create(path, {{"NAME", 'C', 40, 0}, {"TEXT", 'C', 200, 0}},
                              TableFormat::FoxPro2, CodePage::Ansi1252, err))
        << err.message;
    std::vector<std::string> written;
    {
        Table w;
        ASSERT_TRUE(w.open(path, ShareMode::Exclusive, false, err)) << err.message;
        for (int i = 1; i <= kRecords; ++i) {
            written.push_back("Name " + std::to_string(i));
            ASSERT_TRUE(w.appendBlank(err) && w.putString("NAME", written.back(), err) &&
                        w.putString("TEXT", std::string(150, char('a' + i % 26)), err))
                << err.message;
        }
        ASSERT_TRUE(w.close(&err)) << err.message;
    }
    Table reader, writer;
    ASSERT_TRUE(reader.open(path, ShareMode::Shared, true, err)) << err.message;
    ASSERT_TRUE(writer.open(path, ShareMode::Shared, false, err)) << err.message;

    // Record by record, a shared pass costs a read a record; under ScanAhead a few windows.
    IoCalls before = ioCalls();
    EXPECT_EQ(names(reader, err), written) << err.message;
    EXPECT_GE((ioCalls() - before).reads, uint64_t(kRecords));
    {
        const Table::ScanAhead pass(reader);
        before = ioCalls();
        EXPECT_EQ(names(reader, err), written) << err.message;
        EXPECT_LT((ioCalls() - before).reads, uint64_t(kRecords / 50));
    }

    // Another open changes the first record and one the pass's last window held: a jump, a new
    // pass and a pass under ScanAhead all show the change.
    for (const uint32_t r : {1u, uint32_t(kRecords - 1)}) {
        ASSERT_TRUE(writer.go(r, &err) && writer.lockRecord(err)) << err.message;
        written[r - 1] = "Changed " + std::to_string(r);
        ASSERT_TRUE(writer.putString("NAME", written[r - 1], err)) << err.message;
        ASSERT_TRUE(writer.unlockAll(&err)) << err.message;
    }
    ASSERT_TRUE(reader.go(kRecords - 1, &err)) << err.message;
    EXPECT_EQ(reader.getTrimmed("NAME"), written[kRecords - 2]);
    EXPECT_EQ(names(reader, err), written) << err.message;
    const Table::ScanAhead again(reader);
    EXPECT_EQ(names(reader, err), written) << err.message;
}
