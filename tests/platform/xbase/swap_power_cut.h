// Power cuts of a run that replaces files by renaming (a pack, a reorganisation, a structure
// change, a whole-file import): the folder as each step of the run left it, which syncs the run
// made, and every disk a power cut after any step can leave from that.
#pragma once

#include "table_test_util.h"

#include "platform/xbase/fault.h"

#include <QDir>
#include <QFile>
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

} // namespace swap_power_cut
