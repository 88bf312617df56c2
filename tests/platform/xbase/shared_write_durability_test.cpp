// What a shared save, append or batch of records relies on is on the disk before the write that
// relies on it, under the rules a disk really follows: a file's writes are on the disk only after
// that file's own sync, a sync that failed brings nothing there (and a later one does not bring
// what it dropped), anything else may be lost in any part. One table of runs over the other
// engine's table (../shared/xbase-peer, both formats): a save with a note, an append with a
// note, a batch with notes, a batch whose header or records write fails, a batch and a discarded
// append whose table sync fails, each followed by a later writer of this engine. After every
// power cut of such a run, and after the run itself, the other engine appends; then no record is
// without its keys, none points at a lost note or shares one, no deletion flag is broken, and a
// run reported failed left none of its records.
#include "peer_engine.h"
#include "power_cut.h"
#include "table_test_util.h"

#include "platform/xbase/fault.h"
#include "platform/xbase/index.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace xbase;
using namespace table_test;
using namespace peer_engine;

namespace
{

// A run's writes as the disk keeps them: WriteLog's units, with each sync bound to the file it
// brings to the disk ("record.sync" the table, "memo.sync" the memo file, "index.sync" the index
// file written last) and whether it failed.
class Disk
{
  public:
    struct Sync {
        size_t step;       // units that showed up in a picture up to it were written before it
        QString file;      // empty: a sync of a file that was not written
        bool failed;       // answered with an error: it forced nothing
        size_t firstAfter; // the first unit written after it
    };

    void record(const testsupport::TempDir& dir, const std::function<void()>& run,
                const std::function<bool(std::string_view)>& fail)
    {
        std::vector<std::pair<std::string, bool>> calls;
        log.record(dir, 512, run, [&](std::string_view step) {
            const bool failed = fail && fail(step);
            calls.emplace_back(step, failed);
            return failed;
        });
        const auto kindOf = [](const QString& f) {
            return f.endsWith(".JNL")                         ? 'j'
                   : f.endsWith(".DBF")                       ? 'r'
                   : f.endsWith(".FPT") || f.endsWith(".DBT") ? 'm'
                                                              : 'i';
        };
        for (size_t j = 0; j < calls.size(); ++j) {
            const std::string_view n = stepKind(calls[j].first);
            const char kind = n == "record.sync"  ? 'r'
                              : n == "memo.sync"  ? 'm'
                              : n == "index.sync" ? 'i'
                                                  : 0;
            if (kind == 0)
                continue;
            Sync s{j + 1, {}, calls[j].second, log.units.size()};
            for (size_t u = 0; u < log.units.size(); ++u) {
                if (log.units[u].step > s.step) {
                    s.firstAfter = u;
                    break;
                }
                if (kindOf(log.units[u].file) == kind)
                    s.file = log.units[u].file;
            }
            if (!s.file.isEmpty())
                syncs.push_back(s);
        }
    }

    // Whether unit `u` is on the disk at a cut before unit `t` (t = units.size(): after the
    // run): a sync of its file done by then that did not fail followed it, and no failed sync of
    // its file came in between (the failed writeback left the pages clean).
    bool forced(size_t u, size_t t) const
    {
        const Unit& w = log.units[u];
        bool failedSince = false;
        for (const Sync& s : syncs) {
            if (s.file != w.file || s.step < w.step)
                continue;
            if (!(s.firstAfter < t || t == log.units.size()))
                break;
            if (s.failed)
                failedSince = true;
            else if (!failedSince)
                return true;
        }
        return false;
    }

