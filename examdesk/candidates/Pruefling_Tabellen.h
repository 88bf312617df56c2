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
    // A record's name, AVNR and the periods of Teil 1 and Teil 2.
    struct Stand {
        QString name, avnr, jahr, jahrG;
    };
    // After a save changed the name, the AVNR or a period: the tables of a changed period are
    // moved first (after a question: move, erase or keep), then renamed to a changed key in the
    // folders of the new periods. `alt` is the record as it was loaded, `neu` as it was saved.
    std::function<void(QWidget* owner, const Stand& alt, const Stand& neu)> nachSpeichern;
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
