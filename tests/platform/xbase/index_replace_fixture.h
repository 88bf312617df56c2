// The table the tests of index files built anew work on, and their checks (index_replace_test,
// index_live_rebuild_test).
#pragma once

#include "table_test_util.h"

#include "platform/xbase/index.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>
#include <string_view>
#include <vector>

namespace index_replace
{

// The table a run works on: makeIndexedSample's, with its two index files (by NAME, by ORT).
struct Fixture {
    std::string path;
    std::vector<std::string> indexes;
    xbase::IndexFormat format = xbase::IndexFormat::CDX;
};

inline bool openWithIndexes(xbase::Table& t, const Fixture& f, xbase::ShareMode mode,
                            xbase::Error& e)
{
    if (!t.open(f.path, mode, false, e))
        return false;
    for (const auto& i : f.indexes)
        if (!t.openIndex(i, e))
            return false;
    return true;
}

// A step of an index file (a write, a sync, a rename), which the sweeps count; the reads of
// records are not counted.
inline bool indexStep(std::string_view at)
{
    return at.substr(0, 6) == "index." && at != "index.rename.refused";
}

// Each index file of `f` is marked for the rebuild, or opens and agrees with the table's
// records; returns how many are marked.
inline int expectNoneSilentlyWrong(const Fixture& f)
{
    int marked = 0;
    for (const auto& i : f.indexes) {
        if (xbase::Index::changeInterrupted(i)) {
            ++marked;
            continue;
        }
        xbase::Table t;
        xbase::Error err;
        EXPECT_TRUE(t.open(f.path, xbase::ShareMode::Exclusive, true, err)) << err.message;
        EXPECT_TRUE(t.openIndex(i, err))
            << i << ": an unmarked file nobody can open: " << err.message;
        EXPECT_TRUE(t.check(err)) << i << ": silently wrong: " << err.message;
    }
    return marked;
}

// A fresh table in `dir` of the sample rows written `copies` times with its two index files (by
// NAME, by ORT), and two saves of a workstation, so that the files differ from what a rebuild
// writes.
inline Fixture makeReplaceFixture(const testsupport::TempDir& dir, const table_test::DriverCase& c,
                                  int copies)
{
    for (const auto& f : QDir(dir.path()).entryList(QDir::Files))
        QFile::remove(dir.file(f));
    Fixture f;
    table_test::makeIndexedSample(dir, c, "T.DBF", copies, f.path, f.indexes);
    f.format = c.index;
    xbase::Table t;
    xbase::Error err;
    EXPECT_TRUE(table_test::openSharedWithIndexes(t, f.path, f.indexes, err) &&
                table_test::renameRecord(t, 1, "Zander, Erste", err) &&
                table_test::renameRecord(t, 7, "Adler, Zweite", err) && t.close(&err))
        << err.message;
    return f;
}

} // namespace index_replace
