// Saving the record form of the candidate window: the checks in their fixed order, the writes
// into PRUEFUNG under the record lock, person number and time index of a new record, and the
// upkeep of the candidate's task tables. A plain function over the form's values, so that every
// check is tested without a window; the window copies the values in and the corrections out.
#pragma once

#include "common/tables/Satzstand.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;

namespace edk
{
class RunContext;
}
namespace edk::groups
{
class Services;
}

namespace edk::candidates
{

// What the record form holds (the window's controls).
struct PrueflingFormular {
    QString avnr, name, strasse, plz, ort, firma, zusatz;                   // SLE1 .. SLE7
    QString pgrp, pnr, pgrpG, pnrG;                                         // SLE8 .. SLE11
    QString stellen1 = QStringLiteral("2"), stellen2 = QStringLiteral("2"); // SLE13, SLE14
    bool gebEingabe = false;                                                // CHK1
    QDate gebDatum; // DTP1; null while the field shows no date
    // DTP1 was picked by the user or holds the stored GEBDATUM (not the untouched default).
    bool gebGewaehlt = false;
    QDate datum; // DTP2; null: no capture date (stored empty)
    int jahr1 = 2000;
    bool winter1 = false;
    bool auto1 = false; // DTP5, CHK5, CHK3
    int jahr2 = 2000;
    bool winter2 = false;
    bool auto2 = false; // DTP6, CHK6, CHK7
    // What the user changed of a stored record's birth date and periods: only those are written
    // (a stored value the form cannot show, or an empty one, stays as it is). A new record
    // writes them all.
    bool gebGeaendert = true;
    bool jahr1Geaendert = true, jahr2Geaendert = true;
};

// The record in edit as the form loaded it.
struct FormZustand {
    bool neu = false;          // _LNEUREC
    uint32_t recno = 0;        // NRECNO_
    QString cAvnr{}, cName{};  // trimmed, as loaded
    QString cPrnr{}, cPrnrG{}; // period + exam number as loaded
    QString cTindex{};         // TINDEX as loaded: the identity of the record under the lock
    // The stored fields the save writes, as loaded (formFelder): compared under the record lock,
    // so that a change another workstation saved meanwhile is not overwritten with the form's
    // older state. An empty stand (a caller that took none) leaves only the identity check.
    tables::Satzstand geladen{};
    // JAHR and JAHR_G as loaded (trimmed): the periods of a record whose periods the user left
    // alone.
    QString periode1{}, periode2{};
};

struct SpeicherErgebnis {
    enum Art {
        Abbruch,          // a check ended the save; the form stays for a correction
        NichtGespeichert, // the table, the append or the lock failed; nothing written, user told
        Gespeichert
    } art = Abbruch;
    QString fokus;       // the control to focus after an early end ("SLE1", "SLE2", ...)
    uint32_t recno = 0;  // the saved record
    uint32_t anzahl = 0; // records in the table after an append
    // The saved record's fields as written, taken under the lock: the form's stand for the
    // next save of the same record.
    tables::Satzstand stand{};
};

// The fields of PRUEFUNG that the record form shows and its save writes.
QStringList formFelder();

// The default of the birth-date picker: 1 January twenty years before today's year.
QDate gebDefault();
// The exam-number key of a part as the indexes INNR/INNRG2 hold it: period (6) + number (5).
QString pruefKey(const QString& period, const QString& number);
// The number as step 16 stores it: padded with "0" to the digit count when shorter.
QString neuePruefnummer(const QString& typed, int stellen);
// "A" + AVNR + "_000".
QString neuePersnr(const QString& avnr);

// The save. `form` may be corrected (restored AVNR or exam number, automatic numbers).
SpeicherErgebnis PSHSAVE(RunContext& context, groups::Services* groups, QWidget* owner,
                         PrueflingFormular& form, const FormZustand& st);

} // namespace edk::candidates
