// Power cuts simulated from the writes of a run of the engine: the run is cut into units (one
// block of one file as a step of the engine left it; a journal whole), each step's syncs noted;
// the disk after a power cut holds the units a sync forced onto it and any subset of the others
// issued before the cut.
#pragma once

#include "table_test_util.h"

#include <QFileInfo>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace table_test
{

// One write of a run as the disk may keep it or not: the bytes of one block of one file as the
// step that wrote them left them.
struct Unit {
    int change;     // the part of the run it belongs to (WriteLog::change when written)
    QString file;   // file name in the folder
    qsizetype at;   // block offset
    QByteArray now; // the block after the write (shorter at the end of a file)
    qsizetype size; // the file's size after the write
    bool journal;   // a write of a journal
    bool header;    // a write of an index file's first header (stamp, mark, counters)
    bool record;    // a write of the table
    size_t step;    // the picture it showed up in (WriteLog::record)
};

// A sync of one file: every unit of `file` that showed up in a picture up to `step` is on the
// disk once a unit of a later picture is written (or the run has ended).
struct Sync {
    size_t step;
    QString file;
    size_t firstAfter; // the first unit written after it (units.size(): none)
};

// A power cut: the units issued before it (the first `issued`), and which of them the disk kept.
struct PowerCutState {
    std::string label;
    size_t issued = 0;
    std::vector<bool> kept;
    std::vector<bool> synced; // per sync of the log: done before the cut
};

// Which of the units not synced before a power cut (`free`) the disk keeps, as a bounded
// family: all of them, none, each one alone lost and each one alone kept. `add` gets each with
// its label (units named by `name`) and the choice.
inline void unsyncedFamily(
    const std::vector<size_t>& free, const std::function<std::string(size_t)>& name,
    const std::function<void(const std::string&, const std::function<bool(size_t)>&)>& add)
{
    add("every unsynced unit kept", [](size_t) { return true; });
    if (free.empty())
        return;
    add("every unsynced unit lost", [](size_t) { return false; });
    for (const size_t f : free) {
        add(name(f) + " lost alone", [f](size_t u) { return u != f; });
        if (free.size() > 1)
            add(name(f) + " kept alone", [f](size_t u) { return u == f; });
    }
}

class WriteLog
{
  public:
    // Runs `run` and cuts what reached the folder into units of `block` bytes, in the order
    // they were written; `change` (set by the run) names the part of the run each belongs to.
    // `fail` (when given) makes the steps fail that it answers true for.
    void record(const testsupport::TempDir& dir, qsizetype block, const std::function<void()>& run,
                const std::function<bool(std::string_view)>& fail = {})
    {
        start = filesOf(dir);
        std::vector<Files> shots{start};
        std::vector<int> changeOf;
        std::vector<std::string> names;
        xbase::setFaultHook([&](std::string_view step) {
            shots.push_back(filesOf(dir));
            changeOf.push_back(change);
            // A sync made to fail brought nothing to the disk.
            const bool failed = fail && fail(step);
            names.emplace_back(failed ? "failed:" + std::string(step) : std::string(step));
            return failed;
        });
        run();
        xbase::setFaultHook({});
        shots.push_back(filesOf(dir));
        changeOf.push_back(change);
        names.emplace_back("end");
        for (size_t k = 1; k < shots.size(); ++k) {
            // The bytes a step wrote show up in the next picture.
            for (const auto& [name, bytes] : shots[k]) {
                const QByteArray before = shots[k - 1].count(name) ? shots[k - 1].at(name) : "";
                if (bytes == before)
                    continue;
                if (name.endsWith(".JNL")) {
                    units.push_back(
                        {changeOf[k - 1], name, 0, bytes, bytes.size(), true, false, false, k});
                    continue;
                }
                const bool table = name.endsWith(".DBF");
                const bool isIndex = !table && !name.endsWith(".DBT") && !name.endsWith(".FPT");
                for (qsizetype at = 0; at < bytes.size(); at += block) {
                    const QByteArray now = bytes.mid(at, block);
                    if (now == before.mid(at, block))
                        continue;
                    units.push_back({changeOf[k - 1], name, at, now, bytes.size(), false,
                                     isIndex && at < 1024, table, k});
                }
            }
        }
        // A sync's call (hook call j) shows in picture j + 1: the units up to it were written
        // before it. A step "<what>.sync:<path>" brings the file at path to the disk.
        for (size_t j = 0; j + 1 < names.size(); ++j) {
            const std::string_view kind = stepKind(names[j]);
            if (!kind.ends_with(".sync") || kind.size() == names[j].size())
                continue;
            Sync s{j + 1,
                   QFileInfo(QString::fromStdString(names[j].substr(kind.size() + 1))).fileName(),
                   units.size()};
            for (size_t u = 0; u < units.size(); ++u)
                if (units[u].step > s.step) {
                    s.firstAfter = u;
                    break;
                }
            syncs.push_back(s);
        }
    }

    // The files as the disk holds them when only the units `keep` picks reached it.
    Files cut(const std::function<bool(size_t)>& keep) const
    {
        Files f = start;
        for (size_t u = 0; u < units.size(); ++u) {
            if (!keep(u))
                continue;
            const Unit& w = units[u];
            QByteArray& b = f[w.file];
            if (w.journal) {
                b = w.now;
                continue;
            }
            if (b.size() < w.size)
                b.resize(w.size, '\0');
            b.replace(w.at, w.now.size(), w.now);
        }
        return f;
    }

    Files cut(const PowerCutState& s) const
    {
        return cut([&](size_t u) { return u < s.issued && s.kept[u]; });
    }

    // Every power cut of a bounded family: at each unit (before it is written) and after the
    // run, the units a sync done before the cut forced onto the disk are kept, and of the others
    // issued before it all, none, each one alone and all but each one.
    std::vector<PowerCutState> powerCuts() const
    {
        std::vector<PowerCutState> out;
        for (size_t t = 0; t <= units.size(); ++t) {
            std::vector<bool> synced(syncs.size()), forced(units.size(), false);
            for (size_t s = 0; s < syncs.size(); ++s) {
                synced[s] = syncs[s].firstAfter < t || t == units.size();
                for (size_t u = 0; synced[s] && u < units.size(); ++u)
                    if (units[u].step <= syncs[s].step && units[u].file == syncs[s].file)
                        forced[u] = true;
            }
            std::vector<size_t> free;
            for (size_t u = 0; u < t; ++u)
                if (!forced[u])
                    free.push_back(u);
            unsyncedFamily(
                free, [](size_t f) { return "unit " + std::to_string(f); },
                [&](const std::string& what, const std::function<bool(size_t)>& k) {
                    PowerCutState s{"cut before unit " + std::to_string(t) + ", " + what, t,
                                    std::vector<bool>(units.size(), false), synced};
                    for (size_t u = 0; u < t; ++u)
                        s.kept[u] = forced[u] || k(u);
                    out.push_back(std::move(s));
                });
        }
        return out;
    }

    // Whether the sync of the table's records (record.sync) of the part `change` of the run was
    // done before the cut `s`.
    bool recordsSynced(const PowerCutState& s, int change) const
    {
        for (size_t k = 0; k < syncs.size(); ++k)
            if (s.synced[k] && syncs[k].file.endsWith(".DBF") && changeOfSync(k) == change)
                return true;
        return false;
    }

    int change = 0;
    Files start;
    std::vector<Unit> units;
    std::vector<Sync> syncs;

  private:
    int changeOfSync(size_t k) const
    {
        int c = 0;
        for (const Unit& u : units)
            if (u.step <= syncs[k].step)
                c = u.change;
        return c;
    }
};

// The files of `state` after the start's check and the first writer's recovery: either an index
// is left for the rebuild, or every index agrees with the table. Returns whether the state was
// left for the rebuild; fails the test on a silently wrong index.
inline bool silentlyWrongNowhere(const testsupport::TempDir& dir, const std::string& path,
                                 const std::vector<std::string>& indexes, const Files& state,
                                 const std::string& label)
{
    SCOPED_TRACE(label);
    setFiles(dir, state);
    bool refused = false;
    for (const auto& i : indexes)
        refused = xbase::Index::changeInterrupted(i) || refused;
    if (refused)
        return true;
    xbase::Table t;
    xbase::Error err;
    EXPECT_TRUE(openSharedWithIndexes(t, path, indexes, err)) << err.message;
    std::vector<xbase::KeyFault> faults;
    EXPECT_TRUE(t.check(err, &faults))
        << "an index the start takes for sound disagrees with the table: " << err.message;
    return false;
}

} // namespace table_test
