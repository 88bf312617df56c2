// Index front end: the change of an index file as the table sees it (see index.h). The order in
// which a change reaches the disk (journal, mark, pages, clearing of the mark), its undo and the
// recovery of an unfinished change belong to the file's owner (shared_index_file.h); this file
// turns the table's calls into the owner's moves and keeps the tree's cache in step with them.
#include "platform/xbase/data_file.h"
#include "platform/xbase/index_impl.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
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

// --- One tag's change: the moves of its file's owner, for the file used through this tag.

bool Index::lockUpdate(bool write, int waitMs, Error& err)
{
    return IndexOwner(*this).lock(write, waitMs, err);
}

void Index::unlockUpdate()
{
    IndexOwner(*this).unlock();
}

bool Index::changing() const
{
    return impl_->takesPart;
}

bool Index::flush(Error& err)
{
    return IndexOwner(*this).writePages(err);
}

bool Index::beginChange(bool journaled, Error& err)
{
    return IndexOwner(*this).begin(journaled, err);
}

bool Index::commitChange(uint32_t recno, const std::string* record, Error& err)
{
    std::vector<ChangedRecord> one(1);
    one[0].recno = recno;
    one[0].existed = record != nullptr;
    if (record)
        one[0].former = *record;
    return commitChange(one, err);
}

bool Index::commitChange(const std::vector<ChangedRecord>& records, Error& err)
{
    return IndexOwner(*this).commit(records, err);
}

bool Index::clearChangeMark(Error& err)
{
    return IndexOwner(*this).clearMark(err);
}

void Index::endChange()
{
    IndexOwner(*this).end();
}

bool Index::undoChange(Error& err)
{
    return IndexOwner(*this).rollback(err);
}

void Index::abandonChange()
{
    IndexOwner(*this).abandon();
}

bool Index::interrupted() const
{
    return impl_->interrupted;
}

bool Index::changeAllowed(Error& err) const
{
    return impl_->readable(err);
}

bool Index::restoreInterrupted(std::vector<ChangedRecord>& out, Error& err)
{
    return IndexOwner(*this).recover(out, err);
}

// --- The change of one file, made once for all of its tags.

IndexOwner::IndexOwner(Index& tag) : tags_{&tag}, file_(&tag.impl_->file()) {}

bool IndexOwner::sameFile(const Index& tag) const
{
    return fileOf(tag) == file_;
}

const detail::SharedIndexFile* IndexOwner::fileOf(const Index& tag)
{
    return &tag.impl_->file();
}

void IndexOwner::add(Index& tag)
{
    tags_.push_back(&tag);
}

IndexImpl& IndexOwner::lead() const
{
    return *tags_.front()->impl_;
}

std::pair<uint64_t, uint64_t> IndexOwner::identity() const
{
    return file_->identity();
}

bool IndexOwner::lock(bool write, int waitMs, Error& err)
{
    IndexImpl& m = lead();
    bool ok = false;
    if (m.guard(err, false,
                [&] {
                    ok = file_->lock(write && !m.readOnly ? LockKind::Write : LockKind::Read,
                                     waitMs);
                }) &&
        !ok)
        m.lockFailed(err);
    return ok;
}

void IndexOwner::unlock()
{
    if (changing())
        abandon();
    // A change still left to the owner goes without a write, then the lock.
    detail::HeldUpdateLock lock(*file_);
    lock.adopt();
    for (Index* t : tags_)
        t->impl_->locksItself = false;
}

bool IndexOwner::locked() const
{
    using Hold = detail::SharedIndexFile::Hold;
    return file_->hold() == Hold::Read || file_->hold() == Hold::Write;
}

bool IndexOwner::changing() const
{
    return std::any_of(tags_.begin(), tags_.end(), [](Index* t) { return t->impl_->takesPart; });
}

bool IndexOwner::interrupted() const
{
    return std::any_of(tags_.begin(), tags_.end(), [](Index* t) { return t->impl_->interrupted; });
}

bool IndexOwner::marked() const
{
    return file_->markFound();
}

bool IndexOwner::begin(bool journaled, Error& err)
{
    IndexImpl& m = lead();
    if (m.readOnly)
        return true;
    std::vector<IndexImpl*> joining;
    for (Index* t : tags_)
        if (!t->impl_->takesPart)
            joining.push_back(t->impl_.get());
    if (joining.empty())
        return true;
    // A tag whose keys were not brought in line after an unfinished change takes none.
    for (IndexImpl* j : joining)
        if (!j->readable(err))
            return false;
    // A file used on its own takes its update lock itself; a table that holds the file alone
    // says so (a change without a journal). Given back at once when the change cannot begin.
    detail::HeldUpdateLock own(*file_);
    bool locked = true;
    const bool ok = m.guard(err, true, [&] {
        if (file_->state() == detail::SharedIndexFile::State::Reading) {
            if (!journaled)
                own.holdAlone();
            else
                locked = own.take(LockKind::Write, updateLockWaitMs());
        }
        if (!locked)
            return;
        if (journaled)
            file_->begin();
        else
            file_->beginDirect();
    });
    if (!locked)
        return m.lockFailed(err);
    if (!ok)
        return false;
    joining.front()->locksItself = own.held();
    own.keep();
    for (IndexImpl* j : joining)
        j->takesPart = true;
    return true;
}

