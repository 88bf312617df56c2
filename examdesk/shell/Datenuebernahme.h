// The copy of the data path's tables into the installation's data path that the end of the
// program offers when the two differ ("Datenübernahme").
//
// Rules kept here:
// - the installation's data path is only ever a copy of this data path: when any of its tables
//   holds a record that the copy does not bring (a candidate by training-contract number and
//   repeat code, an examiner by name, any other record by its whole content), it is another data
//   path with data of its own, and nothing is copied at all;
// - every table of the data path's top folder comes with its memo file, copied while the table's
//   file lock keeps other workstations from writing it; the target's tables are held exclusively
//   from their check until they are replaced;
// - the index files of the candidate and examiner tables are built anew from the copied records
//   and replace the target's in the same swap as the tables: one swap record beside the target's
//   candidate table names every file, so that a copy cut off half-way is undone by the next open
//   of that table; the imports' INPERSNR of the target goes with the old candidate table;
// - a record of the target that holds neither what it held alike with this data path when the
//   user switched here (Uebernahmestand) nor what the copy brings was written there since, by
//   another workstation: it is never replaced; it is named with both versions' differing
//   fields and its table is not taken (the other tables are);
// - the candidates' and examiners' values of the copy pass the check every import makes
//   (common/tables/Importwerte.h): a record with a value that check refuses is named, and its
//   table is not taken;
// - index files, period folders and task tables are never copied.
#pragma once

#include <QString>
#include <QStringList>

namespace edk
{
class RunContext;
}

namespace edk::shell
{

struct Datenuebernahme {
    QStringList uebernommen; // the table files now in the target, by their names in the source
    // Not empty: nothing was copied, because this table of the target holds records of its own
    // (the text names the table and how many).
    QString eigeneDaten;
    // Not empty: nothing was copied, because of these failures ("NAME.DBF: reason").
    QStringList fehler;
    // Records of the target written since the switch that the copy holds otherwise ("TABLE.DBF,
    // record: differing fields"); their tables were not taken.
    QStringList abweichend;
    // Records of the copy with a value the check of every import refuses ("TABLE.DBF, record:
    // Feld NAME: finding"); their tables were not taken.
    QStringList ungueltig;
};

// Copies the tables of `from` into `to` (both folders; the same folder copies nothing).
Datenuebernahme copyTablesBack(edk::RunContext& context, const QString& from, const QString& to);

} // namespace edk::shell
