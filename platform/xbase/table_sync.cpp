// Table: what its writes bring to the disk and when (see table.h and the durability paragraph of
// the README).
//
// Every write to the table's file goes through putBytes or cutFile, which note that a sync is
// owed. A shared save, append or batch brings its notes to the disk before the record that points
// at them (notesOnDisk) and its records and count before it reports success or a mark goes
// (syncRecords, from flushIndexesAndUnlock): also when no key moved or the table has no index
// file. An exclusive open brings its notes, its records and every index file's pages to the disk
// at its flush, before the marks go (syncHeldAlone); a record that points at notes not yet on the
// disk waits in memory until then (notesWait), or under its file lock until the batch ends (an
// append too), so that the notes are synced once and the records and the count written after
// them. A header whose count names records that
// were appended since it was last written goes to the file only once those records are on the
// disk (recordsBeforeCount): a power cut never keeps a count that names records it lost.
#include "platform/xbase/table_internal.h"

#include "platform/xbase/dbf_tail.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace xbase
{

using namespace table_internal;

bool Table::putBytes(const void* data, size_t n, off_t pos)
{
    // Whatever reaches the file from here on, in part or whole, waits for the next sync.
    tableUnsynced_ = true;
    return pwriteAll(fd_, data, n, pos);
}

bool Table::cutFile(off_t size)
{
    tableUnsynced_ = true;
    return io::ftruncate(fd_, size) == 0;
}

bool Table::syncRecords(Error& err)
{
    if (detail::syncData(fd_, "record.sync", path_)) {
        tableUnsynced_ = false;
        return true;
    }
    return fail(&err, ErrorCode::WriteFailed,
                "Schreibfehler in der Tabelle " + path_ + ": " + std::strerror(errno));
}

bool Table::recordsBeforeCount(uint32_t counted, Error& err)
{
    // A disk writes a sector whole: records that lie in one sector reach it all or not at all,
    // and where they did not, the first begins with the old end mark and the rest with zeros,
    // which the count repair at the next open finds at the end of the table. Records across
    // sectors may reach it in part, a lost sector between kept ones: a hole inside the count
    // that nothing could tell from records.
    const uint64_t rl = hdr_.recordLength;
    const uint64_t from = hdr_.headerLength + uint64_t(counted) * rl;
    const uint64_t to = hdr_.headerLength + uint64_t(count_) * rl;
    if (count_ <= counted || from / kDiskSector == (to - 1) / kDiskSector || !tableUnsynced_)
        return true;
    return syncRecords(err);
}

bool Table::syncHeldAlone(Error& err)
{
    if (!memo_.sync(err) || (tableUnsynced_ && !syncRecords(err)))
        return false;
    const IndexOwners owners = indexOwners();
    return std::all_of(owners->begin(), owners->end(),
                       [&](IndexOwner& o) { return o.syncWrites(err); });
}

bool Table::notesOnDisk(Error& err)
{
    return mode_ != ShareMode::Shared || !memo_.isOpen() || memo_.sync(err);
}

bool Table::notesWait() const
{
    // Under the file lock the batch orders its records itself (writeBacklog).
    return mode_ == ShareMode::Exclusive && !readOnly_ && !fileLocked_ && !batchOpen_ &&
           memo_.isOpen() && (memo_.unsynced() || !backlog_.empty());
}

bool Table::writeWaiting(Error& err)
{
    if (backlog_.empty())
        return true;
    const auto appended = backlog_.upper_bound(hdr_.recordCount);
    const uint32_t firstAppended = appended == backlog_.end() ? 0 : appended->first;
    if (writeBacklog(err))
        return true;
    if (mode_ == ShareMode::Exclusive && firstAppended != 0 && count_ >= firstAppended) {
        count_ = firstAppended - 1;
        if (recno_ > count_ && !dirty_ && !pendingInsert_)
            loadEof();
    }
    return false;
}

} // namespace xbase
