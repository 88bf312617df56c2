// Creation of a table from its definition and the comparison of an existing table with it.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/Funktionen_Datei.h"

#include <QString>

class QWidget;

namespace tables
{

// Creates the table `path` (full path without ".DBF") from the definition its name selects:
// data path + one of the five main tables, or a name containing "WICHTUNG" inside the data path.
// ZUGANG is an ANSI table, all others OEM tables. The files of a table that stands are replaced;
// with `ask` an existing table with records only after the question. With `onlyNew` (every place
// that looks for a shared table and makes it when missing) only where no file of the table
// stands (the engine's createNew): a table that stands by the time its files are made (another
// workstation made it or put it back meanwhile) is left as it is, without a box (the caller finds
// it there). True when the file was created here.
bool DAT_CREATE(edk::RunContext& context, QWidget* owner, const QString& path, bool ask = false,
                bool onlyNew = false);
// True when the table folder + name + ".DBF" has exactly the layout of its definition (names
// in any case, order, types, lengths, decimals; the field count unless compareCount is false).
// A table that cannot be opened or read counts as different.
bool PRUEFDB_STRUC(edk::RunContext& context, QWidget* owner, const QString& folder,
                   const QString& name, bool compareCount = true);
// True when `actual` has exactly the layout `def` (names in any case, order, types, lengths,
// decimals; the field count unless compareCount is false, and never more fields than `def`).
bool sameLayout(const Structure& actual, const Structure& def, bool compareCount = true);
// Asks before a structure change (a reorganisation into the current layout `def`) changes the
// table `file` whose layout is `actual`: names the table and the fields of `def` that it lacks or
// holds in another form; the answer offered is "Nein". True only for "Ja". Every run that changes a
// table's structure on its own (the start's table check, certdesk's check of its template table)
// asks here first.
bool askStructureChange(edk::RunContext& context, QWidget* owner, const QString& caption,
                        const QString& file, const Structure& actual, const Structure& def);
// True when every field name of the DBF file is the beginning of a field name of the
// definition of PRUEFUNG (candidates) or PRUEFER.
bool PRUEFDB_STRUC_FELDNAME_PRUEFUNG(edk::RunContext& context, QWidget* owner, const QString& file,
                                     bool candidates = true);

// Reads the structure of a table file (opened exclusively, read-only). False when it cannot be
// opened.
bool readStructure(edk::RunContext& context, const QString& file, Structure& out,
                   bool exclusive = true);

} // namespace tables
