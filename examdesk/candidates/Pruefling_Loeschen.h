// Deleting candidate records: the record in edit (the last record of its chain only, giving the
// predecessor its parts back) and every first attempt the list shows. Both erase the task
// tables of each deleted record, pack PRUEFUNG, have the chains repaired and mark the data as
// changed since the last backup.
#pragma once

#include "examdesk/candidates/Pruefling_Schnittstellen.h"

#include <QString>
#include <cstdint>
#include <vector>

class QWidget;

namespace edk::candidates
{

// One member of a chain: repetition number (second character of WH, 0 when empty), record.
struct KettenGlied {
    int wiederholung = 0;
    uint32_t recno = 0;
    auto operator<=>(const KettenGlied&) const = default; // chain order
};
// Chain order: ascending repetition number; of two equal ones the higher record is the later.
void ketteOrdnen(std::vector<KettenGlied>& chain);

// PSHDEL. `tindex`/`avnr` name the record as the form loaded it (the record number may have
// been renumbered by another station's pack). True when the list is to be rebuilt.
bool loescheSatz(RunContext& context, groups::Services* groups, QWidget* owner, uint32_t recno,
                 const QString& tindex, const QString& avnr);
// PSHDELVIEW over the listed rows. False when the user declined at the first question.
bool loescheListe(RunContext& context, groups::Services* groups, QWidget* owner,
                  const std::vector<ListenZeile>& rows);

} // namespace edk::candidates
