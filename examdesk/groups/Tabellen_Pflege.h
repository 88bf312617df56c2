// The task tables of one candidate kept in step with the candidate's record: the name key that
// ends the file name of every candidate's table, the lookup of a record's tables, and the
// renaming, moving and erasing after a save or a deletion of the record.
//
// The tables of a part lie in the task-table folder of that part's period, chosen by the same
// folder rule as the task-table window saves by (tabellenOrdner), for the installation's trade
// area. A table belongs to a candidate when its file name ends exactly in "_" + key + ".TAB";
// masters ("_LEER") never do. Every operation reports its failures itself, per file, and goes on
// with the next file.
#pragma once

#include "common/foundation/RunContext.h"

#include <QFileInfo>
#include <QString>
#include <vector>

class QWidget;

namespace edk::groups
{

// The name key (tables::taskTableKey): the trimmed name and the trimmed AVNR, each cleaned as
// every file name from data, joined by '@' ("Müller-Lüdenscheidt, Jörg", "12.345" ->
// "MllerLdenscheidtJrg@12345"). Tables written with the former separator (the character 127)
// are found under the same key.
QString TABELLENSCHLUESSEL(const QString& name, const QString& avnr);

// The candidate's task tables of part `teil` ("1" or "2") in the folder of `zeitraum` (six
// characters, "2024SO"), in listing order. Empty for an invalid period or a missing folder.
QFileInfoList TABELLENDESPRUEFLINGS(edk::RunContext& context, const QString& teil,
                                    const QString& zeitraum, const QString& name,
                                    const QString& avnr);

// What a save knows of one candidate record: name, AVNR and the periods of Teil 1 (JAHR) and
// Teil 2 (JAHR_G).
struct TabellenStand {
    QString name;
    QString avnr;
    QString jahr;
    QString jahrG;
};

// After a save of an existing record: for Teil 1, then Teil 2, a changed period first moves the
// tables found under the old key in the old period's folder (after the question Yes = move,
// No = erase, Cancel = leave them; Teil 1 sounds a short tone first); then a changed name or
// AVNR renames the tables under the old key in the folder of the new period.
void TABELLENNACHSPEICHERN(edk::RunContext& context, QWidget* owner, const TabellenStand& alt,
                           const TabellenStand& neu);

// After a deletion of a record: erases its tables of both parts.
void TABELLENNACHLOESCHEN(edk::RunContext& context, QWidget* owner, const TabellenStand& satz);
// The same for the records of a list deletion, reading each folder once.
void TABELLENNACHLOESCHEN(edk::RunContext& context, QWidget* owner,
                          const std::vector<TabellenStand>& saetze);

} // namespace edk::groups