    // At each unit and after the run: every unit not forced kept, all of them lost, the table's
    // or the memo file's lost alone, and each memo unit lost alone (the index files' own order
    // is swept by the tests of a save).
    std::vector<PowerCutState> powerCuts() const
    {
        std::vector<PowerCutState> out;
        const size_t n = log.units.size();
        for (size_t t = 0; t <= n; ++t) {
            std::vector<bool> forcedNow(n, false);
            std::set<QString> files;
            bool free = false;
            for (size_t u = 0; u < t; ++u) {
                forcedNow[u] = forced(u, t);
                if (!forcedNow[u]) {
                    files.insert(log.units[u].file);
                    free = true;
                }
            }
            const auto add = [&](const std::string& what, const std::function<bool(size_t)>& k) {
                PowerCutState s{"cut before unit " + std::to_string(t) + ", " + what,
                                t,
                                std::vector<bool>(n, false),
                                {}};
                for (size_t u = 0; u < t; ++u)
                    s.kept[u] = forcedNow[u] || k(u);
                out.push_back(std::move(s));
            };
            add("every unsynced unit kept", [](size_t) { return true; });
            if (!free)
                continue;
            add("every unsynced unit lost", [](size_t) { return false; });
            if (files.size() > 1)
                for (const QString& f : files)
                    if (f.endsWith(".DBF") || isMemo(f))
                        add(f.toStdString() + " lost alone",
                            [&, f](size_t u) { return log.units[u].file != f; });
            for (size_t u = 0; u < t; ++u)
                if (!forcedNow[u] && isMemo(log.units[u].file))
                    add("memo unit " + std::to_string(u) + " lost alone",
                        [u](size_t v) { return v != u; });
        }
        return out;
    }

    // The files as the disk holds them in `s`: each file as long as its last unit kept left it.
    Files cut(const PowerCutState& s) const
    {
        Files f = log.start;
        for (size_t u = 0; u < s.issued; ++u) {
            if (!s.kept[u])
                continue;
            const Unit& w = log.units[u];
            QByteArray& b = f[w.file];
            if (w.journal) {
                b = w.now;
                continue;
            }
            b.resize(w.size, '\0');
            b.replace(w.at, w.now.size(), w.now);
        }
        return f;
    }

    WriteLog log;
    std::vector<Sync> syncs;

  private:
    static bool isMemo(const QString& f) { return f.endsWith(".FPT") || f.endsWith(".DBT"); }
};

// The runs: what this engine does to the table of two records "Eigener 8-0/1" with notes.
enum class Run {
    SaveWithNote,   // record 1 gets a new note
    AppendWithNote, // one append with a note
    BatchWithNotes, // three appends with notes under the file lock
    BatchFailing,   // the same batch, its step `step` failing once
    DiscardFailing, // an append taken back whose step `step` fails once
};

struct Case {
    const char* label;
    Run run;
    const char* step; // the failing step (or nullptr)
    int occurrence;   // its how-manieth call fails
};

const Case kCases[] = {
    {"save_with_note", Run::SaveWithNote, nullptr, 0},
    {"append_with_note", Run::AppendWithNote, nullptr, 0},
    {"batch_with_notes", Run::BatchWithNotes, nullptr, 0},
    {"batch_header_fails", Run::BatchFailing, "batch.header", 1},
    {"batch_records_fail", Run::BatchFailing, "batch.records", 1},
    {"batch_table_sync_fails", Run::BatchFailing, "record.sync", 1},
    // The append's own sync goes through; the discard's fails.
    {"discard_table_sync_fails", Run::DiscardFailing, "record.sync", 2},
};

constexpr int kBefore = 2, kBatch = 2;
constexpr const char* kAfterName = "Spaeter 8-9";
constexpr const char* kNextName = "Danach 8-7";
constexpr int kPeerRecords = 6; // its record 5 gets a note

std::string changedNote(const std::string& name)
{
    return "Geänderte Notiz von " + name;
}

bool appendOwn(Table& t, int i, Error& err)
{
    return t.appendRecord(
        [&](Error& e) {
            return t.putString("W", "8", e) && t.putDouble("I", i, e) &&
                   t.putString("NAME", ownName(i), e) &&
                   t.putString("NOTIZ", ownNote(ownName(i)), e);
        },
        err);
}

using Param = FormatCase<Case>;

class WriteOrder : public ::testing::TestWithParam<Param>
{
  protected:
    void SetUp() override
    {
        if (!QFile::exists(QString::fromStdString(kPeerDir + "/hload")))
            GTEST_SKIP() << "no independent xBase engine at " << kPeerDir;
        const Format& f = GetParam().format;
        ASSERT_TRUE(makePeerTable(dir, f, false));
        // This engine opens the files by their upper-case names; the other engine's runs get
        // them back by their own (peerRun).
        for (const auto& [low, up] : names())
            ASSERT_TRUE(QFile::rename(dir.file(low), dir.file(up)));
        path = dir.str() + "/LOAD.DBF";
        for (const char* n : kIndexNames)
            indexes.push_back(dir.str() + "/" + n + f.indexExt);
        Table t;
        Error err;
        ASSERT_TRUE(openSharedWithIndexes(t, path, indexes, err)) << err.message;
        for (int i = 0; i < kBefore; ++i)
            ASSERT_TRUE(appendOwn(t, i, err) && t.unlockAll(&err)) << err.message;
    }

