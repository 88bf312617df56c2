// The weighting table of a period ("<period>/<short period>_WICHTUNG.DBF") as the group
// configuration writes it, and the empty task-table master of a sub-area, free of any window:
// - seeding: an empty table gets one record per trade area and part, each filled while the
//   file lock of its append is held, so that no workstation ever sees a blank record;
// - saving: the field values of one group definition go into the record of their part, trade
//   area and this program's regulation (a record of another regulation is never touched) under
//   its record lock, with today's date;
// - the master file: its cleaned name and its text.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}

namespace tables
{

class Db;

// The regulation whose definitions this program writes.
extern const QString kWichtungVO;

// Seeds the weighting table open in `db` (shared) when it holds no record; true when it holds
// records afterwards.
[[nodiscard]] bool seedWeightingTable(edk::RunContext& context, QWidget* owner, Db& db);

// Whether a record of a weighting table holds a weighting, its fields read through `value`
// (an empty text for a field the table lacks): a group title or weight, a sub-area's UG entry,
// designation or weight, or a talk-phase weight is filled. The fields every record gets when
// the table is seeded (TEIL, KZ, BERUF, DATUM, WIG, VO) and the Fachgespräch weight FG2, which
// a rebuild of an older table puts into every record, make no weighting: a record holding only
// these belongs to no definition.
bool holdsWeighting(const std::function<QString(const QString& field)>& value);

// True when the table holds the record of part `teil`, trade area `kz` and the current regulation
// and that record holds a weighting: a save of that record overwrites one. A record the table was
// only seeded with holds none.
bool weightingHasEntries(Db& db, const QString& teil, const QString& kz);

enum class WeightingSave {
    Written,    // every value is stored
    Incomplete, // the record was locked but not every value could be stored
    Missing,    // there is no record of that part, trade area and regulation
    NotLocked,  // the user gave up waiting for the record lock
};

// Writes `values` (field name -> text, cut to the field's width) into the record of part
// `teil` ("1"/"2") and trade area `kz`, with DATUM today and VO = kWichtungVO. `error`
// receives the engine's reason when the result is Incomplete.
[[nodiscard]] WeightingSave saveWeighting(edk::RunContext& context, QWidget* owner, Db& db,
                                          const QString& teil, const QString& kz,
                                          const std::vector<std::pair<QString, QString>>& values,
                                          QString* error = nullptr);

// How a task-table name writes the umlauts of a group title and a sub-area: written out (Ü as
// "Ue", ß as "ss"), as every table is named now, or dropped, as tables written before were
// named (readers look for that name when the current one is not there).
enum class Umlaute { Umschreiben, Weglassen };

// The one builder of a task table's file name (no folder): the short period ("24SO"), the
// trade-area code, the part ("GP1"/"GP2"), "_", the group title, "_", the sub-area (its UG entry
// or its designation), "_" cleaned as every file name made from data, then `ending` (a
// candidate's name key or "LEER", not cleaned again) and ".TAB".
QString taskTableFileName(const QString& shortPeriod, const QString& code, const QString& part,
                          const QString& title, const QString& subArea, const QString& ending,
                          Umlaute umlaute = Umlaute::Umschreiben);

// The path of a task table in `folder` (ending in a separator): the current name, or the name
// an older table carries (`olderName`, umlauts dropped) when only that one is there.
QString taskTablePath(const QString& folder, const QString& name, const QString& olderName);

// File name of the empty task-table master of a sub-area of `period` (six characters): the
// builder above with the part digit, the designation and the ending "LEER".
QString masterFileName(const QString& period, const QString& code, const QString& part,
                       const QString& title, const QString& designation,
                       Umlaute umlaute = Umlaute::Umschreiben);

// The text of the empty task-table master: four title lines, then one line per task with its
// weight (`weights`, one per task) and the label "Aufgabe [from.]nn". `from` is the first task
// number of the UG range.
QString masterFileText(const QDateTime& now, const QString& period, const QString& part,
                       const QString& tradeName, const QString& title, const QString& designation,
                       int from, const QStringList& weights);

} // namespace tables
