// The one owner of an index file and of every change made to it (see shared_index_file.h).
#include "platform/xbase/shared_index_file.h"

#include "platform/xbase/data_file.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/io_count.h"

#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xbase::detail
{

const char* SharedIndexFile::stateName(State s)
{
    switch (s) {
    case State::Closed:
        return "geschlossen";
    case State::Reading:
        return "lesend";
    case State::Locked:
        return "gesperrt";
    case State::Changing:
        return "Änderung im Speicher";
    case State::Journaled:
        return "Protokoll geschrieben";
    case State::PagesWritten:
        return "Seiten geschrieben";
    case State::Cleared:
        return "Markierung gelöscht";
    case State::Direct:
        return "Änderung ohne Protokoll";
    case State::Error:
        return "Fehler";
    }
    return "?";
}

void SharedIndexFile::require(bool allowed, const char* move) const
{
    if (!allowed)
        throw IllegalMove(std::string("Programmfehler: \"") + move + "\" ist im Zustand \"" +
                          stateName(state_) + "\" der Indexdatei \"" + io_.path() +
                          "\" nicht erlaubt");
}

template <class Step> void SharedIndexFile::writing(Step step)
{
    try {
        step();
    } catch (...) {
        state_ = State::Error;
        throw;
    }
}

bool SharedIndexFile::inChange() const
{
    switch (state_) {
    case State::Changing:
    case State::Journaled:
    case State::PagesWritten:
    case State::Cleared:
    case State::Direct:
    case State::Error:
        return true;
    default:
        return false;
    }
}

bool SharedIndexFile::journaling() const
{
    return state_ == State::Changing || state_ == State::Journaled ||
           state_ == State::PagesWritten || state_ == State::Cleared;
}

SharedIndexFile::~SharedIndexFile()
{
    releaseLock();
}

bool SharedIndexFile::open(const std::string& path, bool create, bool readOnly, int readLockWaitMs)
{
    // The file read and the one locked are the file the name names once the lock is held, not
    // one a run renamed a new file over since it was found (data_file.h stillNamed).
    for (int attempt = 1;; ++attempt) {
        releaseLock();
        identity_.reset();
        const bool ok = io_.open(path, create, readOnly);
        if (ok)
            lockFd_ = openDataFile(path, readOnly ? O_RDONLY : O_RDWR);
        state_ = ok ? State::Reading : State::Closed;
        if (ok && readLockWaitMs >= 0 && !lock(LockKind::Read, readLockWaitMs)) {
            close();
            throw LockRefused("die Sperre zum Lesen ist nicht zu bekommen");
        }
        if (!ok || create ||
            (!failAt("open.index", path) && stillNamed(io_.fd_, path) &&
             (lockFd_ < 0 || stillNamed(lockFd_, path))))
            return ok;
        close();
        if (attempt == kNamedOpenAttempts)
            throw LockRefused("die Datei wird gerade von einem anderen Programm ersetzt");
    }
}

std::pair<uint64_t, uint64_t> SharedIndexFile::identity() const
{
    if (!identity_) {
        struct stat st {
        };
        if (lockFd_ >= 0 && io::fstat(lockFd_, &st) == 0)
            identity_ = std::pair{uint64_t(st.st_dev), uint64_t(st.st_ino)};
        else
            identity_ = std::pair<uint64_t, uint64_t>{0, 0};
    }
    return *identity_;
}

void SharedIndexFile::close()
{
    // The lock first: closing the file empties its own journal under a lock of its own.
    releaseLock();
    io_.close();
    state_ = State::Closed;
}

void SharedIndexFile::releaseLock() noexcept
{
    if (lockFd_ >= 0)
        ::close(lockFd_); // a lock held on it ends with it
    lockFd_ = -1;
    hold_ = Hold::None;
}

bool SharedIndexFile::lock(LockKind kind, int waitMs)
{
    require(state_ == State::Reading || state_ == State::Locked, "sperren");
    if (lockFd_ < 0 || !ofdLockTimed(lockFd_, update_, kind, waitMs))
        return false;
    hold_ = kind == LockKind::Write ? Hold::Write : Hold::Read;
    state_ = State::Locked;
    return true;
}

void SharedIndexFile::holdAlone()
{
    require(state_ == State::Reading, "allein halten");
    hold_ = Hold::Alone;
    state_ = State::Locked;
}

void SharedIndexFile::unlock()
{
    require(state_ == State::Locked || state_ == State::Reading || state_ == State::Error,
            "entsperren");
    if (state_ == State::Error)
        io_.dropHeld();
    if (hold_ == Hold::Read || hold_ == Hold::Write)
        ofdUnlock(lockFd_, update_);
    hold_ = Hold::None;
    state_ = State::Reading;
}

HeldUpdateLock::~HeldUpdateLock()
{
    if (!held_)
        return;
    try {
        file_->abandon();
        file_->unlock();
    } catch (const std::exception&) {
        // The file was closed meanwhile: the lock ended with it.
    }
}

bool HeldUpdateLock::take(LockKind kind, int waitMs)
{
    if (!file_->lock(kind, waitMs))
        return false;
    held_ = true;
    return true;
}

void HeldUpdateLock::holdAlone()
{
    file_->holdAlone();
    held_ = true;
}

void SharedIndexFile::begin()
{
    if (state_ == State::Changing)
        return; // another tag of the file joins the change
    require(state_ == State::Locked && hold_ != Hold::Read, "Änderung beginnen");
    io_.holdWrites();
    state_ = State::Changing;
}

void SharedIndexFile::beginDirect()
{
    if (state_ == State::Direct)
        return;
    require(state_ == State::Locked && hold_ != Hold::Read && stamp_,
            "Änderung ohne Protokoll beginnen");
    // A journal left beside the file must not be taken for this change's. The mark reaches the
    // disk before any page of the change (and before any record the change is for), so that a
    // power cut never keeps a page or a record of the run beside an index file without its mark;
    // the pages reach the disk before the mark goes (the table that holds the file alone syncs
    // them first, Table::syncHeldAlone).
    io_.clearJournal();
    stamp_->writeMark(true);
    // A mark whose sync fails stays: the change does not begin, and the file is rebuilt before
    // anyone trusts it. Taking the mark back would be wrong where the run that holds the file
    // already changed its table (a zap empties the table before it rebuilds the index files).
    io_.syncWrites();
    state_ = State::Direct;
}

bool SharedIndexFile::commit(const std::vector<JournalRecord>& records, bool syncJournal)
{
    require((state_ == State::Changing || state_ == State::Journaled) && stamp_,
            "Änderung festschreiben");
    if (!io_.holdsChanges())
        return false;
    writing([&] {
        // The mark and a new change id are kept over the header writes, so that they carry
        // them; the journal names them with the file's change counter, and all of them reach the
        // file in one write over the header as it was: the new header (its root, its free list)
        // follows the pages it points at (writePages). The mark reaches the disk before any
        // page does, so that a power cut never keeps a page of the change without it.
        stamp_->writeChangeId(newChangeId(stamp_->changeId()));
        stamp_->writeMark(true);
        const JournalShape shape = stamp_->journalShape();
        io_.writeJournal(records, shape.stamp, shape.pageSize, syncJournal);
        io_.writeStamp(shape.stamp);
        io_.syncWrites();
    });
    state_ = State::Journaled;
    return true;
}

bool SharedIndexFile::owesSync() const
{
    return state_ != State::Direct && markFound() && io_.unsynced();
}

void SharedIndexFile::writePages()
{
    if (state_ == State::PagesWritten && !owesSync())
        return; // another tag of the file wrote them
    require(state_ == State::Journaled || state_ == State::PagesWritten ||
                (state_ == State::Changing && !io_.holdsChanges()),
            "Seiten schreiben");
    writing([&] {
        // The header goes last, after every page it points at, and all of them reach the disk
        // before the mark may go (clearMark): a cleared mark on the disk never stands beside a
        // page the disk lost. A writer cut off before leaves the mark set beside its journal.
        // A change that kept nothing syncs only what was written under the mark before it (the
        // pages a recovery put back).
        const bool journaled = state_ == State::Journaled;
        io_.writeHeld();
        if (journaled || owesSync())
            io_.syncWrites();
    });
    state_ = State::PagesWritten;
}

void SharedIndexFile::clearMark()
{
    if (state_ == State::Cleared)
        return;
    // Refused while a write made under the mark is not on the disk: the mark would go before
    // what it guards.
    require((state_ == State::PagesWritten || state_ == State::Direct ||
             (state_ == State::Changing && !io_.holdsChanges())) &&
                !owesSync(),
            "Markierung löschen");
    if (state_ == State::Changing)
        io_.writeHeld(); // nothing kept: the mark is written at once
    // A failed write leaves the mark as the file carries it, and the state for a retry.
    stamp_->writeMark(false);
    if (state_ != State::Direct)
        state_ = State::Cleared;
}

void SharedIndexFile::end()
{
    require(state_ == State::Cleared || state_ == State::Direct ||
                (state_ == State::Changing && !io_.holdsChanges()),
            "Änderung beenden");
    // Its journal stays beside the file (the mark is off, so nobody follows it) and is emptied
    // when the file is closed.
    io_.endJournal();
    state_ = State::Locked;
}

void SharedIndexFile::finish()
{
    writePages();
    clearMark();
    end();
}

void SharedIndexFile::rollback(const std::function<void()>& reread)
{
    require(inChange(), "Änderung zurücknehmen");
    const bool journaled = state_ != State::Direct;
    std::exception_ptr failed;
    try {
        // The former bytes reach the disk before the mark may go, as a change's pages do (and
        // so do the pages a recovery put back before the change).
        const bool wrote = io_.undo();
        if (journaled && (wrote || owesSync()))
            io_.syncWrites();
    } catch (...) {
        failed = std::current_exception();
    }
    // The layout forgets what it cached of the change, also when the undo failed (a header that
    // cannot be read is met again by the next access).
    try {
        reread();
    } catch (const std::exception&) {
    }
    // Without a journal the mark stays on the file.
    if (!failed && journaled) {
        try {
            stamp_->writeMark(false);
        } catch (...) {
            failed = std::current_exception();
        }
    }
    if (failed) {
        // The mark stays on the file (the undo writes the stamp with the former bytes) beside
        // the journal, for the next writer: this owner cannot vouch for the file.
        state_ = State::Error;
        std::rethrow_exception(failed);
    }
    if (journaled)
        io_.endJournal();
    state_ = State::Locked;
}

void SharedIndexFile::abandon()
{
    if (!inChange())
        return;
    io_.dropHeld();
    state_ = State::Locked;
}

bool SharedIndexFile::recover(JournalContent& out, std::string& why)
{
    require(state_ == State::Locked && stamp_, "Änderung wiederherstellen");
    io_.dropHeld();
    if (!io_.journalToFollow(stamp_->journalShape(), out, why))
        return false;
    io_.restore(out);
    return true;
}

bool SharedIndexFile::interruptedOnDisk(const std::string& path, const JournalShape& shape,
                                        LockRange update)
{
    const int fd = openDataFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    bool marked = false;
    // A writer holds the update lock for as long as its mark is set: when the lock can be had,
    // nobody is changing the file.
    const auto closeFd = HeldLock([fd] { ::close(fd); });
    if (ofdLockTimed(fd, update, LockKind::Read, updateLockWaitMs())) {
        const auto readLock = heldRange(fd, update);
        unsigned char b = 0;
        marked = io::pread(fd, &b, 1, off_t(kChangeMarkOffset)) == 1 && b != 0;
        struct stat st {
        };
        JournalContent j;
        std::string why;
        if (marked && io::fstat(fd, &st) == 0 &&
            journalToFollow(fd, path, uint64_t(st.st_size), shape, j, why))
            marked = false; // the next writer or reader puts it right from the journal
    }
    return marked;
}

} // namespace xbase::detail