    std::vector<std::pair<QString, QString>> names() const
    {
        const Format& f = GetParam().format;
        std::vector<std::pair<QString, QString>> out = {
            {"load.dbf", "LOAD.DBF"},
            {QString("load") + QString(f.memoExt).toLower(), QString("LOAD") + f.memoExt}};
        for (const char* n : kIndexNames)
            out.push_back({(QString(n) + f.indexExt).toLower(), QString(n) + f.indexExt});
        return out;
    }

    // The run of the case; whether it reported success.
    bool run()
    {
        const Case& c = GetParam().c;
        Table t;
        Error err;
        if (!openSharedWithIndexes(t, path, indexes, err))
            return false;
        switch (c.run) {
        case Run::SaveWithNote:
            return t.go(1, &err) && t.lockRecord(err) &&
                   t.putString("NOTIZ", changedNote(ownName(0)), err) && t.unlockAll(&err);
        case Run::AppendWithNote:
            return appendOwn(t, kBefore, err) && t.unlockAll(&err);
        case Run::BatchWithNotes:
        case Run::BatchFailing: {
            bool ok = t.lockFile(err);
            for (int i = kBefore; ok && i < kBefore + kBatch; ++i)
                ok = appendOwn(t, i, err);
            return t.unlockAll(&err) && ok;
        }
        case Run::DiscardFailing:
            return appendOwn(t, kBefore, err) && t.discardAppended(err) && t.unlockAll(&err);
        }
        return false;
    }

    // A later writer of this engine: one append with a note; whether it went through.
    bool later(const char* name, int i)
    {
        Table t;
        Error err;
        return openSharedWithIndexes(t, path, indexes, err) &&
               t.appendRecord(
                   [&](Error& e) {
                       return t.putString("W", "8", e) && t.putDouble("I", i, e) &&
                              t.putString("NAME", name, e) &&
                              t.putString("NOTIZ", ownNote(name), e);
                   },
                   err) &&
               t.unlockAll(&err);
    }

    // A run of the other engine on the files as they stand, by its own names: its append
    // (`check` false) or its check; its exit status (0: done without a fault).
    int peer(bool check, std::string& report)
    {
        for (const auto& [low, up] : names())
            QFile::rename(dir.file(up), dir.file(low));
        const char* driver = GetParam().format.driver;
        const int status = check ? peerCheck(dir.str(), driver, report)
                                 : peerAppend(dir.str(), driver, kPeerRecords, report);
        for (const auto& [low, up] : names())
            QFile::rename(dir.file(low), dir.file(up));
        return status;
    }

    // The other engine (or, with `own`, a writer of this one) appends to the files of a state,
    // then both engines check them.
    void afterwards(bool failureTold, bool own = false)
    {
        std::string report;
        if (own) {
            // An index file left refused goes to the start's rebuild first.
            EXPECT_TRUE(later(kNextName, 7) ||
                        (rebuildInterrupted(path, indexes) > 0 && later(kNextName, 7)))
                << "the next append failed";
        } else {
            EXPECT_EQ(peer(false, report), 0) << report;
        }
        checkAll(failureTold);
        if (!own) {
            EXPECT_EQ(peer(true, report), 0) << report;
        }
    }

