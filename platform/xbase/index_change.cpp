// Index front end: the mark of a change in progress, the journal of a change to a shared file
// and the undo of changes (see index.h and index_journal.h).
//
// A journaled change reaches the file in this order: the journal (the former bytes of every
// range it overwrites and the record it is for), the mark, then (after the table wrote the
// record) the pages, then the mark goes (the journal stays until the next change writes over it or
// the file is closed: without the mark nobody follows it). So whoever finds the mark of a writer
// that died finds the journal of its change beside the file, and nothing of the change reached the
// file before its journal did.
#include "platform/xbase/index_impl.h"

#include "platform/xbase/file_lock.h"
#include "platform/xbase/io_count.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xbase
{

void Index::invalidateCache()
{
    IndexImpl& m = *impl_;
    Error ignored;
    m.tree->noteOtherWriters();
    m.guard(ignored, false, [&] { m.tree->dropCache(); });
    // Read under the update lock: a mark that this object did not set was left by a writer
    // that ended in the middle of its change (or was put right meanwhile by another one).
    if (!m.marking)
        m.interrupted = m.tree->changeMarkFound();
}

bool Index::flush(Error& err)
{
    IndexImpl& m = *impl_;
    if (m.readOnly)
        return true;
    // A journaled change reaches the file only after its journal and mark (commitChange).
    return m.guard(err, true, [&] {
        m.tree->flush();
        if (m.marking && m.journaled && m.committed)
            m.tree->writeJournaled();
    });
}

bool Index::beginChange(bool journaled, Error& err)
{
    IndexImpl& m = *impl_;
    if (m.readOnly || m.marking)
        return true;
    if (!m.readable(err))
        return false;
    const bool ok = m.guard(err, true, [&] {
        if (journaled) {
            m.tree->beginJournal();
        } else {
            // A journal left beside the file must not be taken for this change's.
            m.tree->clearJournal();
            m.tree->setChangeMark(true);
        }
    });
    if (!ok)
        return false;
    m.marking = true;
    m.journaled = journaled;
    m.committed = false;
    return true;
}

bool Index::commitChange(uint32_t recno, const std::string* record, Error& err)
{
    if (!impl_->marking || !impl_->journaled)
        return true;
    std::vector<ChangedRecord> one(1);
    one[0].recno = recno;
    one[0].existed = record != nullptr;
    if (record)
        one[0].former = *record;
    return commitChange(one, err);
}

bool Index::commitChange(const std::vector<ChangedRecord>& records, Error& err)
{
    IndexImpl& m = *impl_;
    if (!m.marking || !m.journaled)
        return true;
    std::vector<detail::JournalRecord> named;
    named.reserve(records.size());
    for (const ChangedRecord& r : records)
        named.push_back({r.recno, r.existed, r.former});
    bool wrote = false;
    if (!m.guard(err, true, [&] { wrote = m.tree->commitJournal(named); }))
        return false;
    m.committed = m.committed || wrote;
    return true;
}

bool Index::clearChangeMark(Error& err)
{
    IndexImpl& m = *impl_;
    if (!m.marking)
        return true;
    return m.guard(err, true, [&] { m.tree->setChangeMark(false); });
}

void Index::endChange()
{
    IndexImpl& m = *impl_;
    if (!m.marking)
        return;
    // The mark is off the file only when clearChangeMark wrote it: otherwise it stays, and the
    // next writer puts the file right from the journal (or it is rebuilt).
    Error ignored;
    m.guard(ignored, true, [&] { m.tree->endJournal(); });
    m.marking = m.journaled = m.committed = false;
}

bool Index::undoChange(Error& err)
{
    IndexImpl& m = *impl_;
    if (!m.marking)
        return true;
    const bool journaled = m.journaled;
    m.marking = m.journaled = m.committed = false;
    const bool ok = m.guard(err, true, [&] {
        m.tree->undoChanges();
        if (journaled) {
            m.tree->setChangeMark(false);
            m.tree->endJournal();
        }
    });
    // Without a journal the mark stays on the file; a journaled file that could not be put back
    // keeps its mark and journal for the next writer.
    m.interrupted = m.tree->changeMarkFound();
    return ok && !m.interrupted;
}

void Index::abandonChange()
{
    IndexImpl& m = *impl_;
    Error ignored;
    if (m.marking)
        m.guard(ignored, true, [&] { m.tree->abandonJournal(); });
    m.marking = m.journaled = m.committed = false;
    m.interrupted = m.tree->changeMarkFound();
}

bool Index::interrupted() const
{
    return impl_->interrupted;
}

bool Index::restoreInterrupted(std::vector<ChangedRecord>& out, Error& err)
{
    IndexImpl& m = *impl_;
    out.clear();
    if (!m.interrupted)
        return true;
    if (m.readOnly || m.marking)
        return m.readable(err);
    detail::JournalContent j;
    std::string why;
    bool found = false;
    if (!m.guard(err, true, [&] { found = m.tree->recoverJournal(j, why); })) {
        m.interrupted = true;
        return false;
    }
    if (!found)
        return m.readable(err);
    m.interrupted = false;
    // The pages are those of the file before the change now: what was read of the unfinished
    // change (a header whose root lies in a page its writer never wrote) is no damage of the
    // file, and the structure check before the next change walks the file as it is.
    m.damage.clear();
    m.structureChecked = false;
    for (detail::JournalRecord& r : j.records)
        out.push_back({r.recno, r.existed, std::move(r.former)});
    return true;
}

bool Index::changeInterrupted(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const LockRange update = updateLock(path);
    bool marked = false;
    // A writer holds the update lock for as long as its mark is set: when the lock can be had,
    // nobody is changing the file.
    const auto closeFd = HeldLock([fd] { ::close(fd); });
    if (ofdLockTimed(fd, update, LockKind::Read, updateLockWaitMs())) {
        const auto readLock = heldRange(fd, update);
        unsigned char b = 0;
        marked = io::pread(fd, &b, 1, off_t(detail::kChangeMarkOffset)) == 1 && b != 0;
        struct stat st {
        };
        detail::JournalContent j;
        std::string why;
        const detail::JournalShape shape =
            looksLikeNtx(path) ? detail::NtxTree::shape() : detail::CdxTree::shape();
        if (marked && io::fstat(fd, &st) == 0 &&
            detail::journalToFollow(fd, path, uint64_t(st.st_size), shape, j, why))
            marked = false; // the next writer or reader puts it right from the journal
    }
    return marked;
}

std::string Index::journalPath(const std::string& path)
{
    return detail::journalPath(path);
}

bool Index::removeFile(const std::string& path)
{
    const bool journalGone = ::unlink(detail::journalPath(path).c_str()) == 0 || errno == ENOENT;
    return (::unlink(path.c_str()) == 0 || errno == ENOENT) && journalGone;
}

} // namespace xbase
