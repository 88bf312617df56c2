// Power cuts by the rules a disk follows: a file's writes are on the disk only after that file's
// own sync (fsync, fdatasync); a folder's names (a file made, renamed, removed) only after the
// folder's sync or a sync of the whole file system; anything not yet synced may be lost, each
// file and the folder on their own.
//
// A run is recorded through the fault hook: before each step of the engine the folder is read
// (each name with its file, by inode, and the file's bytes). What changed from one picture to
// the next becomes units: a block of one file's bytes (a journal or a swap record whole), or the
// folder's names as one step changed them (a rename is one unit: its old name goes as its new
// one comes). A step "<what>.sync:<path>" syncs the file at path, or the folder's names when
// path is the folder, or everything when it is another folder (a sync of the file system); a
// sync the hook made fail syncs nothing, and what it was for may be lost even when a later sync
// succeeds. A sync step without a path syncs nothing here: a new
// sync of the engine names its file.
#pragma once

#include "power_cut.h"
#include "swap_power_cut.h"
#include "sweep_workers.h"
#include "table_test_util.h"

#include "platform/xbase/dbf_tail.h"
#include "platform/xbase/index.h"

#include <QString>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace disk_power_cut
{

using swap_power_cut::FolderShot;

// A record as a test looks for it: its name and its note.
struct Row {
    std::string name;
    std::string note;
};

struct Unit {
    size_t step = 0;    // the picture it first shows in
    bool names = false; // a change of the folder's names, else bytes of one file
    // names: each name the step changed, with the file it names now (0: gone)
    std::map<std::string, ino_t> renamed;
    ino_t ino = 0;       // bytes: the file (its number: DiskLog::takeShot)
    qsizetype at = 0;    // bytes: where the block begins
    QByteArray now;      // bytes: the block after the write (the file whole for `whole`)
    qsizetype size = 0;  // bytes: the file's size after the write
    bool whole = false;  // a journal or a swap record: written as one
    bool synced = false; // on the disk as written (a swap record is synced in its own write)
    std::string label;   // a name of the file, or the names changed
};

struct Sync {
    enum class What { File, Folder, All };
    size_t step = 0; // the units of pictures up to this one are synced
    What what = What::File;
    ino_t ino = 0;
    // The sync failed: what it was to bring to the disk may be lost for good (a failed
    // writeback leaves the pages clean; a later sync does not write them again).
    bool failed = false;
};

// One power cut: the first `issued` units were written; `kept` says which of them the disk kept.
struct State {
    std::string label;
    size_t issued = 0;
    std::vector<bool> kept;
    int ordinal = -1; // its place among the distinct cuts of a sweep (sweepCuts)
};

// Runs `run` with `shot` called before each step of the engine (and at the start and the end),
// then `onStep`, whose answer makes the step fail.
inline void recordSteps(const std::function<void(std::string_view)>& shot,
                        const std::function<bool(std::string_view)>& onStep,
                        const std::function<void()>& run)
{
    shot("start");
    xbase::setFaultHook([&](std::string_view step) {
        shot(step);
        return onStep(step);
    });
    run();
    xbase::setFaultHook({});
    shot("end");
}

// Whether a step at picture `step` was over before the cut `s` of a run cut into `units`: a unit
// written after it was issued before the cut (or the run ended).
template <class U> bool stepOver(const std::vector<U>& units, size_t step, const State& s)
{
    if (s.issued == units.size())
        return true;
    for (size_t u = 0; u < s.issued; ++u)
        if (units[u].step > step)
            return true;
    return false;
}

// Whether unit `w` is on the disk for sure at the cut `s`: a sync done before it that `covers` it
// brought it there, and no failed sync that covers it took it for good.
template <class U, class Y>
bool syncedBefore(const std::vector<U>& units, const std::vector<Y>& syncs, const U& w,
                  const State& s, const std::function<bool(const Y&)>& covers)
{
    if (w.synced)
        return true;
    for (const Y& y : syncs)
        if (y.failed && y.step >= w.step && covers(y))
            return false;
    for (const Y& y : syncs)
        if (y.step >= w.step && covers(y) && stepOver(units, y.step, s))
            return true;
    return false;
}

// The bounded family of power cuts of a run cut into `units`: before each unit and after the run,
// the units `forced` (a sync done before the cut brought them to the disk) kept, and of the others
// issued before it all, none, each one alone and all but each one. `stepBefore(t)` names the step
// the cut before unit t comes after.
template <class U>
std::vector<State> cutFamily(const std::vector<U>& units,
                             const std::function<bool(size_t, const State&)>& forced,
                             const std::function<std::string(size_t)>& stepBefore)
{
    std::vector<State> out;
    for (size_t t = 0; t <= units.size(); ++t) {
        State probe{{}, t, std::vector<bool>(units.size(), false)};
        std::vector<bool> sure(units.size(), false);
        std::vector<size_t> free;
        for (size_t u = 0; u < t; ++u) {
            sure[u] = forced(u, probe);
            if (!sure[u])
                free.push_back(u);
        }
        table_test::unsyncedFamily(
            free, [&](size_t f) { return units[f].label + " (unit " + std::to_string(f) + ")"; },
            [&](const std::string& what, const std::function<bool(size_t)>& k) {
                State s{"cut before unit " + std::to_string(t) + " (" + stepBefore(t) + "), " +
                            what,
                        t, std::vector<bool>(units.size(), false)};
                for (size_t u = 0; u < t; ++u)
                    s.kept[u] = sure[u] || k(u);
                out.push_back(std::move(s));
            });
    }
    return out;
}

// The next start's repairs of the table at `path` as a power cut left it: the count put right
// (its index files `indexes` rebuilt after it), then the index files a change left marked
// rebuilt; `putRight` and `rebuilt` count them. "" when they went through, else what failed.
inline std::string startRepairs(const std::string& path, const std::vector<std::string>& indexes,
                                int& putRight, int& rebuilt)
{
    xbase::Error err;
    const auto rebuild = [&] {
        xbase::Table t;
        return table_test::openWithIndexes(t, path, xbase::ShareMode::Exclusive, indexes, err) &&
               t.reindex(err) && t.close(&err);
    };
    const xbase::TailRepair r = xbase::putCountRight(path);
    if (r.kind == xbase::TailRepair::Kind::Kept || r.kind == xbase::TailRepair::Kind::Counted) {
        ++putRight;
        if (!indexes.empty() && !rebuild())
            return "the rebuild after the count repair: " + err.message;
    }
    bool interrupted = false;
    for (const auto& i : indexes)
        interrupted = xbase::Index::changeInterrupted(i) || interrupted;
    if (interrupted) {
        ++rebuilt;
        if (!rebuild())
            return "the rebuild of an interrupted change: " + err.message;
    }
    return {};
}

// Whether a file is written as one (a journal, a swap record) rather than block by block.
inline bool wholeFile(const std::string& name)
{
    return name.ends_with(".JNL") || name.starts_with("~SW_");
}

// The units of one file's write, from `before` to `bytes`: the file whole (wholeFile), or its
// shortening and each block of `block` bytes that changed. `b` carries the step, the file and
// its name as label.
template <class U>
void addByteUnits(std::vector<U>& units, U b, const QByteArray& before, const QByteArray& bytes,
                  qsizetype block)
{
    b.size = bytes.size();
    if (wholeFile(b.label)) {
        b.whole = true;
        b.synced = b.label.starts_with("~SW_");
        b.now = bytes;
        units.push_back(b);
        return;
    }
    if (bytes.size() < before.size()) {
        U cut = b;
        cut.label += " cut to " + std::to_string(bytes.size());
        units.push_back(cut);
    }
    for (qsizetype at = 0; at < bytes.size(); at += block) {
        const QByteArray now = bytes.mid(at, block);
        if (now == before.mid(at, block))
            continue;
        U w = b;
        w.at = at;
        w.now = now;
        w.label = b.label + " @" + std::to_string(at);
        units.push_back(std::move(w));
    }
}

// Applies a unit of bytes to the file's bytes `b` as the disk holds them.
template <class U> void applyBytes(QByteArray& b, const U& w)
{
    if (w.whole) {
        b = w.now;
        return;
    }
    if (w.now.isEmpty()) {
        b.resize(w.size);
        return;
    }
    if (b.size() < w.size)
        b.resize(w.size, '\0');
    b.replace(w.at, w.now.size(), w.now);
}

// The distinct power cuts of `log`, each laid down and handed to `check`, which says what it
// finds wrong ("" when nothing). The cuts are judged side by side in worker processes
// (sweep_workers.h), each in folders of its own: `check` sees the cut's place among the distinct
// cuts in State::ordinal, and `counters` are the test's tallies that `check` adds to (the
// workers' additions are added to them). `phase` (when given) tells cuts apart that leave the
// same disk but are judged differently (before and after the run reported a part done): a cut
// is left out only when one of the same phase left the same disk.
struct Sweep {
    int states = 0, same = 0, wrong = 0;
    std::string first; // the first cut found wrong, with what was wrong
};
template <class Log>
Sweep sweepCuts(const Log& log, const std::function<std::string(const State&)>& check,
                const std::vector<int*>& counters = {},
                const std::function<size_t(const State&)>& phase = {})
{
    Sweep out;
    sweep_workers::SideBySide side;
    if (side.skipped())
        return out;
    std::vector<State> cuts;
    std::set<size_t> seen;
    std::string shape;
    for (State& cut : log.powerCuts()) {
        const size_t key = log.digest(cut) + (phase ? phase(cut) * 0x9e3779b97f4a7c15ULL : 0);
        if (!seen.insert(key).second) {
            ++out.same;
            continue;
        }
        cut.ordinal = int(cuts.size());
        shape += std::to_string(cut.issued) + ':';
        for (const bool k : cut.kept)
            shape += k ? '1' : '0';
        shape += '\n';
        cuts.push_back(std::move(cut));
    }
    // A worker's recording holds other paths, change ids and times, the same cuts (the units
    // each keeps) in the same order.
    const std::vector<sweep_workers::Found> found = side.judgeAll(
        cuts.size(), std::hash<std::string>{}(shape),
        [&](size_t i) {
            log.layDown(cuts[i]);
            return check(cuts[i]);
        },
        counters);
    out.states = int(cuts.size());
    out.wrong = int(found.size());
    if (!found.empty())
        out.first = cuts[found.front().index].label + ": " + found.front().what;
    return out;
}

class DiskLog
{
  public:
    // Runs `run` on `folder` and cuts what reached it into units of `block` bytes. `fail` (when
    // given) makes the steps fail that it answers true for. The run calls done() where it has
    // reported a part of it done.
    void record(const std::string& folder, qsizetype block, const std::function<void()>& run,
                const std::function<bool(std::string_view)>& fail = {})
    {
        folder_ = folder;
        struct stat st {
        };
        ::stat(folder.c_str(), &st);
        folderIno_ = st.st_ino;
        shots_.clear();
        steps_.clear();
        recordSteps([&](std::string_view step) { takeShot(step); },
                    [&](std::string_view step) {
                        const bool fails = fail && fail(step);
                        noteSync(step, fails);
                        return fails;
                    },
                    run);
        cutIntoUnits(block);
    }

    // Notes that the run has reported a part of it done here (an index into `dones`).
    size_t done()
    {
        takeShot("done");
        dones_.push_back(shots_.size() - 1);
        return dones_.size() - 1;
    }

    // Whether a step at picture `step` was over before the cut `s`: a unit written after it
    // was issued before the cut (or the run ended).
    bool before(size_t step, const State& s) const { return stepOver(units, step, s); }
    // Whether the part `k` of the run was reported done before the cut `s`.
    bool reportedDone(size_t k, const State& s) const { return before(dones_.at(k), s); }

    // Whether unit `u` is on the disk for sure at the cut `s`: a sync done before the cut
    // brought it there.
    bool forced(size_t u, const State& s) const
    {
        const Unit& w = units[u];
        return syncedBefore<Unit, Sync>(units, syncs, w, s, [&](const Sync& y) {
            return y.what == Sync::What::All ||
                   (w.names ? y.what == Sync::What::Folder
                            : y.what == Sync::What::File && y.ino == w.ino);
        });
    }

    // The folder as the disk holds it after the cut `s`: each name with its file and bytes.
    std::map<std::string, std::pair<ino_t, QByteArray>> disk(const State& s) const
    {
        std::map<std::string, ino_t> names;
        std::map<ino_t, QByteArray> bytes;
        for (const auto& [name, file] : shots_[0].names) {
            names[name] = file.first;
            bytes[file.first] = file.second;
        }
        for (size_t u = 0; u < s.issued; ++u) {
            if (!s.kept[u])
                continue;
            const Unit& w = units[u];
            if (w.names) {
                for (const auto& [name, ino] : w.renamed)
                    if (ino == 0)
                        names.erase(name);
                    else
                        names[name] = ino;
                continue;
            }
            applyBytes(bytes[w.ino], w);
        }
        std::map<std::string, std::pair<ino_t, QByteArray>> out;
        for (const auto& [name, ino] : names)
            out[name] = {ino, bytes[ino]};
        return out;
    }

    // A digest of the folder the cut `s` leaves (its names, which of them name one file, the
    // bytes): cuts with one digest leave the same disk.
    size_t digest(const State& s) const
    {
        std::string all;
        std::map<ino_t, std::string> first;
        for (const auto& [name, file] : disk(s)) {
            const auto [f, fresh] = first.emplace(file.first, name);
            all += name + '\0' + (fresh ? std::string() : f->second) + '\0';
            all += std::to_string(file.second.size()) + '\0';
            all.append(file.second.constData(), size_t(file.second.size()));
        }
        return std::hash<std::string>{}(all);
    }

    // Lays the folder down as the cut `s` leaves it.
    void layDown(const State& s) const
    {
        swap_power_cut::layDown(QString::fromStdString(folder_), disk(s));
    }

    // Every power cut of a bounded family: before each unit and after the run, the units a sync
    // done before the cut brought to the disk are kept, and of the others issued before it all,
    // none, each one alone and all but each one.
    std::vector<State> powerCuts() const
    {
        return cutFamily<Unit>(
            units, [&](size_t u, const State& s) { return forced(u, s); },
            [&](size_t t) { return stepBefore(t); });
    }

    std::vector<Unit> units;
    std::vector<Sync> syncs;

  private:
    // The step of the engine the cut comes before.
    std::string stepBefore(size_t t) const
    {
        if (t == units.size())
            return "after the run";
        const size_t k = units[t].step;
        return "after " + steps_[k - 1];
    }

    void noteSync(std::string_view step, bool failed)
    {
        const std::string_view kind = table_test::stepKind(step);
        if (kind.find("sync") == std::string_view::npos || kind.size() == step.size())
            return;
        const std::string path(step.substr(kind.size() + 1));
        struct stat st {
        };
        if (::stat(path.c_str(), &st) != 0)
            return;
        Sync y;
        y.failed = failed;
        // The sync is made after the picture just taken: what it shows is synced.
        y.step = shots_.size() - 1;
        if (S_ISDIR(st.st_mode))
            y.what = st.st_ino == folderIno_ ? Sync::What::Folder : Sync::What::All;
        else if (const auto f = fileOf_.find(st.st_ino); f != fileOf_.end())
            y.ino = f->second;
        else
            return;
        syncs.push_back(y);
    }

    // Reads the folder before a step. A file is known by a number of its own rather than its
    // inode, which the file system gives again once a file is gone: an inode that no name of the
    // folder held in the last picture is a new file.
    void takeShot(std::string_view step)
    {
        FolderShot shot = swap_power_cut::shotOf(folder_);
        std::map<ino_t, ino_t> now;
        for (auto& [name, file] : shot.names) {
            const ino_t ino = file.first;
            if (!now.count(ino))
                now[ino] = fileOf_.count(ino) ? fileOf_.at(ino) : ++lastFile_;
            file.first = now[ino];
        }
        fileOf_ = std::move(now);
        shots_.push_back(std::move(shot));
        steps_.emplace_back(step);
    }

    void cutIntoUnits(qsizetype block)
    {
        std::map<ino_t, QByteArray> known;
        std::map<std::string, ino_t> names;
        for (const auto& [name, file] : shots_[0].names) {
            known[file.first] = file.second;
            names[name] = file.first;
        }
        for (size_t k = 1; k < shots_.size(); ++k) {
            const FolderShot& shot = shots_[k];
            Unit n;
            n.step = k;
            n.names = true;
            for (const auto& [name, ino] : names)
                if (!shot.names.count(name))
                    n.renamed[name] = 0;
            for (const auto& [name, file] : shot.names)
                if (!names.count(name) || names.at(name) != file.first)
                    n.renamed[name] = file.first;
            if (!n.renamed.empty()) {
                for (const auto& [name, ino] : n.renamed)
                    n.label += (n.label.empty() ? "names " : ", ") + name + (ino ? "" : " gone");
                for (const auto& [name, ino] : n.renamed)
                    if (ino == 0)
                        names.erase(name);
                    else
                        names[name] = ino;
                units.push_back(std::move(n));
            }
            std::map<ino_t, bool> seen;
            for (const auto& [name, file] : shot.names) {
                const auto& [ino, bytes] = file;
                if (seen[ino])
                    continue;
                seen[ino] = true;
                const QByteArray before = known.count(ino) ? known.at(ino) : QByteArray();
                if (bytes == before && known.count(ino))
                    continue;
                known[ino] = bytes;
                Unit b;
                b.step = k;
                b.ino = ino;
                b.label = name;
                addByteUnits(units, b, before, bytes, block);
            }
        }
    }

    std::string folder_;
    ino_t folderIno_ = 0;
    std::vector<FolderShot> shots_;
    std::vector<std::string> steps_;
    std::vector<size_t> dones_;
    std::map<ino_t, ino_t> fileOf_; // inode -> the file's number, as of the last picture
    ino_t lastFile_ = 0;
};

} // namespace disk_power_cut
