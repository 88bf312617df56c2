// The bulk changes of the tools window's "OK": one pass over the listed candidates of the chosen
// examination that gives them a new period, new exam numbers, groups, an examiner set for one
// group, a text in INNUNG, another trade area, or closes the part. Every record is changed under
// its record lock, with its period and closed flag re-read under the lock and all its fields
// written together; a record whose lock is refused stays unchanged, and is named (record number,
// exam number, name) in the lock question and in the final box.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::tools
{

struct Massenauftrag {
    bool teil2 = false;
    QString zeitraum;             // the chosen examination's period (six blanks: without period)
    QString neuerZeitraum;        // the period of CHK4
    bool ohneZeitraum = false;    // CHK9: only fill the empty periods
    bool zeitraumAendern = false; // CHK4
    bool nummern = false;         // CHK5
    int start = 0, stellen = 0;
    bool gruppen = false;        // CHK6
    bool alpha = false;          // CHK14
    bool ueberschreiben = false; // CHK12
    int gruppenzahl = 0, offset = 0;
    int anzahl = 0;           // the listed count the group sizes come from
    bool pruefersatz = false; // CHK11
    QString setGruppe, setBegriff;
    bool zusatz = false; // CHK7
    QString zusatztext;
    bool beruf = false; // CHK8
    int berufNr = 0;
    bool abschliessen = false; // CHK10
};

struct Massenergebnis {
    bool gelaufen = false;      // false: refused before any record (set not found, no right, ...)
    int bearbeitet = 0;         // records changed (the number in "Fertig")
    bool schreibfehler = false; // a write failed: the pass stopped at that record
    bool lesefehler = false;    // a record could not be read: the pass stopped there, named it
    int gesperrt = 0;           // closed records passed over
    int verriegelt = 0;         // records whose lock was refused
    QStringList unverriegelt;   // each of them named: record number, exam number and name
    QString zeitraum;           // the period the owner is set up with afterwards
};

// Runs the pass over `liste`. Boxes: "Prüfer-Set" (before the pass), the refusals.
Massenergebnis massenaenderung(RunContext& context, QWidget* owner, const Massenauftrag& a,
                               const std::vector<uint32_t>& liste);
// The text of the final box "Fertig"; a long list of records left unchanged goes whole into a
// protocol that the box names (Kastenliste.h).
QString fertigText(RunContext& context, QWidget* owner, const Massenergebnis& e);

} // namespace edk::tools
