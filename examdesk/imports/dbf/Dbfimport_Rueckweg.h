// The record a DBF import of candidates keeps in the data path ("RUECKWEG.LAUF") from before its
// first write until their task tables are taken over, and the next start's finishing of one a
// cut-off run left.
//
// The way back of a move-out (the DBF import of the move-out folder's table) writes the records
// first and takes their task tables over from the folder afterwards; a run cut off in between
// leaves records in the data path without their tables, which stay in the move-out folder. The
// record names the imported file and the chosen rows. The next start that finds it takes over the
// missing tables of every chosen row whose record stands in the candidate table (the tables that
// are there stay as they are), removes the record and tells it in a box; a row whose record is
// not there keeps its tables in the move-out folder and is named. While the tables cannot be
// taken over (another workstation's run has the candidate table or the file, the candidate table
// cannot be read) the record stays, the box says why, and the next start tries again; a file that
// cannot be read or lacks the rows keeps it as long as the user wants it tried again.
#pragma once

#include "examdesk/imports/Laufumfeld.h"
#include "examdesk/imports/dbf/Dbfimport.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace edk::imports
{

// The fields that make a stored record the one a row of the file went in as: those the import's
// duplicate check compares.
inline constexpr std::array<const char*, 6> kSatzKennung = {"AVNR",   "WH",  "JAHR",
                                                            "JAHR_G", "PNR", "PNR_G"};

struct RueckwegJournal {
    QString datei;                // the imported file
    std::vector<uint32_t> zeilen; // the chosen rows' record numbers in it

    QByteArray text() const;
    // Nothing when `bytes` is not such a record.
    static std::optional<RueckwegJournal> lesen(const QByteArray& bytes);
};

// The record's file in the data path of `context`.
QString rueckwegJournalDatei(RunContext& context);

// Writes the record for the import of the rows `gewaehlt` of `datei` to the disk; false (after
// the write's own box) when it could not be written: then nothing may be written.
bool rueckwegAnlegen(RunContext& context, QWidget* owner, const QString& datei,
                     const std::vector<DbfZeile>& gewaehlt);

// Removes the record; false (after a box) when it stays.
bool rueckwegWeg(RunContext& context, QWidget* owner);

// Finishes the way back a cut-off run left (see above), with a box; nothing when there is no
// record. False when the record stays (it could not be read or removed, or the tables cannot be
// taken over now).
bool rueckwegNachholen(RunContext& context, QWidget* owner, groups::Services& gruppen);

} // namespace edk::imports
