// Record chains of repeating candidates: the records of one person across attempts in the
// candidate table, ordered by record number, each naming its predecessor (VRECNO), sharing one
// personal-number stem and one time-index prefix, every superseded record locked for both parts.
//
// FOLGENUMMER finds the chain of each record (by AV number, time index, name and postcode, and
// personal number), repairs its links and reports in German protocol lines. Every write takes
// the record lock and writes only values that differ, so a second run over a repaired table
// changes nothing. A record that only name and postcode join to a record of another AV number
// (and not a matching date of birth) is a doubtful link: it is reported, not joined.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Engine.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace tables
{

struct FolgeGlied {       // one member of a chain, kept up to date while it is repaired
    QString avnr;         // trimmed
    QString name;         // trimmed
    QString persnr;       // trimmed
    QString jahrG;        // as stored
    QString wiederholung; // last character of WH
    QString vpjahr;       // trimmed
    uint32_t recno = 0;
    long vrecno = 0;
    QString tindex; // as stored
};

struct FolgeBericht {
    uint32_t recno = 0; // where the chain was found
    QString protokoll;
    QString liste;  // the chain listing
    int anzahl = 0; // members
};

struct FolgenErgebnis {
    std::vector<FolgeBericht>
        berichte; // whole-table mode: one per chain of two or more (or with doubtful links)
    std::vector<FolgeGlied> folge; // one-record mode: the members in chain order
    QString protokoll;             // one-record mode: the chain's protocol text
    QString liste;                 // one-record mode: the chain listing
    // With `query`: what the repair writes (or would have written), one line per record, with
    // the lines of records that could not be written; empty when the chains needed nothing.
    QString korrekturen;
    bool geschrieben = false; // the user agreed and the repair was written (or needed nothing)
    // When the check that asked was not written, the reports' listings show the stored values.
};

// recno 0: whole table (after the notice box); above 0: the chain of that record. `alone`: the
// whole-table run holds the table alone (exclusively) when no other open shares it, as the
// re-index does right before it; otherwise, and without `alone`, it opens the table shared.
// `query`: a check that writes nothing unasked: the repair is worked out first, listed in one
// question, and written only on "Ja" (korrekturen, geschrieben).
// Records are one person's chain only when their names agree: records that share an AV number
// under different names are reported as a doubled AV number and left as they are.
// `kept`: what the caller's last open of the table left for the check's open of it alone
// (Db::closeKeepingRecords).
FolgenErgebnis FOLGENUMMER(edk::RunContext& context, QWidget* owner, bool query = false,
                           uint32_t recno = 0, bool alone = false,
                           std::unique_ptr<Db::KeptRecords> kept = nullptr);

// "YYYYMMDD_HHMMSS_RRRRRR_00" (eight blanks for an empty date).
QString neuerZeitindex(const QDate& datum, uint32_t recno, const QTime& time);
// Each member's nine values followed by CR LF, then 25 "-" and CR LF.
QString folgeListe(const std::vector<FolgeGlied>& members);
// The chain report text that the re-index shows.
QString folgeBerichtText(const std::vector<FolgeBericht>& reports);
// What a check that asked wrote: a heading that says whether the repair was written, then its
// lines (record, field, old -> new value); empty when the check planned no change.
QString folgeKorrekturText(const FolgenErgebnis& result);
// The whole report of a check that asked: what it wrote (folgeKorrekturText), then the chains
// it found (folgeBerichtText); empty when there is neither.
QString folgeProtokollText(const FolgenErgebnis& result);

// Sorts aArray[start-1 .. start-1+count) with exact comparison (or `order`); returns it.
template <typename T>
std::vector<T>& ASORTEXACT(std::vector<T>& a, int start = 1, int count = -1,
                           std::function<bool(const T&, const T&)> order = {})
{
    const int from = std::clamp(start - 1, 0, int(a.size()));
    const int to = count < 0 ? int(a.size()) : std::min(int(a.size()), from + count);
    if (order)
        std::stable_sort(a.begin() + from, a.begin() + to, order);
    else
        std::stable_sort(a.begin() + from, a.begin() + to);
    return a;
}

// 1-based position of the first element (from `start`, `count` elements) equal to `value` over
// the whole text; 0 when none.
int ASCANEXACT(const QStringList& a, const QString& value, int start = 1, int count = -1);
template <typename T>
int ASCANEXACT(const std::vector<T>& a, std::function<bool(const T&)> pred, int start = 1,
               int count = -1)
{
    const int from = std::max(start - 1, 0);
    const int to = count < 0 ? int(a.size()) : std::min(int(a.size()), from + count);
    for (int i = from; i < to; ++i)
        if (pred(a[size_t(i)]))
            return i + 1;
    return 0;
}

} // namespace tables
