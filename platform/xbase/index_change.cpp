// Index front end: the change of an index file as the table sees it (see index.h). The order in
// which a change reaches the disk (journal, mark, pages, clearing of the mark), its undo and the
// recovery of an unfinished change belong to the file's owner (shared_index_file.h); this file
// turns the table's calls into the owner's moves and keeps the tree's cache in step with them.
#include "platform/xbase/index_impl.h"

#include <unistd.h>

namespace xbase
{

void Index::invalidateCache()
{
    IndexImpl& m = *impl_;
    Error ignored;
    // Called under the update lock: another writer may have run since.
    m.guard(ignored, false, [&] {
        m.file().noteOtherWriters();
        m.tree->dropCache();
    });
    // Read under the update lock: a mark that this object did not set was left by a writer
    // that ended in the middle of its change (or was put right meanwhile by another one).
    if (!m.file().inChange())
        m.interrupted = m.file().markFound();
}

bool Index::lockUpdate(bool write, int waitMs, Error& err)
{
    IndexImpl& m = *impl_;
    bool ok = false;
    if (m.guard(err, false,
                [&] {
                    ok = m.file().lock(write && !m.readOnly ? LockKind::Write : LockKind::Read,
                                       waitMs);
                }) &&
        !ok)
        m.lockFailed(err);
    return ok;
}

void Index::unlockUpdate()
{
    IndexImpl& m = *impl_;
    if (m.takesPart)
        abandonChange();
    // Another tag of the file may have left its change to the owner: it goes without a write.
    detail::HeldUpdateLock lock(m.file());
    lock.adopt();
    m.locksItself = false;
}

bool Index::changing() const
{
    return impl_->takesPart;
}

bool Index::flush(Error& err)
{
    IndexImpl& m = *impl_;
    if (m.readOnly)
        return true;
    // A journaled change reaches the file only after its journal and mark (commitChange).
    return m.guard(err, true, [&] {
        m.tree->flush();
        detail::SharedIndexFile& f = m.file();
        using S = detail::SharedIndexFile::State;
        if (m.takesPart && (f.state() == S::Journaled || f.state() == S::PagesWritten))
            f.writePages();
    });
}

bool Index::beginChange(bool journaled, Error& err)
{
    IndexImpl& m = *impl_;
    if (m.readOnly || m.takesPart)
        return true;
    if (!m.readable(err))
        return false;
    detail::SharedIndexFile& f = m.file();
    // An index used on its own takes its update lock itself; a table that holds the file alone
    // says so (a change without a journal). Given back at once when the change cannot begin.
    detail::HeldUpdateLock own(f);
    bool locked = true;
    const bool ok = m.guard(err, true, [&] {
        if (f.state() == detail::SharedIndexFile::State::Reading) {
            if (!journaled)
                own.holdAlone();
            else
                locked = own.take(LockKind::Write, updateLockWaitMs());
        }
        if (!locked)
            return;
        if (journaled)
            f.begin();
        else
            f.beginDirect();
    });
    if (!locked)
        return m.lockFailed(err);
    if (!ok)
        return false;
    m.locksItself = own.held();
    own.keep();
    m.takesPart = true;
    return true;
}

bool Index::commitChange(uint32_t recno, const std::string* record, Error& err)
{
    if (!impl_->takesPart || !impl_->file().journaling())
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
    if (!m.takesPart || !m.file().journaling())
        return true;
    std::vector<detail::JournalRecord> named;
    named.reserve(records.size());
    for (const ChangedRecord& r : records)
        named.push_back({r.recno, r.existed, r.former});
    // Every changed page and header into the kept writes, then the journal and the stamp.
    return m.guard(err, true, [&] {
        m.tree->flush();
        m.file().commit(named);
    });
}

bool Index::clearChangeMark(Error& err)
{
    IndexImpl& m = *impl_;
    if (!m.takesPart || !m.file().inChange())
        return true;
    return m.guard(err, true, [&] { m.file().clearMark(); });
}

void Index::endChange()
{
    IndexImpl& m = *impl_;
    if (!m.takesPart)
        return;
    m.takesPart = false;
    // The mark is off the file only when clearChangeMark wrote it: otherwise it stays, and the
    // next writer puts the file right from the journal (or it is rebuilt).
    Error ignored;
    if (m.file().inChange())
        m.guard(ignored, true, [&] { m.file().end(); });
    m.giveBackOwnLock();
}

bool Index::undoChange(Error& err)
{
    IndexImpl& m = *impl_;
    if (!m.takesPart)
        return true;
    m.takesPart = false;
    const auto forget = [&] { m.tree->forgetAll(); };
    const bool ok = m.guard(err, true, [&] {
        if (m.file().inChange())
            m.file().rollback(forget);
        else
            forget(); // another tag of the file took the change back already
    });
    m.giveBackOwnLock();
    // Without a journal the mark stays on the file; a journaled file that could not be put back
    // keeps its mark and journal for the next writer.
    m.interrupted = m.file().markFound();
    return ok && !m.interrupted;
}

void Index::abandonChange()
{
    IndexImpl& m = *impl_;
    Error ignored;
    if (m.takesPart)
        m.guard(ignored, true, [&] {
            m.file().abandon();
            m.tree->forgetAll();
        });
    m.takesPart = false;
    m.giveBackOwnLock();
    m.interrupted = m.file().markFound();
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
    if (m.readOnly || m.takesPart)
        return m.readable(err);
    detail::JournalContent j;
    std::string why;
    bool found = false;
    detail::SharedIndexFile& f = m.file();
    // An index used on its own (or by a table that holds it alone) takes the update lock for the
    // recovery and gives it back after it; the change that follows takes it anew.
    detail::HeldUpdateLock own(f);
    if (f.state() == detail::SharedIndexFile::State::Reading &&
        !own.take(LockKind::Write, updateLockWaitMs()))
        return m.lockFailed(err);
    if (!m.guard(err, true, [&] {
            found = f.recover(j, why);
            if (found)
                m.tree->forgetAll();
        })) {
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
    return detail::SharedIndexFile::interruptedOnDisk(
        path, looksLikeNtx(path) ? detail::NtxTree::shape() : detail::CdxTree::shape(),
        updateLock(path));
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
