// What both capture windows (Teil 1 and Teil 2) tell the user the same way: the start period of
// a part, unsaved input before closing, searching or printing, rows with missing examiner points,
// a failed save, a record changed elsewhere since the load and a candidate of another trade area.
// The checks of the values themselves are in common/grading/Erfassungsregeln.h.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/grading/Erfassungsregeln.h"
#include "examdesk/capture/Prueferfamilie.h"
#include "examdesk/capture/Steuerzustand.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace tables
{
class Db;
}

namespace edk
{

// The first year of the capture's part `part` ("GP1" or "GP2") from its start-period setting:
// an empty setting is told about and takes `period` for this run (the stored setting stays); one
// later than `period` is moved back to it.
int startjahr(RunContext& context, QWidget* owner, QString& setting, const QString& part,
              const QString& period);

// "Ende" of a capture window with unsaved input of a loaded candidate (record `nrecno`): the
// question "Hinweis" whether to drop the input. "Nein" (the default) keeps the window open with
// the input and its unsaved-input flag, "Speichern" set by the examiner rule of typing (no box of
// the examiner check: nobody asked to save); only "Ja" drops the input (the flag is cleared) and
// lets the window close. True when the window stays open.
bool ungespeichertGewarnt(RunContext& context, QWidget* owner, UnsavedInput& eingabe, int nrecno,
                          Prueferfamilie& pruefer, Steuerzustand& z);

// Before a save: rows that hold points of some examiners only. `stellen` names each such row
// ("Planung Zeile 2"); when there is one, the question whether to save with the missing values
// counted as 0. True when the save may go on. "Ja" may write 0 over stored points, so Return
// answers "Nein" and the typed points stay in the window.
bool lueckenSpeichern(RunContext& context, QWidget* owner, const QStringList& stellen);
template <class Seite> void lueckenSammeln(const Seite& s, QStringList& out)
{
    for (int r : s.unvollstaendigeZeilen())
        out << s.titel() + QStringLiteral(" Zeile ") + QString::number(r);
}

// A search for another candidate that stopped because the input of the candidate on display
// (`name`) could not be saved first: nothing was loaded, the input stays.
void nichtGewechseltMelden(RunContext& context, QWidget* owner, const QString& name);

// The box after a save whose write failed: what was not stored, and that the input stays.
void nichtGespeichertMelden(RunContext& context, QWidget* owner, const QString& was,
                            const QString& ursache);

// The box after a save that found the record changed (or removed) at another workstation since
// the window loaded it: nothing was stored, the input stays in the window.
void inzwischenGeaendertMelden(RunContext& context, QWidget* owner);

// The box after a save whose record lock was refused (LOCK's question answered "Nein", or the
// lock refused for a cause LOCK named): another workstation holds the record, or that cause, and
// nothing was stored; the input stays.
void nichtVerriegeltMelden(RunContext& context, QWidget* owner, const tables::Db& db);

// Printing with unsaved input: the notice to save first; true when it was shown.
bool ungespeichertVorDruck(RunContext& context, QWidget* owner, const UnsavedInput& eingabe);

// A candidate of another trade area than the installation's (setting Beruf) is refused with its
// message; true when refused. An empty trade area passes.
bool fachbereichAbgelehnt(RunContext& context, QWidget* owner, const QString& beruf);

// The highest record number of the candidate table PRUEFUNG (deleted records counted) as text,
// shown beside the loaded record's number ("von"); null when the table cannot be opened (the
// user has been told).
QString hoechsteSatznummer(RunContext& context);

} // namespace edk
