// Table: whether the attached index files keep up with the table (see Table::seek).
//
// Every writer, of this engine and of the other xBase drivers, adds the keys of a record it
// appends before it gives up that record's lock: this engine writes the record and its keys
// under the index update locks, the other drivers write the record under its record lock and
// take the index lock after it. So, under the index locks, every record of the table that no
// other program holds locked has its keys in every index file that writers keep. An index file
// that lacks them was left behind: an older copy of it put back, or records appended by a program
// that does not keep that file (each such record lacks its keys, the newest ones included). All
// the keys it holds may be right, and a seek through it finds nothing for a record it misses.
//
// The check looks at the table's last record only (the newest one a lagging file misses): one
// record read and one seek per file. Records that another program holds locked (a writer of its
// own between its record and its keys; none can while this object holds the file lock) and
// records an index does not take (FOR) are passed over for the ones before them, a few at most;
// when none is left to look at, nothing is said. A file
// whose tree is damaged (it leads the seek astray) is named as damaged instead. The
// answer for a file stands while the record count and the file's change counter stay as they
// were (an older copy put back brings an older counter), so repeated seeks of an open pay once.
#include "platform/xbase/table_internal.h"

namespace xbase
{

using namespace table_internal;

namespace
{
// How many records from the table's end the check looks at before it gives up (each one held
// locked by another program's writer, or not taken by the index).
constexpr uint32_t kRecordsLookedAt = 16;
} // namespace

bool Table::keepsUp(IndexSlot& slot, Error& err)
{
    Index& ix = *slot.index;
    const uint32_t stamp = ix.changeCount();
    if (slot.keptUp && slot.keptUpCount == count_ && slot.keptUpStamp == stamp)
        return true;
    std::string rec;
    // A record passed over for another program's lock is looked at again by the next seek: the
    // answer is not kept then.
    bool heldByOther = false;
    // Under this object's file lock no other program holds a record lock (the file lock spans
    // them all): nothing to ask, which spares a run that appends and seeks under it one system
    // call per index file and record.
    const bool othersMayWrite = mode_ == ShareMode::Shared && !fileLocked_;
    const auto lockedByOther = [&](uint32_t r) {
        return othersMayWrite &&
               processLockedByOther(
                   fd_, recordLockRange(scheme_, r, hdr_.headerLength, hdr_.recordLength));
    };
    for (uint32_t r = count_, looked = 0; r >= 1 && looked < kRecordsLookedAt; --r, ++looked) {
        if (lockedByOther(r)) {
            heldByOther = true;
            continue;
        }
        if (!readRecord(r, rec, &err))
            return false;
        const BufferView v(*this, rec, r);
        Error judged;
        const std::string key = ix.keyOf(v, &judged);
        const bool takes = !judged && ix.accepts(v, &judged);
        if (judged)
            break; // a key this engine cannot make says nothing about the file
        if (!takes)
            continue;
        Error e;
        // A unique index keeps a key once, for the first record that holds it.
        const bool held =
            ix.unique() ? (ix.seek(key, false, e), !e && ix.found()) : ix.seekExact(key, r, e);
        if (e) {
            err = e;
            return false;
        }
        // A writer that took the record's lock after the look above (a change of a record it
        // holds: the record first, then its keys) is between the two: passed over as well. The
        // index file's own lock keeps its keys from coming in meanwhile, so the record stays
        // locked until they have.
        if (!held && lockedByOther(r)) {
            heldByOther = true;
            continue;
        }
        // A tree that leads a seek astray misses keys too: that is damage of the file, and its
        // structure check says so (a walk of the whole file, paid only here).
        if (!held && (!ix.checkTree(err) || !ix.check(err)))
            return false;
        if (!held) {
            indexBehind_ = ix.path();
            return fail(&err, ErrorCode::IndexBehind,
                        "Die Indexdatei " + ix.path() + " ist nicht auf dem Stand der Tabelle " +
                            path_ + ": ihr fehlt der Schlüssel von Satz " + std::to_string(r) +
                            ". Eine ältere Kopie der Indexdatei wurde zurückgelegt, oder ein "
                            "Programm, das sie nicht führt, hat Sätze angefügt; eine Suche in ihr "
                            "fände diese Sätze nicht.");
        }
        break;
    }
    slot.keptUp = !heldByOther;
    slot.keptUpCount = count_;
    slot.keptUpStamp = stamp;
    return true;
}

bool Table::indexesKeepUp(Error* err)
{
    indexBehind_.clear();
    for (auto& s : indexes_) {
        Error e;
        if (!keepsUp(*s, e)) {
            s->cursorValid = false;
            if (err)
                *err = e;
            return false;
        }
        s->cursorValid = false; // the check moved the cursor
    }
    return true;
}

} // namespace xbase
