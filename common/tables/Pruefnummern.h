// Exam numbers stay unique within their period: the check every import makes before it stores a
// row's numbers (Teil 1: JAHR + PNR, Teil 2: JAHR_G + PNR_G).
//
// One object per run. It reads the numbers of the candidate table once, at its first check
// (the record pointer is put back where it stood), and then notes every number the run gives,
// so that two rows of one file with one number are caught as well as a row whose number a
// stored candidate holds. Numbers are compared trimmed and without regard to case; a number of
// digits only counts by its value ("01" is "1"). A row without a period or without a number is
// not checked. A table that cannot be read whole frees no number (unlesbar). The records of one
// chain (the same AVNR and the same first 22 characters of the time index: one person's attempts)
// do not count against each other: a repeat of Teil 2 keeps the first attempt's Teil-1 period and
// number.
#pragma once

#include "common/tables/Tabellen_Engine.h"

#include <QString>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tables
{

// The exam numbers of one row or record, as stored or as the row gives them.
struct Pruefnummer {
    QString jahr, pnr;   // Teil 1
    QString jahrG, pnrG; // Teil 2
    QString wer;         // how a finding names the row ("Satz 5 (Muster, Max)")
    QString kette{};     // the chain of the row (kettenSchluessel); empty: none
    // The numbers of the current record of `db`; `wer` names its record number and name.
    static Pruefnummer ausSatz(Db& db);
};

// The first characters of a time index that name a repeater's chain; the rest numbers the
// attempt ("_00", "_01", ...).
QString kettenStamm(const QString& tindex);
// The chain a record with this AVNR and time index belongs to; empty when either is empty.
QString kettenSchluessel(const QString& avnr, const QString& tindex);

class Pruefnummern
{
  public:
    // `tabelle`: the table whose stored numbers count (read at the first check); null for a
    // run into a new, empty table.
    explicit Pruefnummern(Db* tabelle = nullptr) : db_(tabelle) {}

    // Why the stored numbers could not be read (a record of the table that could not be read:
    // the text names it and the table), after the first check; empty when they were read whole.
    // Then every check answers that text as its finding: no number is taken for free, and the
    // run that checks stops and names it.
    const QString& unlesbar()
    {
        lesenEinmal();
        return unlesbar_;
    }

    // The finding when a number of `row` is held in its period by another record (not
    // `eigener`, the record the row updates) or by an earlier row of the run: one line per
    // number, each ending in CR LF, naming the part, the number, the period and its holder;
    // empty when the row's numbers are free.
    QString pruefen(const Pruefnummer& row, uint32_t eigener = 0);
    // The row's numbers count as taken from now on, by the record `recno` (0: a row without a
    // record yet); the record's former numbers are free again.
    void merken(const Pruefnummer& row, uint32_t recno = 0);
    // pruefen, and merken when the numbers are free: the one call of a run that checks a row
    // right before it stores it.
    QString nehmen(const Pruefnummer& row, uint32_t eigener = 0)
    {
        QString befund = pruefen(row, eigener);
        if (befund.isEmpty())
            merken(row, eigener);
        return befund;
    }

  private:
    struct Halter {
        uint32_t recno = 0; // 0: a row of the run without a record yet
        QString wer;        // how a finding names it; for a stored record (`gespeichert`) its name
        bool gespeichert = false; // read from the table: named "Satz <recno> (<wer>)"
        QString kette{};          // its chain (kettenSchluessel); empty: none
        QString genannt() const;
    };
    void lesen();
    void eintragen(int teil, const QString& key, const Halter& h);
    void lesenEinmal()
    {
        if (!gelesen_)
            lesen();
    }

    Db* db_ = nullptr;
    bool gelesen_ = false;
    QString unlesbar_;
    // Per part: period + number -> its holders, the first named; more than one only where
    // they are of one chain, or where the table held the number twice already.
    std::unordered_multimap<QString, Halter> belegt_[2];
    // Per part: each record's key by its number (empty: none).
    std::vector<QString> vonSatz_[2];
    QString& schluesselVon(int teil, uint32_t recno);
};

// The key of a number in its period, as the check compares them; empty when either is empty.
QString pruefnummerSchluessel(const QString& periode, const QString& nummer);

} // namespace tables
