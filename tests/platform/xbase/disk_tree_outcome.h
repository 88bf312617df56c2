// Whether what a run made stands after a power cut, by the rules of disk_tree_power_cut.h: the
// run is recorded on the tree below a folder, and every cut of it is laid down and looked at.
// Once the run reported success, each folder and file it was asked to make stands as the run
// left it (a file with its bytes); before that, a file that the run puts in place whole is
// missing, as it stood before the run or as the run left it, never a part of it.
#pragma once

#include "disk_tree_power_cut.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace disk_tree_outcome
{

// A file's bytes, or nothing for a folder (or nothing there).
struct Stand {
    bool there = false;
    bool folder = false;
    QByteArray bytes;
    bool operator==(const Stand& o) const
    {
        return there == o.there && folder == o.folder && bytes == o.bytes;
    }
};

inline Stand standOf(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return {};
    if (fi.isDir())
        return {true, true, {}};
    return {true, false, table_test::fileBytes(path)};
}

// The outcome of `run` (true: it reported success) on the tree below `top`, of whose names only
// those `wanted` are the run's: "" when every cut leaves each of `made` (paths below `top`) as
// said above, else the first cut found wrong and what is wrong there. `made` is looked at before
// the run, after it (the run must have reported success), and after every cut; `whole`: the run
// puts its files in place whole (else it adds to them, and before it reported success they may
// hold a part of what it added).
inline std::string judge(const QString& top, const std::function<bool(const std::string&)>& wanted,
                         const QStringList& made, const std::function<bool()>& run,
                         bool whole = true)
{
    std::map<QString, Stand> vorher, nachher;
    for (const QString& p : made)
        vorher[p] = standOf(top + QLatin1Char('/') + p);
    disk_tree_power_cut::TreeDiskLog log;
    bool ok = false;
    log.record(top.toStdString(), wanted, 4096, [&] {
        ok = run();
        log.done();
    });
    if (!ok)
        return "the run did not report success";
    for (const QString& p : made) {
        nachher[p] = standOf(top + QLatin1Char('/') + p);
        if (!nachher[p].there)
            return "the run did not make " + p.toStdString();
    }
    const disk_power_cut::Sweep sweep = disk_power_cut::sweepCuts(
        log,
        [&](const disk_power_cut::State& cut) -> std::string {
            const bool fertig = log.reportedDone(0, cut);
            for (const QString& p : made) {
                const Stand s = standOf(top + QLatin1Char('/') + p);
                if (fertig && !(s == nachher[p]))
                    return p.toStdString() + (s.there ? " is not as the run left it" : " is gone") +
                           " after the run reported success";
                if (!fertig && whole && s.there && !s.folder && !(s == vorher[p]) &&
                    !(s == nachher[p]))
                    return p.toStdString() + " stands in part";
            }
            return {};
        },
        {}, [&](const disk_power_cut::State& cut) { return size_t(log.reportedDone(0, cut)); });
    if (sweep.wrong != 0)
        return sweep.first;
    return {};
}

} // namespace disk_tree_outcome
