// The candidate list print "Prüflingsliste": one line per listed record, with both part results
// when the list shows all periods, else the exam number, group and result of the listed part.
// Drawing is separated from reading, so that a test draws into a recording document.
#pragma once

#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace edk
{
class AUSGABE;
class RunContext;
} // namespace edk

namespace edk::candidates
{

// Geometry of the list prints, from the print settings (line step, print width, lowest line). The
// columns take 180 mm: where the page set-up leaves less between the side margins, the pages are
// drawn scaled down to that width, and these values are those of the scaled page.
struct DruckMasse {
    int schritt = 40;
    int breite = 1800;
    int unten = 2680;
};
DruckMasse druckMasse(const RunContext& context);
// Page set-up, title font, logo: the common start of a list page.
void seitenAnfang(const RunContext& context, AUSGABE& doc);
// One list print: the face "ARIAL", the document `name`, the print dialog over the main window;
// `zeichnen` draws only when an output was chosen; the document is always processed.
void druckLauf(RunContext& context, QWidget* owner, const QString& name,
               const std::function<void(AUSGABE&)>& zeichnen);
// The list prints close their window when the preview opens: with unsaved edits the user is
// asked to save first (true = nothing is printed).
bool ungespeichertVorDruck(RunContext& context, QWidget* owner, bool unsaved);

struct KandidatenKopf {
    bool alle = false;        // RB1: both part results
    bool teil2 = false;       // CHK8
    bool winter = false;      // CHK4
    bool nurJahr = false;     // RB2: the list holds both half-years of the year
    bool wiederholer = false; // CHK9
    int jahr = 2024;          // DTP3
};
// The subtitle at the right of the head.
QString kandidatenUntertitel(const KandidatenKopf& k);

// One printed row, as read from the record.
struct KandidatenDruckZeile {
    QString avnr, wh, name, pp, ppG, pnr, pgrp, punkte;
};

// SEITENEU: a new page with head and column headings; returns 300.
int kandidatenSeite(const RunContext& context, AUSGABE& doc, const KandidatenKopf& k);
// Draws every row and the count line.
void kandidatenZeichnen(const RunContext& context, AUSGABE& doc, const KandidatenKopf& k,
                        const std::vector<KandidatenDruckZeile>& rows);
// Reads the records of `recnos` from PRUEFUNG (false when it cannot be opened).
bool kandidatenLesen(RunContext& context, const std::vector<uint32_t>& recnos, bool teil2,
                     std::vector<KandidatenDruckZeile>& out);
// PSHDRUCK: dialog, drawing and output.
void kandidatenListeDrucken(RunContext& context, QWidget* owner, const KandidatenKopf& k,
                            const std::vector<uint32_t>& recnos);

} // namespace edk::candidates
