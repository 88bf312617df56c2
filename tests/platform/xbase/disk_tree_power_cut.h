// Power cuts by the rules a disk follows (disk_power_cut.h) for a run that works on a tree of
// folders (a restore, a backup into an older backup's folder): a file's writes reach the disk
// only by that file's own sync, each folder's names only by that folder's own sync; a sync of the
// file system ("<what>.syncfs:<path>", syncfs) brings everything; a failed sync brings nothing.
//
// A run is recorded through the fault hook: before each step of the engine the tree is read (each
// folder and file known by a number of its own, given by its inode, so that a renamed folder keeps
// what it holds). What changed from one picture to the next becomes units: the names of one folder
// as one step changed them (a rename within a folder is one unit), or a block of one file's bytes
// (a journal or a swap record whole; a swap record is synced in its own write). Of the top folder
// only the names `wanted` are the run's.
#pragma once

#include "disk_power_cut.h"
#include "power_cut.h"
#include "table_test_util.h"

#include "platform/xbase/fault.h"

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace disk_tree_power_cut
{

struct Entry {
    ino_t id = 0; // the folder's or file's number; 0: the name is gone
    bool folder = false;
    bool operator==(const Entry& o) const { return id == o.id && folder == o.folder; }
};
using Names = std::map<std::string, Entry>;

// The tree as a picture or the disk holds it: each folder's names, each file's bytes.
struct Tree {
    std::map<ino_t, Names> folders;
    std::map<ino_t, QByteArray> files;
};

struct Unit {
    size_t step = 0;    // the picture it first shows in
    bool names = false; // the names of folder `id`, else bytes of file `id`
    ino_t id = 0;
    Names changed;       // names: each name the step changed, with its entry now (id 0: gone)
    qsizetype at = 0;    // bytes: where the block begins
    QByteArray now;      // bytes: the block after the write (the file whole for `whole`)
    qsizetype size = 0;  // bytes: the file's size after the write
    bool whole = false;  // a journal or a swap record: written as one
    bool synced = false; // a swap record: synced in its own write
    std::string label;
};

struct Sync {
    enum class What { File, Folder, All };
    size_t step = 0;
    What what = What::File;
    ino_t id = 0;
    bool failed = false;
};

using disk_power_cut::State;

class TreeDiskLog
{
  public:
    static constexpr ino_t kTop = 1;

    // Runs `run` on the tree below `top` (of its names only those `wanted`) and cuts what reached
    // it into units of `block` bytes. The run calls done() where it has reported a part done.
    void record(const std::string& top, const std::function<bool(const std::string&)>& wanted,
                qsizetype block, const std::function<void()>& run)
    {
        top_ = top;
        wanted_ = wanted;
        shots_.clear();
        steps_.clear();
        dones_.clear();
        units.clear();
        syncs.clear();
        idOf_.clear();
        lastId_ = kTop;
        disk_power_cut::recordSteps([&](std::string_view step) { takeShot(step); },
                                    [&](std::string_view step) {
                                        noteSync(step);
                                        return false;
                                    },
                                    run);
        cutIntoUnits(block);
    }

    size_t done()
    {
        takeShot("done");
        dones_.push_back(shots_.size() - 1);
        return dones_.size() - 1;
    }

    bool before(size_t step, const State& s) const
    {
        return disk_power_cut::stepOver(units, step, s);
    }
    bool reportedDone(size_t k, const State& s) const { return before(dones_.at(k), s); }

    // Whether unit `u` is on the disk for sure at the cut `s`.
    bool forced(size_t u, const State& s) const
    {
        const Unit& w = units[u];
        return disk_power_cut::syncedBefore<Unit, Sync>(units, syncs, w, s, [&](const Sync& y) {
            return y.what == Sync::What::All ||
                   (y.id == w.id && (y.what == Sync::What::Folder) == w.names);
        });
    }

    Tree disk(const State& s) const
    {
        Tree t = shots_[0];
        for (size_t u = 0; u < s.issued; ++u) {
            if (!s.kept[u])
                continue;
            const Unit& w = units[u];
            if (w.names) {
                Names& names = t.folders[w.id];
                for (const auto& [name, e] : w.changed)
                    if (e.id == 0)
                        names.erase(name);
                    else
                        names[name] = e;
                continue;
            }
            disk_power_cut::applyBytes(t.files[w.id], w);
        }
        return t;
    }

    // A digest of the tree the cut `s` leaves: cuts with one digest leave the same disk.
    size_t digest(const State& s) const
    {
        std::string all;
        walkDisk(disk(s), [&](const std::string& path, const Entry& e, const QByteArray* bytes,
                              const std::string* linkOf) {
            all += path + '\0' + (e.folder ? "/" : "") + (linkOf ? *linkOf : std::string()) + '\0';
            if (bytes && !linkOf)
                all.append(bytes->constData(), size_t(bytes->size())) += '\0';
        });
        return std::hash<std::string>{}(all);
    }

    // Lays the tree down below the top folder as the cut `s` leaves it (the top folder's names
    // that are not the run's stay). The folders and the swap records come first, as in
    // swap_power_cut::layDown: a swap record was made before the files its run renamed, and its
    // recovery takes a file older than the record for no file of its run.
    void layDown(const State& s) const
    {
        for (const auto& e : std::filesystem::directory_iterator(top_))
            if (wanted_(e.path().filename().string()))
                std::filesystem::remove_all(e.path());
        const Tree t = disk(s);
        for (const bool record : {true, false})
            walkDisk(t, [&](const std::string& path, const Entry& e, const QByteArray* bytes,
                            const std::string* linkOf) {
                const std::string at = top_ + "/" + path;
                const bool isRecord =
                    !e.folder && !linkOf &&
                    std::filesystem::path(path).filename().string().starts_with("~SW_");
                if (e.folder) {
                    if (record)
                        std::filesystem::create_directory(at);
                } else if (isRecord != record) {
                    return;
                } else if (linkOf) {
                    EXPECT_EQ(::link((top_ + "/" + *linkOf).c_str(), at.c_str()), 0) << at;
                } else {
                    table_test::setFileBytes(QString::fromStdString(at), *bytes);
                }
            });
    }

    // Every power cut of the bounded family of disk_power_cut.h.
    std::vector<State> powerCuts() const
    {
        return disk_power_cut::cutFamily<Unit>(
            units, [&](size_t u, const State& s) { return forced(u, s); },
            [&](size_t t) {
                return t == units.size() ? std::string("after the run")
                                         : "after " + steps_[units[t].step - 1];
            });
    }

    std::vector<Unit> units;
    std::vector<Sync> syncs;

  private:
    using Visit = std::function<void(const std::string& path, const Entry& e,
                                     const QByteArray* bytes, const std::string* linkOf)>;

    // Visits the tree from the top folder down, folders before what they hold; a file met again
    // under another name is a second name of it (linkOf), a folder met again is left out.
    static void walkDisk(const Tree& t, const Visit& visit)
    {
        std::set<ino_t> folders{kTop};
        std::map<ino_t, std::string> files;
        std::function<void(ino_t, const std::string&)> walk = [&](ino_t id,
                                                                  const std::string& prefix) {
            const auto f = t.folders.find(id);
            if (f == t.folders.end())
                return;
            for (const auto& [name, e] : f->second) {
                const std::string path = prefix + name;
                if (e.folder) {
                    if (!folders.insert(e.id).second)
                        continue;
                    visit(path, e, nullptr, nullptr);
                    walk(e.id, path + "/");
                    continue;
                }
                if (const auto seen = files.find(e.id); seen != files.end()) {
                    visit(path, e, nullptr, &seen->second);
                    continue;
                }
                files[e.id] = path;
                const auto b = t.files.find(e.id);
                static const QByteArray kNone;
                visit(path, e, b == t.files.end() ? &kNone : &b->second, nullptr);
            }
        };
        walk(kTop, "");
    }

    void noteSync(std::string_view step)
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
        y.step = shots_.size() - 1;
        if (kind.ends_with("syncfs")) {
            y.what = Sync::What::All;
        } else if (const auto f = idOf_.find(st.st_ino); f != idOf_.end()) {
            y.what = S_ISDIR(st.st_mode) ? Sync::What::Folder : Sync::What::File;
            y.id = f->second;
        } else if (st.st_ino == topIno_) {
            y.what = Sync::What::Folder;
            y.id = kTop;
        } else {
            return;
        }
        syncs.push_back(y);
    }

    void walkFolder(const std::string& path, ino_t id, bool top, Tree& shot,
                    std::map<ino_t, ino_t>& now)
    {
        Names& names = shot.folders[id];
        // By name: a new file gets its number in the same order in every process that records
        // the run (sweep_workers.h), whatever order the file system lists the folder in.
        std::set<std::filesystem::path> entries;
        for (const auto& e : std::filesystem::directory_iterator(path))
            entries.insert(e.path());
        for (const std::filesystem::path& e : entries) {
            const std::string name = e.filename().string();
            struct stat st {
            };
            if ((top && !wanted_(name)) || ::lstat(e.c_str(), &st) != 0 ||
                !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))
                continue;
            if (!now.count(st.st_ino))
                now[st.st_ino] = idOf_.count(st.st_ino) ? idOf_.at(st.st_ino) : ++lastId_;
            const Entry entry{now[st.st_ino], S_ISDIR(st.st_mode)};
            names[name] = entry;
            if (entry.folder)
                walkFolder(e.string(), entry.id, false, shot, now);
            else if (!shot.files.count(entry.id))
                shot.files[entry.id] = table_test::fileBytes(QString::fromStdString(e.string()));
        }
    }

    void takeShot(std::string_view step)
    {
        struct stat st {
        };
        ::stat(top_.c_str(), &st);
        topIno_ = st.st_ino;
        Tree shot;
        std::map<ino_t, ino_t> now;
        walkFolder(top_, kTop, true, shot, now);
        idOf_ = std::move(now);
        shots_.push_back(std::move(shot));
        steps_.emplace_back(step);
    }

    void cutIntoUnits(qsizetype block)
    {
        Tree known = shots_[0];
        for (size_t k = 1; k < shots_.size(); ++k) {
            const Tree& shot = shots_[k];
            std::set<ino_t> ids;
            for (const auto& [id, names] : known.folders)
                ids.insert(id);
            for (const auto& [id, names] : shot.folders)
                ids.insert(id);
            std::map<ino_t, std::string> nameOf;
            for (const ino_t id : ids) {
                static const Names kNone;
                const auto was = known.folders.find(id);
                const auto is = shot.folders.find(id);
                const Names& before = was == known.folders.end() ? kNone : was->second;
                const Names& after = is == shot.folders.end() ? kNone : is->second;
                for (const auto& [name, e] : after)
                    if (!e.folder)
                        nameOf[e.id] = name;
                Unit n;
                n.step = k;
                n.names = true;
                n.id = id;
                for (const auto& [name, e] : before)
                    if (!after.count(name))
                        n.changed[name] = Entry{};
                for (const auto& [name, e] : after)
                    if (!before.count(name) || !(before.at(name) == e))
                        n.changed[name] = e;
                if (n.changed.empty())
                    continue;
                for (const auto& [name, e] : n.changed)
                    n.label += (n.label.empty() ? "names " : ", ") + name + (e.id ? "" : " gone");
                known.folders[id] = after;
                units.push_back(std::move(n));
            }
            for (const auto& [id, bytes] : shot.files) {
                const auto was = known.files.find(id);
                const QByteArray before = was == known.files.end() ? QByteArray() : was->second;
                if (was != known.files.end() && bytes == before)
                    continue;
                known.files[id] = bytes;
                Unit b;
                b.step = k;
                b.id = id;
                b.label = nameOf[id];
                disk_power_cut::addByteUnits(units, b, before, bytes, block);
            }
        }
    }

    std::string top_;
    ino_t topIno_ = 0;
    std::function<bool(const std::string&)> wanted_;
    std::vector<Tree> shots_;
    std::vector<std::string> steps_;
    std::vector<size_t> dones_;
    std::map<ino_t, ino_t> idOf_; // inode -> number, as of the last picture
    ino_t lastId_ = kTop;
};

} // namespace disk_tree_power_cut
