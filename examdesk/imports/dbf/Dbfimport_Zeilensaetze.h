// The rows' records on the DBF import's row-by-row road: the order the chosen rows go in (a
// repeat's chosen predecessor before it), the stored record that holds a row (the duplicate check
// and a repeat's link to its predecessor), the stored examiner of a row, why such a lookup gave no
// answer, and the take-back of a record the run appended when its repeater chain stays out whole.
// A row is identified by its kSatzKennung fields (Dbfimport_Rueckweg.h), compared trimmed; a
// record marked as deleted holds no row. The chain's protocol lines: Dbfimport_Ketten.h.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Engine.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class QWidget;

namespace edk::imports
{

// The order the rows go in (indexes into the rows): the list's, except that a row's predecessor
// among the rows goes in before it. `quellSatz`: each row's record number in the file, `vorSatz`:
// its predecessor's (VRECNO; 0: none). A chain that names itself again ends there.
std::vector<size_t> einfuegeFolge(const std::vector<uint32_t>& quellSatz,
                                  const std::vector<uint32_t>& vorSatz);

// The first record of `t`, in its current order of AVNR, whose kSatzKennung fields hold `kennung`
// (trimmed), 0 when there is none; `gezaehlt` counts the records of its AVNR. Moves the record
// pointer. `gelesen` false: the order could not be read (a seek or step failed, as through an
// unreadable index file), and 0 is no answer: the row's stored records are not known.
uint32_t gespeicherterSatz(tables::Db& t, const QStringList& kennung, int& gezaehlt, bool& gelesen);
// The protocol entry of a stored candidate (the row of `kennung`, named `name`) through
// gespeicherterSatz: that he is stored already, empty when he is not; records of his AVNR with
// other data are noted in `eintrag`. `gelesen` as there (then empty).
QString kandidatVorhanden(tables::Db& t, const QStringList& kennung, const QString& name,
                          QString& eintrag, bool& gelesen);
// Whether `t`, in its current order of the examiners' name key, holds an examiner of exactly the
// name `name` (trimmed). `gelesen` as above.
bool gespeicherterPruefer(tables::Db& t, const QString& name, bool& gelesen);
// Why a lookup through the index file `datei` of the open table `t` gave no answer: "die
// Indexdatei … kann nicht gelesen werden (cause)", the cause another program's lock when one held
// it up.
QString indexUnlesbar(const tables::Db& t, const QString& datei);

// Takes back the record `satz` of `t` that a run appended for the row `kennung`: under its
// record lock it is read again and marked as deleted while it still holds that row (`weg`: it
// was in the table and is gone now, also when another workstation deleted it meanwhile). A
// record no longer in the table (its write did not reach it) counts as taken back, not `weg`.
// False, with `grund`, when the record stays in the table.
bool satzZuruecknehmen(RunContext& context, QWidget* owner, tables::Db& t, uint32_t satz,
                       const QStringList& kennung, bool& weg, QString& grund);

} // namespace edk::imports
