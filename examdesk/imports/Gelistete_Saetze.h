// The records a DBF import listed and checked are the ones its run takes: each listed row keeps
// the stand of its record (tables::Satzstand: its number, its deleted mark and the stored text of
// every field), and the run, before it writes anything, finds every chosen record of the file it
// opens as it was listed. A file replaced or changed between the listing and "Ausführen" is
// refused whole, named, and nothing of it is taken.
#pragma once

#include "common/tables/Satzstand.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::imports
{

// The stand of the current record of `db` with every field of its table.
tables::Satzstand gelisteterStand(tables::Db& db);

// The refusal of the file `datei` (open as `db`) when a record of `staende` no longer holds what
// was listed, or (`sichtbar` >= 0: the whole file is taken) the file holds another number of
// records not marked as deleted than were listed; empty when the file is as listed. A stand of no
// record (a run handed no listing) is not compared.
QString gelisteteSaetzeGeaendert(tables::Db& db, const QString& datei,
                                 const std::vector<const tables::Satzstand*>& staende,
                                 long long sichtbar = -1);

// Lists the file `db` of a DBF or points import: calls `zeile()` on each record not deleted, in
// record order (tables::jederSatz), and closes the table. "alle Daten übernehmen" takes every
// listed row, so the file is listed and read in whole or not at all: a record that cannot be read
// ends the listing with the box "Hinweis" (owned by `owner`) that names it, and false.
bool zeilenListen(RunContext& context, QWidget* owner, tables::Db& db,
                  const std::function<void()>& zeile);

} // namespace edk::imports