    // The state after the other engine's append: after the start's rebuild of what is marked,
    // every record keyed, every note readable and its own, no two records on one note, no
    // broken deletion flag; when the run had reported its failure, none of its records is there.
    void checkAll(bool failureTold)
    {
        rebuildInterrupted(path, indexes);
        const QByteArray dbf = fileBytes(QString::fromStdString(path));
        ASSERT_GE(dbf.size(), 12);
        const auto u16 = [&](int at) { return uint8_t(dbf[at]) | uint8_t(dbf[at + 1]) << 8; };
        const uint32_t hl = u16(8), rl = u16(10);
        for (qsizetype at = hl; at + rl <= dbf.size(); at += rl)
            EXPECT_TRUE(dbf[at] == ' ' || dbf[at] == '*')
                << "a broken deletion flag at byte " << at;
        Table t;
        Error err;
        ASSERT_TRUE(openSharedWithIndexes(t, path, indexes, err)) << err.message;
        EXPECT_TRUE(t.check(err)) << err.message;
        const Case& c = GetParam().c;
        std::multiset<std::string> own;
        for (uint32_t r = 1; r <= t.recordCount(); ++r) {
            ASSERT_TRUE(t.go(r, &err)) << err.message;
            const std::string name = t.getTrimmed("NAME");
            std::string note;
            EXPECT_TRUE(t.getMemo(t.fieldIndex("NOTIZ"), note, err)) << err.message;
            if (name.rfind("Eigener", 0) == 0 || name == kAfterName || name == kNextName) {
                own.insert(name);
                EXPECT_TRUE(note == ownNote(name) ||
                            (c.run == Run::SaveWithNote && note == changedNote(name)))
                    << "record " << r << " (" << name << ") shows the note \"" << note << "\"";
            } else {
                EXPECT_TRUE(name.rfind("Pruefling 1-", 0) == 0 || name.rfind("Zaenker 1-", 0) == 0)
                    << "record " << r << " entered the table as \"" << name << "\"";
                const int i = std::atoi(name.substr(name.find('-') + 1).c_str());
                EXPECT_EQ(note, i % 5 == 0 ? std::string(size_t(i % 700), 'n') : "")
                    << "record " << r << " (" << name << ")";
            }
        }
        for (const std::string& n : own)
            EXPECT_EQ(own.count(n), 1u) << n << " is there twice";
        if (failureTold && c.run == Run::BatchFailing) {
            for (int i = kBefore; i < kBefore + kBatch; ++i) {
                EXPECT_EQ(own.count(ownName(i)), 0u)
                    << ownName(i) << " of a run reported failed is in the table";
            }
        }
    }

    testsupport::TempDir dir;
    std::string path;
    std::vector<std::string> indexes;
};

TEST_P(WriteOrder, NothingIsSilentlyWrongAfterTheRunOrAnyPowerCutOfIt)
{
    const Case& c = GetParam().c;
    Disk disk;
    bool reported = false;
    bool failedOnce = false;
    int seen = 0;
    disk.record(
        dir,
        [&] {
            reported = run();
            ++disk.log.change;
            later(kAfterName, 9);
        },
        [&](std::string_view step) {
            if (!c.step || failedOnce || stepKind(step) != c.step || ++seen < c.occurrence)
                return false;
            failedOnce = true;
            return true;
        });
    if (c.step) {
        ASSERT_TRUE(failedOnce) << "the run never reached " << c.step;
        EXPECT_FALSE(reported) << "a run whose " << c.step << " failed was reported done";
    } else {
        ASSERT_TRUE(reported) << "the run failed";
    }
    const Files end = filesOf(dir);
    {
        SCOPED_TRACE("after the run");
        afterwards(!reported);
    }
    // The run reported its outcome before its first unit of the later writer.
    size_t reportedAt = disk.log.units.size();
    for (size_t u = 0; u < disk.log.units.size() && reportedAt == disk.log.units.size(); ++u)
        if (disk.log.units[u].change > 0)
            reportedAt = u;
    // Many cuts leave the same files: each state is tried once. The other engine appends after
    // the cuts that lose everything not synced and after those that lose one write of the memo
    // file alone; this engine's next append after the others.
    std::set<Files> tried;
    for (const PowerCutState& s : disk.powerCuts()) {
        SCOPED_TRACE(s.label);
        // Inside the later writer (an append like the case of one) the two ends alone.
        if (s.issued > reportedAt && s.issued < disk.log.units.size() &&
            s.label.find("every unsynced unit") == std::string::npos)
            continue;
        Files state = disk.cut(s);
        if (!tried.insert(state).second)
            continue;
        setFiles(dir, state);
        const bool peerToo = s.label.find("every unsynced unit lost") != std::string::npos ||
                             s.label.find("memo unit") != std::string::npos;
        afterwards(!reported && s.issued > reportedAt, !peerToo);
        if (HasFailure())
            break;
    }
    const size_t states = tried.size();
    setFiles(dir, end);
    std::printf("[ %s, %s ] power cut states %zu\n", GetParam().format.label, c.label, states);
}

INSTANTIATE_TEST_SUITE_P(Runs, WriteOrder, ::testing::ValuesIn(eachFormat(kCases)),
                         [](const ::testing::TestParamInfo<Param>& p) {
                             return std::string(p.param.format.driver) + "_" + p.param.c.label;
                         });

} // namespace
