// The upkeep of a candidate's task-table files, as the save, the deletions and the export of
// the candidate window call it. The rules (table folder, name key, table list) belong to the
// task-table module; this hook is the one door through which this folder reaches them. A member
// left empty is not called (the record operations then leave the files alone).
#pragma once

#include <QFileInfoList>
#include <QString>
#include <functional>

class QWidget;

namespace edk::candidates
{

struct TabellenPflege {
    // After a save changed the name or the AVNR: renames the tables of Teil 1 and Teil 2 from the
    // old key (oldName, oldAvnr) to the new one, in the folders of the stored periods jahr / jahrG.
    std::function<void(QWidget* owner, const QString& oldName, const QString& oldAvnr,
                       const QString& newName, const QString& newAvnr, const QString& jahr,
                       const QString& jahrG)>
        umbenennen;
    // After a save changed the period of part `teil` (1 or 2): asks, then moves, erases or
    // keeps the tables found under the key (name, avnr) in the old period's folder.
    std::function<void(QWidget* owner, int teil, const QString& oldPeriod, const QString& newPeriod,
                       const QString& name, const QString& avnr)>
        verschieben;
    // After a record was deleted: erases its tables of Teil 1 and Teil 2.
    std::function<void(QWidget* owner, const QString& name, const QString& avnr,
                       const QString& jahr, const QString& jahrG)>
        loeschen;
    // The export: the candidate's task tables of part `teil` in the period's table folder of
    // the current trade area (full paths; the folder's last name is the trade folder name).
    std::function<QFileInfoList(const QString& teil, const QString& period, const QString& name,
                                const QString& avnr)>
        tabellen;
};
TabellenPflege& tabellenPflege();

} // namespace edk::candidates
