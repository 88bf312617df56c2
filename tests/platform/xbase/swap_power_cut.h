// Power cuts of a run that replaces files by renaming (a pack, a reorganisation, a structure
// change, a whole-file import) or a whole folder (a restore, a backup into an existing folder):
// the folder as each step of the run left it, which syncs the run made, and every disk a power
// cut after any step can leave from that.
#pragma once

#include "table_test_util.h"

#include "platform/xbase/fault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace swap_power_cut
{

// The files of a folder as a step of a run left them: each name with its file (inode) and bytes.
struct FolderShot {
    std::map<std::string, std::pair<ino_t, QByteArray>> names;
};

inline FolderShot shotOf(const std::string& folder)
{
    FolderShot out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        struct stat st {
        };
        if (::lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        out.names[e.path().filename().string()] = {
            st.st_ino, table_test::fileBytes(QString::fromStdString(e.path().string()))};
    }
    return out;
}

// A run with what reached the disk at each of its steps: the folder before each step, and which
// syncs the run made there (a sync makes the file's bytes, or the folder's names, as they stand
// then survive a power cut). The first shot is the folder before the run, all on the disk.
struct RecordedRun {
    std::vector<FolderShot> shots;
    std::vector<std::set<ino_t>> fileSyncs; // per shot: the files synced right after it
    std::vector<bool> folderSync;           // per shot: the folder's names synced right after it

    // Takes the folder's picture before a step of the run; a "swap.sync:" step notes its sync.
    void step(const std::string& folder, std::string_view name)
    {
        shots.push_back(shotOf(folder));
        fileSyncs.emplace_back();
        folderSync.push_back(false);
        if (!name.starts_with("swap.sync:"))
            return;
        const std::string path(name.substr(10));
        struct stat st {
        };
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            folderSync.back() = true;
        else if (::stat(path.c_str(), &st) == 0)
            fileSyncs.back().insert(st.st_ino);
    }

    // Runs `run` with a picture before each engine step that `counted` counts (and before each
    // step the run reports through step() itself); false when the run failed.
    bool record(const std::string& folder, const std::function<bool(std::string_view)>& counted,
                const std::function<bool()>& run)
    {
        shots = {shotOf(folder)};
        fileSyncs = {{}};
        folderSync = {true};
        xbase::setFaultHook([&](std::string_view name) {
            if (counted(name))
                step(folder, name);
            return false;
        });
        const bool ok = run();
        xbase::setFaultHook({});
        step(folder, "end");
        return ok;
    }
};

// The folder as the disk holds it after a power cut right after shot `k`: the names as they
// stood at shot `names` (at or after the folder's last sync, which keeps them in order), and of
// each file its last bytes or, for those in `lost`, as of its last sync (nothing for a
// file never synced). The run's record is written and synced in one step: it is never lost.
inline std::map<std::string, std::pair<ino_t, QByteArray>>
diskAfter(const RecordedRun& run, size_t k, size_t names, const std::set<ino_t>& lost)
{
    std::map<std::string, std::pair<ino_t, QByteArray>> out;
    for (const auto& [name, file] : run.shots[names].names) {
        const ino_t ino = file.first;
        // Its bytes as last seen (a file whose names all went keeps them where a name stays).
        QByteArray bytes;
        for (size_t j = 0; j <= k; ++j)
            for (const auto& [n, f] : run.shots[j].names)
                if (f.first == ino)
                    bytes = f.second;
        if (lost.count(ino)) {
            bytes.clear();
            for (size_t j = 0; j <= k; ++j)
                for (const auto& [n, f] : run.shots[j].names)
                    if (f.first == ino && (j == 0 || run.fileSyncs[j].count(ino)))
                        bytes = f.second;
        }
        out[name] = {ino, bytes};
    }
    return out;
}

// Lays the folder down as `files` says: the swap record first (the run's files are younger than
// it), names of one file as links of one another. Links and folders in it stay as they are.
inline void layDown(const QString& folder,
                    const std::map<std::string, std::pair<ino_t, QByteArray>>& files)
{
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (!QFileInfo(folder + "/" + name).isSymLink())
            QFile::remove(folder + "/" + name);
    std::map<ino_t, std::string> made;
    for (const bool record : {true, false})
        for (const auto& [name, file] : files) {
            if ((name.rfind("~SW_", 0) == 0) != record)
                continue;
            const std::string path = (folder + "/").toStdString() + name;
            if (made.count(file.first)) {
                ASSERT_EQ(::link(made[file.first].c_str(), path.c_str()), 0) << name;
                continue;
            }
            table_test::setFileBytes(QString::fromStdString(path), file.second);
            made[file.first] = path;
        }
}

// Every disk a power cut right after any step of `run` can leave: the folder's names as of any
// point since their last sync, and of the files not synced since their last write each one's
// new bytes or not. Lays each one down in `folder` and calls `next` with its label; stops when
// `next` answers false. Returns how many it laid down.
inline int forEachPowerCut(const RecordedRun& run, const QString& folder,
                           const std::function<bool(const std::string&)>& next)
{
    int states = 0;
    size_t lastFolderSync = 0;
    for (size_t k = 0; k < run.shots.size(); ++k) {
        if (run.folderSync[k])
            lastFolderSync = k;
        // Files whose bytes at shot k are not all on the disk.
        std::vector<ino_t> open;
        for (const auto& [name, file] : run.shots[k].names) {
            if (name.rfind("~SW_", 0) == 0)
                continue;
            const auto kept = diskAfter(run, k, k, {file.first});
            if (kept.at(name).second != file.second &&
                std::find(open.begin(), open.end(), file.first) == open.end())
                open.push_back(file.first);
        }
        EXPECT_LE(open.size(), 10u) << "too many files open at once for the sweep";
        if (open.size() > 10)
            return states;
        for (size_t j = lastFolderSync; j <= k; ++j)
            for (uint32_t mask = 0; mask < (1u << open.size()); ++mask) {
                std::set<ino_t> lost;
                for (size_t b = 0; b < open.size(); ++b)
                    if (mask >> b & 1)
                        lost.insert(open[b]);
                layDown(folder, diskAfter(run, k, j, lost));
                ++states;
                if (!next("cut after step " + std::to_string(k) + ", names of step " +
                          std::to_string(j) + ", lost files " + std::to_string(mask)))
                    return states;
            }
    }
    return states;
}

// A tree of folders as a step of a run left it: each folder (by its inode) with its names, each
// file's bytes. `top` is the folder the run renames in; of its names only those `wanted` are kept.
struct TreeShot {
    struct Entry {
        ino_t ino = 0;
        bool folder = false;
    };
    std::map<ino_t, std::map<std::string, Entry>> folders;
    std::map<ino_t, QByteArray> files;
};

inline void walkTree(const std::string& path, ino_t ino, TreeShot& out,
                     const std::function<bool(const std::string&)>& wanted)
{
    auto& names = out.folders[ino];
    for (const auto& e : std::filesystem::directory_iterator(path)) {
        const std::string name = e.path().filename().string();
        struct stat st {
        };
        if ((wanted && !wanted(name)) || ::lstat(e.path().c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            names[name] = {st.st_ino, true};
            walkTree(e.path().string(), st.st_ino, out, {});
        } else if (S_ISREG(st.st_mode)) {
            names[name] = {st.st_ino, false};
            out.files[st.st_ino] = table_test::fileBytes(QString::fromStdString(e.path().string()));
        }
    }
}

// A folder-swapping run with what reached the disk at each of its steps. A run syncs the names
// of the top folder (where it renames) and, before its record says the new folder is complete,
// the whole new folder with one sync of its file system ("swap.syncfs:"; a sync of any other
// folder counts as that whole sync too), after which everything then written is on the disk.
struct RecordedTreeRun {
    std::string top;
    std::function<bool(const std::string&)> wanted;
    ino_t topIno = 0;
    std::vector<TreeShot> shots;
    std::vector<std::string> labels;
    std::vector<bool> topSync, allSync; // per shot: synced right after it

    void step(std::string_view name)
    {
        TreeShot shot;
        walkTree(top, topIno, shot, wanted);
        shots.push_back(std::move(shot));
        labels.emplace_back(name);
        topSync.push_back(false);
        allSync.push_back(false);
        if (name.starts_with("swap.syncfs:")) {
            allSync.back() = true;
            return;
        }
        if (!name.starts_with("swap.sync:"))
            return;
        const std::string path(name.substr(10));
        struct stat st {
        };
        if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return;
        if (st.st_ino == topIno)
            topSync.back() = true;
        else
            allSync.back() = true;
    }

    // Runs `run` with a picture before each engine step that `counted` counts and before each
    // step the run reports through step() itself; the first picture, the tree before the run,
    // is all on the disk. False when the run failed.
    bool record(const std::string& folder, const std::function<bool(const std::string&)>& names,
                const std::function<bool(std::string_view)>& counted,
                const std::function<bool()>& run)
    {
        top = folder;
        wanted = names;
        struct stat st {
        };
        ::stat(top.c_str(), &st);
        topIno = st.st_ino;
        shots.clear();
        labels.clear();
        topSync.clear();
        allSync.clear();
        step("start");
        allSync.back() = true;
        xbase::setFaultHook([&](std::string_view name) {
            if (counted(name))
                step(name);
            return false;
        });
        const bool ok = run();
        xbase::setFaultHook({});
        step("end");
        return ok;
    }
};

// The bytes of file `ino` as of shot `k` (as last seen, nothing for a file not made by then).
inline QByteArray bytesAsOf(const RecordedTreeRun& run, ino_t ino, size_t k)
{
    for (size_t j = k + 1; j-- > 0;)
        if (const auto f = run.shots[j].files.find(ino); f != run.shots[j].files.end())
            return f->second;
    return {};
}

// Lays down below `path` the folder `ino` as the disk holds it: its names as of shot `names`
// (nothing of a folder that did not stand then), each file's bytes as of shot `k` or, when
// `lost`, as of shot `synced` (nothing for a file not there then).
inline void layTree(const RecordedTreeRun& run, const std::string& path, ino_t ino, size_t names,
                    size_t k, size_t synced, bool lost, std::map<ino_t, std::string>& made)
{
    const auto folder = run.shots[names].folders.find(ino);
    if (folder == run.shots[names].folders.end())
        return;
    for (const auto& [name, e] : folder->second) {
        const std::string at = path + "/" + name;
        if (e.folder) {
            std::filesystem::create_directory(at);
            layTree(run, at, e.ino, names, k, synced, lost, made);
            continue;
        }
        if (made.count(e.ino)) {
            ASSERT_EQ(::link(made[e.ino].c_str(), at.c_str()), 0) << at;
            continue;
        }
        table_test::setFileBytes(QString::fromStdString(at),
                                 bytesAsOf(run, e.ino, lost ? synced : k));
        made[e.ino] = at;
    }
}

// Every disk a power cut right after any step of `run` can leave: the top folder's names as of
// any shot since their last sync, every other folder's names as of any shot since the last whole
// sync, and the files written since then with or without their new bytes (a run's record is
// written and synced at once: it is never lost). Lays each one down and calls `next` with its
// label; stops when `next` answers false. Returns how many it laid down. With `atShot`, only the
// cuts right after the shots it picks are laid down.
inline int forEachTreePowerCut(const RecordedTreeRun& run,
                               const std::function<bool(const std::string&)>& next,
                               const std::function<bool(size_t shot)>& atShot = {})
{
    int states = 0;
    size_t lastAll = 0, lastTop = 0;
    for (size_t k = 0; k < run.shots.size(); ++k) {
        if (run.allSync[k])
            lastAll = lastTop = k;
        if (run.topSync[k])
            lastTop = k;
        // Whether a file in a folder holds bytes at shot k that the last whole sync did not
        // bring down (the top folder's own files are the run's records, synced as written).
        std::set<ino_t> records;
        for (const auto& [name, e] : run.shots[k].folders.at(run.topIno))
            records.insert(e.ino);
        bool unsynced = false;
        for (const auto& [ino, bytes] : run.shots[k].files)
            unsynced =
                unsynced || (!records.count(ino) && (run.shots[lastAll].files.count(ino) == 0 ||
                                                     run.shots[lastAll].files.at(ino) != bytes));
        for (size_t jt = lastTop; jt <= k; ++jt)
            for (size_t jo = lastAll; jo <= k; ++jo)
                for (const bool lost : {false, true}) {
                    if ((lost && !unsynced) || (atShot && !atShot(k)))
                        continue;
                    for (const auto& e : std::filesystem::directory_iterator(run.top))
                        if (run.wanted(e.path().filename().string()))
                            std::filesystem::remove_all(e.path());
                    // The top folder's names as of `jt`, what lies below them as of `jo`.
                    std::map<ino_t, std::string> made;
                    const auto& topNames = run.shots[jt].folders.at(run.topIno);
                    for (const auto& [name, e] : topNames) {
                        const std::string at = run.top + "/" + name;
                        if (!e.folder) {
                            table_test::setFileBytes(QString::fromStdString(at),
                                                     bytesAsOf(run, e.ino, k));
                            continue;
                        }
                        std::filesystem::create_directory(at);
                        layTree(run, at, e.ino, jo, k, lastAll, lost, made);
                    }
                    ++states;
                    if (!next("cut after step " + std::to_string(k) + " (" + run.labels[k] +
                              "), top names of step " + std::to_string(jt) + ", folders of step " +
                              std::to_string(jo) + (lost ? ", unsynced bytes lost" : "")))
                        return states;
                }
    }
    return states;
}

// For a fault hook: whether `step` is a sync of a folder's names made while the swap record at
// `record` says that its swap runs (stage S: its renames are under way or made), counted in
// `count`. Failing these leaves a run whose renames are made and whose names cannot reach the disk.
inline bool folderSyncWhileSwapping(std::string_view step, const QString& record, int& count)
{
    if (!step.starts_with("swap.sync:"))
        return false;
    const std::string_view at = step.substr(10);
    QFile f(record);
    if (!QFileInfo(QString::fromUtf8(at.data(), qsizetype(at.size()))).isDir() ||
        !f.open(QIODevice::ReadOnly) || f.read(1) != "S")
        return false;
    ++count;
    return true;
}

} // namespace swap_power_cut