bool IndexOwner::commit(const std::vector<Index::ChangedRecord>& records, Error& err,
                        bool syncJournal)
{
    if (!changing() || !file_->journaling())
        return true;
    std::vector<detail::JournalRecord> named;
    named.reserve(records.size());
    for (const Index::ChangedRecord& r : records)
        named.push_back({r.recno, r.existed, r.former});
    // Every tag's changed nodes into the kept writes, then the journal and the stamp, once.
    for (Index* t : tags_) {
        IndexImpl& m = *t->impl_;
        if (m.takesPart && !m.guard(err, true, [&] { m.tree->flush(); }))
            return false;
    }
    return lead().guard(err, true, [&] { file_->commit(named, syncJournal); });
}

bool IndexOwner::writePages(Error& err)
{
    if (lead().readOnly)
        return true;
    // A journaled change reaches the file only after its journal and stamp (commit).
    for (Index* t : tags_) {
        IndexImpl& m = *t->impl_;
        if (!m.guard(err, true, [&] { m.tree->flush(); }))
            return false;
    }
    // A change that kept nothing still brings what was written under the mark before it (the
    // pages a recovery put back) to the disk here, before anything may clear the mark.
    using S = detail::SharedIndexFile::State;
    const S s = file_->state();
    const bool owed = s == S::Changing && file_->owesSync() && !file_->keepsWrites();
    if (!changing() || (s != S::Journaled && s != S::PagesWritten && !owed))
        return true;
    return lead().guard(err, true, [&] { file_->writePages(); });
}

bool IndexOwner::clearMark(Error& err)
{
    if (!changing() || !file_->inChange())
        return true;
    return lead().guard(err, true, [&] { file_->clearMark(); });
}

bool IndexOwner::syncWrites(Error& err)
{
    // Only a change's writes are owed: the clearing of its mark may be lost (the file is then
    // rebuilt at the next open, never trusted wrongly).
    if (lead().readOnly || !changing() || !file_->unsynced())
        return true;
    return lead().guard(err, true, [&] { file_->syncWrites(); });
}

void IndexOwner::end()
{
    if (!changing())
        return;
    for (Index* t : tags_)
        t->impl_->takesPart = false;
    // The mark is off the file only when clearMark wrote it: otherwise it stays, and the next
    // writer puts the file right from the journal (or it is rebuilt).
    Error ignored;
    if (file_->inChange())
        lead().guard(ignored, true, [&] { file_->end(); });
    for (Index* t : tags_)
        t->impl_->giveBackOwnLock();
}

bool IndexOwner::rollback(Error& err)
{
    std::vector<IndexImpl*> part;
    for (Index* t : tags_)
        if (t->impl_->takesPart)
            part.push_back(t->impl_.get());
    if (part.empty())
        return true;
    for (IndexImpl* p : part)
        p->takesPart = false;
    // The tags forget what they cached of the change.
    const auto forget = [&] {
        for (IndexImpl* p : part)
            p->tree->forgetAll();
    };
    const bool ok = part.front()->guard(err, true, [&] {
        if (file_->inChange())
            file_->rollback(forget);
        else
            forget(); // taken back already through another tag of the file
    });
    for (IndexImpl* p : part)
        p->giveBackOwnLock();
    // Without a journal the mark stays on the file; a journaled file that could not be put back
    // keeps its mark and journal for the next writer, and is not used until it has put it right.
    const bool marked = file_->markFound();
    for (IndexImpl* p : part)
        p->interrupted = marked || !ok;
    return ok && !marked;
}

void IndexOwner::abandon()
{
    for (Index* t : tags_) {
        IndexImpl& m = *t->impl_;
        Error ignored;
        if (m.takesPart)
            m.guard(ignored, true, [&] {
                file_->abandon();
                m.tree->forgetAll();
            });
        m.takesPart = false;
        m.giveBackOwnLock();
        m.interrupted = file_->markFound();
    }
}

bool IndexOwner::recover(std::vector<Index::ChangedRecord>& out, Error& err)
{
    out.clear();
    const auto firstInterrupted =
        std::find_if(tags_.begin(), tags_.end(), [](Index* t) { return t->impl_->interrupted; });
    if (firstInterrupted == tags_.end())
        return true;
    IndexImpl& m = *(*firstInterrupted)->impl_;
    if (m.readOnly || changing())
        return m.readable(err);
    detail::JournalContent j;
    std::string why;
    bool found = false;
    // A file used on its own (or by a table that holds it alone) takes the update lock for the
    // recovery and gives it back after it; the change that follows takes it anew.
    detail::HeldUpdateLock own(*file_);
    if (file_->state() == detail::SharedIndexFile::State::Reading &&
        !own.take(LockKind::Write, updateLockWaitMs()))
        return m.lockFailed(err);
    if (!m.guard(err, true, [&] {
            found = file_->recover(j, why);
            if (found)
                for (Index* t : tags_)
                    t->impl_->tree->forgetAll();
        }))
        return false;
    if (!found)
        return m.readable(err);
    // The pages of every tag are those of the file before the change now: what was read of the
    // unfinished change (a header whose root lies in a page its writer never wrote) is no damage
    // of the file, and the structure check before the next change walks the file as it is. The
    // caller brings every tag's keys in line in one change.
    for (Index* t : tags_) {
        IndexImpl& tm = *t->impl_;
        tm.interrupted = false;
        tm.damage.clear();
        tm.structureChecked = false;
    }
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
    // A link stays (but a second spelling of the file's own name): the file it names is not
    // this program's to replace.
    struct stat st {
    };
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && caseAlias(path).empty()) {
        errno = kLinkedFile;
        return false;
    }
    const bool journalGone = ::unlink(detail::journalPath(path).c_str()) == 0 || errno == ENOENT;
    return (::unlink(path.c_str()) == 0 || errno == ENOENT) && journalGone;
}

} // namespace xbase
