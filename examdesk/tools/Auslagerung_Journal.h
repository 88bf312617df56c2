// The record a move-out keeps in the data path while it runs ("AUSLAGERUNG.LAUF"), and what the
// next start or move-out does with one a cut-off run left.
//
// The move-out changes nothing in the candidate table while it copies: it copies the task
// tables, appends the records to its new table and sets the originals aside beside their names
// (".AUS~"). While the record says "LAUF", a cut-off run is taken back: the set-aside tables go
// back under their names and the copies in the move-out folder, its table among them, go. Once
// the new table is on the disk the record is replaced by one that says "FERTIG" and names every
// moved record (its time index and contract number) and every set-aside original; only then are
// the records removed from the candidate table (the candidates' pack, tables::packen, which
// brings the repeat links of the records that stay along and builds every index file anew with
// it) and the originals deleted. A run cut off after that is finished: the named records still
// in the candidate table are removed, the table packed, the named originals whose copies stand
// in the move-out folder deleted. Either way the user is told in a
// box and in the move-out folder's protocol, and no record or table stands in both places.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}
namespace tables
{
class Db;
}

namespace edk::tools
{

struct AuslagerungsJournal {
    bool fertig = false; // "FERTIG": the new table is on the disk, the move-out is to be finished
    QString ziel;        // the move-out folder, ending in '/'
    std::vector<std::pair<QString, QString>> saetze; // time index as stored, trimmed AVNR
    QStringList abgelegt;                            // the set-aside originals (".AUS~")
    // Chain pointers to write after the pack, named only by a record an earlier version of the
    // program left (its pack did not bring the links along): the record's number after the
    // pack, its time index as stored (the pointer is written only where that record stands
    // there) and the number of its earlier attempt after the pack. Writing them is the same
    // however often it is done; the pack of this version leaves them as they are to be.
    struct Verweis {
        uint32_t satz = 0;
        QString tindex;
        uint32_t vrecno = 0;
    };
    std::vector<Verweis> verweise;

    QByteArray text() const;
    // Nothing when `bytes` is not such a record.
    static std::optional<AuslagerungsJournal> lesen(const QByteArray& bytes);
};

// Attaches every index file of the candidate table `db` (opened alone) that stands in the data
// path, so that its pack builds them anew with the table in one swap before the table is given
// back; a file that cannot be attached is marked as in the middle of a change, so that nobody
// reads it stale and the start builds it anew. The order of INTIND (0 when it is not attached);
// false when a file could neither be attached nor marked: then nothing may be written.
bool kandidatenIndexeAnhaengen(RunContext& context, tables::Db& db, int* intind = nullptr);

// Removes the records of `db` marked as deleted by the candidates' pack (which brings the repeat
// links along and builds the attached index files anew) and then writes the chain pointers
// `verweise` an earlier version's record names. False when one of them failed (db.lastError()).
bool packenUndVerweisen(tables::Db& db, const std::vector<AuslagerungsJournal::Verweis>& verweise);

// The record's file in the data path of `context`.
QString auslagerungsJournalDatei(RunContext& context);

// Takes back or finishes a move-out a cut-off run left (see above), with a box; a move-out that
// is still running (its folder held) is left alone. Tables set aside by a cut-off run without a
// record go back under their names. False when something is left that stops a new move-out (a
// record that cannot be read, a candidate table that cannot be had alone to finish, a run going
// on).
bool auslagerungNachholen(RunContext& context, QWidget* owner);

// Takes back the move-out the record `j` describes (as a cut-off run's while it copied), tells
// it in a box and removes the record. False when the record could not be removed.
bool auslagerungZuruecknehmen(RunContext& context, QWidget* owner, const AuslagerungsJournal& j);

} // namespace edk::tools
