// The examiner list print "Prüferliste": every examiner with group and set list, then every set
// key with its members, sorted by key.
#pragma once

#include <QString>
#include <vector>

class QWidget;

namespace edk
{
class AUSGABE;
class RunContext;
} // namespace edk

namespace edk::candidates
{

struct PrueferDruckZeile {
    QString name, gruppe, set; // trimmed
};

// SEITENEU: a new page with head and the headings of one section; returns 300.
int prueferSeite(const RunContext& context, AUSGABE& doc, bool setSection);
void prueferZeichnen(const RunContext& context, AUSGABE& doc,
                     const std::vector<PrueferDruckZeile>& examiners);
// Reads PRUEFER in the order of INPRNAME (false when it cannot be opened).
bool prueferLesen(RunContext& context, std::vector<PrueferDruckZeile>& out);
// PSHDRUCK of the examiner window.
void prueferListeDrucken(RunContext& context, QWidget* owner);

} // namespace edk::candidates
