// certdesk's table routines: the start-up check of its tables, the creation and upgrade of its
// own template table VORLAGEN, the default trade areas and the opening of a table by name.
//
// certdesk works on examdesk's tables (PRUEFUNG, PRUEFER, BERUFE, a period's weighting table)
// through the same table slots of the run (common/tables/RunTables.h) and on VORLAGEN,
// whose layout is defined with the others (tables::DBSTRUC_VORLAGEN). It never creates PRUEFUNG,
// PRUEFER or BERUFE and never writes PRUEFUNG. Every message is shown (no quiet opens).
#pragma once

#include "common/tables/Tabellen_Engine.h"

#include <QString>
#include <memory>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::certdesk
{

// OPENDB: opens data path + name + ".DBF" into its slot: "PRUEFUNG", "PRUEFER", "VORLAGEN"
// shared or exclusive as asked, "BERUFE" and any name containing "WICHTUNG" always shared. Names
// are taken as given ("Pruefung" is unknown). False after an error box.
bool OPENDB(edk::RunContext& context, const QString& name, bool shared = true);
// OPENDB's checks and boxes, but the table belongs to the caller and the slot keeps what it
// holds: a run that shows boxes and lets events through while it reads cannot have its table
// closed by a window that opens the same table into the slot meanwhile. Null after the box.
std::unique_ptr<tables::Db> openOwn(edk::RunContext& context, const QString& name,
                                    bool shared = true);
// The slot a name selects, or nullptr.
std::unique_ptr<tables::Db>* slotFor(const edk::RunContext& context, const QString& name);

// DAT_PRUEF: the data path exists (or was created) and PRUEFUNG, PRUEFER and VORLAGEN are there;
// while VORLAGEN is missing or holds no record, the program's sample templates that "Formular/"
// lacks are laid down and registered (tables::MUSTERVORLAGEN_ANLEGEN); a VORLAGEN still missing
// then is created empty. No message for a missing PRUEFUNG or PRUEFER.
bool DAT_PRUEF(edk::RunContext& context, QWidget* owner);
// DAT_CREATE: creates (replacing) VORLAGEN when `file` is data path + "VORLAGEN"; any other
// table is refused with a box. `ask` is accepted and ignored.
bool DAT_CREATE(edk::RunContext& context, QWidget* owner, const QString& file, bool ask = false);
// DB_PRUEF: true when folder + table + ".DBF" has `field` with `width`; otherwise the notice,
// the reorganisation into the current layout and, with a fill value, the filling of the field
// (tables::FUELLENEUEFELDER).
// The structure is read with a shared read-only open, so another workstation's open does not
// look like a missing field.
bool DB_PRUEF(edk::RunContext& context, QWidget* owner, const QString& folder, const QString& table,
              const QString& field, const QString& fillValue, int width);
// HOLEBERUFE (certdesk): fills an empty BERUFE with the eight built-in areas (BERUF and KURZ
// only) and builds the run's BERUFSLISTE and BERUFSORDNER (tables::HOLEBERUFE).
void HOLEBERUFE(edk::RunContext& context, QWidget* owner);

// The index format of the data path, as the candidate table's header says (tables::indexTreiber).
// No index file is erased.
QString INDEXFORMAT(const QString& dataPath);

} // namespace edk::certdesk
