// Positioned reads and writes of an index file, its kept writes and its journal (raw_file.h).
#include "platform/xbase/raw_file.h"
#include "platform/xbase/data_file.h"

#include "platform/xbase/bytes.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/io_count.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace xbase::detail
{

RawFile::~RawFile()
{
    close();
}

bool RawFile::open(const std::string& path, bool create, bool readOnly)
{
    close();
    int flags = readOnly ? O_RDONLY : O_RDWR;
    if (create)
        flags |= O_TRUNC;
    fd_ = create ? createDataFile(path, flags | O_CLOEXEC, path) : openDataFile(path, flags);
    readOnly_ = readOnly;
    path_ = path;
    return fd_ >= 0;
}

void RawFile::close()
{
    if (fd_ >= 0) {
        emptyOwnJournal();
        ::close(fd_);
    }
    fd_ = -1;
    unsynced_ = false;
    journal_.close();
    held_.clear();
    seen_.clear();
    holding_ = false;
    committed_.reset();
    sizeKnown_ = false;
}

uint64_t RawFile::size() const
{
    uint64_t bytes = 0;
    if (fd_ < 0 || !io::fileSize(fd_, bytes))
        return 0;
    size_ = bytes;
    sizeKnown_ = true;
    uint64_t end = size_;
    if (!held_.empty())
        end = std::max<uint64_t>(end, held_.rbegin()->first + held_.rbegin()->second.size());
    return end;
}

void RawFile::readDisk(uint64_t off, char* buf, size_t n) const
{
    size_t done = 0;
    while (done < n) {
        const ssize_t r = io::pread(fd_, buf + done, n - done, off_t(off + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw IoFailure(std::strerror(errno));
        }
        if (r == 0)
            throw CorruptPage("Seite hinter dem Dateiende");
        done += size_t(r);
    }
    remember(off, buf, n);
}

void RawFile::read(uint64_t off, void* buf, size_t n) const
{
    char* out = static_cast<char*>(buf);
    if (held_.empty()) {
        readDisk(off, out, n);
        return;
    }
    // The kept writes show over the file's bytes; only the gaps between them are read.
    uint64_t at = off;
    const uint64_t end = off + n;
    auto it = held_.upper_bound(off);
    if (it != held_.begin())
        --it;
    for (; at < end; ++it) {
        const uint64_t from = it == held_.end() ? end : std::min(end, std::max(at, it->first));
        if (from > at)
            readDisk(at, out + (at - off), size_t(from - at));
        at = from;
        if (it == held_.end())
            break;
        const uint64_t keptEnd = it->first + it->second.size();
        if (keptEnd > at && at < end) {
            const uint64_t to = std::min(end, keptEnd);
            std::memcpy(out + (at - off), it->second.data() + (at - it->first), size_t(to - at));
            at = to;
        }
    }
}

void RawFile::remember(uint64_t off, const char* buf, size_t n) const
{
    if (remembering_ && n != 0)
        overwriteSeen(off, std::string_view(buf, n));
}

void RawFile::overwriteSeen(uint64_t off, std::string_view bytes) const
{
    // The new bytes replace whatever was remembered of their range.
    const uint64_t n = bytes.size();
    auto it = seen_.upper_bound(off);
    if (it != seen_.begin()) {
        auto before = std::prev(it);
        if (before->first + before->second.size() > off)
            it = before;
    }
    // A page read or written again lies inside the range remembered of it: its bytes are
    // copied over in place, without taking the range apart.
    if (it != seen_.end() && it->first <= off && off + n <= it->first + it->second.size()) {
        std::memcpy(it->second.data() + (off - it->first), bytes.data(), size_t(n));
        return;
    }
    while (it != seen_.end() && it->first < off + n) {
        const uint64_t from = it->first, to = from + it->second.size();
        const auto next = std::next(it);
        Ranges::node_type piece = seen_.extract(it);
        it = next;
        const std::string_view was(piece.mapped());
        if (from < off)
            addRange(seen_, from, was.substr(0, size_t(off - from)));
        if (to > off + n)
            addRange(seen_, off + n, was.substr(size_t(off + n - from)));
        keepNode(std::move(piece));
    }
    addRange(seen_, off, bytes);
}

RawFile::Ranges::node_type RawFile::takeNode(uint64_t off) const
{
    Ranges::node_type node;
    if (spareNodes_.empty()) {
        Ranges one;
        one.emplace(off, std::string());
        node = one.extract(one.begin());
    } else {
        node = std::move(spareNodes_.back());
        spareNodes_.pop_back();
        node.key() = off;
        node.mapped().clear();
    }
    return node;
}

void RawFile::keepNode(Ranges::node_type&& node) const
{
    if (spareNodes_.size() < kSpareNodes && node.mapped().capacity() <= kSpareBytes)
        spareNodes_.push_back(std::move(node));
}

void RawFile::addRange(Ranges& ranges, uint64_t off, std::string_view bytes) const
{
    Ranges::node_type node = takeNode(off);
    node.mapped().assign(bytes);
    ranges.insert(std::move(node));
}

RawFile::Ranges::iterator RawFile::dropRange(Ranges& ranges, Ranges::iterator it) const
{
    const auto next = std::next(it);
    keepNode(ranges.extract(it));
    return next;
}

void RawFile::dropRanges(Ranges& ranges, Ranges::iterator from, Ranges::iterator to) const
{
    while (from != to)
        from = dropRange(ranges, from);
}

void RawFile::forgetReads() const
{
    dropRanges(seen_, seen_.begin(), seen_.end());
}

std::map<uint64_t, std::string> RawFile::takeReads() const
{
    return std::exchange(seen_, {});
}

void RawFile::keepOlderReads(std::map<uint64_t, std::string>&& older) const
{
    // The reads since takeReads (a header or two) go over the older ones, which may be every
    // page read since the file last changed: the cost follows the few, not the many.
    std::swap(seen_, older);
    for (const auto& [off, bytes] : older)
        overwriteSeen(off, bytes);
    dropRanges(older, older.begin(), older.end());
}

void RawFile::formerBytes(uint64_t off, size_t n, std::string& out) const
{
    out.resize(n);
    uint64_t at = off;
    const uint64_t end = off + n;
    while (at < end) {
        auto it = seen_.upper_bound(at);
        if (it != seen_.begin() && std::prev(it)->first + std::prev(it)->second.size() > at) {
            const auto& [from, bytes] = *std::prev(it);
            const uint64_t to = std::min<uint64_t>(end, from + bytes.size());
            std::memcpy(out.data() + (at - off), bytes.data() + (at - from), size_t(to - at));
            at = to;
            continue;
        }
        const uint64_t to = it == seen_.end() ? end : std::min<uint64_t>(end, it->first);
        readDisk(at, out.data() + (at - off), size_t(to - at));
        at = to;
    }
}

void RawFile::writeDisk(uint64_t off, const char* buf, size_t n)
{
    if (failAt("index.write"))
        throw IoFailure(std::strerror(ENOSPC));
    unsynced_ = true;
    if (!pwriteAll(fd_, buf, n, off_t(off)))
        throw IoFailure(std::strerror(errno));
    remember(off, buf, n);
    if (sizeKnown_)
        size_ = std::max<uint64_t>(size_, off + n);
}

void RawFile::write(uint64_t off, const void* buf, size_t n)
{
    if (readOnly_)
        throw IoFailure("Datei ist nur zum Lesen geöffnet");
    const char* in = static_cast<const char*>(buf);
    if (!holding_) {
        writeDisk(off, in, n);
        return;
    }
    // Kept: merged with the kept ranges it overlaps or touches.
    auto it = held_.upper_bound(off);
    if (it != held_.begin() && std::prev(it)->first + std::prev(it)->second.size() >= off)
        --it;
    // A page written again inside the range kept of it: copied over in place.
    if (it != held_.end() && it->first <= off && off + n <= it->first + it->second.size()) {
        std::memcpy(it->second.data() + (off - it->first), in, n);
        return;
    }
    uint64_t from = off, to = off + n;
    auto last = it;
    for (; last != held_.end() && last->first <= to; ++last) {
        from = std::min(from, last->first);
        to = std::max<uint64_t>(to, last->first + last->second.size());
    }
    // The merged range grows out of the kept range it begins with, when one begins it (its key
    // stays); the bytes between the kept ranges are all the new write's.
    const bool grows = it != last && it->first == from;
    Ranges::node_type node = grows ? Ranges::node_type() : takeNode(from);
    std::string& merged = grows ? it->second : node.mapped();
    merged.resize(size_t(to - from));
    for (auto p = grows ? std::next(it) : it; p != last; ++p)
        std::memcpy(merged.data() + (p->first - from), p->second.data(), p->second.size());
    std::memcpy(merged.data() + (off - from), in, n);
    dropRanges(held_, grows ? std::next(it) : it, last);
    if (!grows)
        held_.insert(std::move(node));
}

void RawFile::truncate(uint64_t n)
{
    unsynced_ = true;
    if (io::ftruncate(fd_, off_t(n)) != 0)
        throw IoFailure(std::strerror(errno));
    size_ = n;
    sizeKnown_ = true;
    forgetReads();
}

void RawFile::syncWrites()
{
    if (!syncData(fd_, "index.sync", path_))
        throw IoFailure(std::string("die Änderung kann nicht auf die Platte gebracht werden: ") +
                        std::strerror(errno));
    unsynced_ = false;
}

void RawFile::holdWrites()
{
    if (holding_)
        return;
    if (!sizeKnown_)
        size();
    sizeAtHold_ = size_;
    holding_ = true;
    remembering_ = true;
    wroteHeld_ = false;
    forgetCommitted();
}

void RawFile::writeJournal(const std::vector<JournalRecord>& records,
                           const std::vector<std::pair<uint64_t, size_t>>& stamp, uint32_t pageSize,
                           bool sync)
{
    // Built in the storage of an earlier change's journal (every field set anew).
    JournalContent j = std::move(spare_);
    j.sizeBefore = sizeAtHold_;
    j.records.assign(records.begin(), records.end());
    j.stamp.resize(stamp.size());
    for (size_t k = 0; k < stamp.size(); ++k) {
        JournalRange& s = j.stamp[k];
        s.off = stamp[k].first;
        s.bytes.resize(stamp[k].second);
        read(s.off, s.bytes.data(), s.bytes.size());
        s.afterSums.clear();
    }
    j.sizeAfter = sizeAtHold_;
    j.pageSize = pageSize;
    size_t ranges = 0;
    for (const auto& [off, bytes] : held_) {
        j.sizeAfter = std::max<uint64_t>(j.sizeAfter, off + bytes.size());
        if (off >= sizeAtHold_)
            continue;
        const size_t n = size_t(std::min<uint64_t>(bytes.size(), sizeAtHold_ - off));
        if (ranges == j.ranges.size())
            j.ranges.emplace_back();
        JournalRange& r = j.ranges[ranges++];
        r.off = off;
        formerBytes(off, n, r.bytes);
        pageSums(off, std::string_view(bytes.data(), n), j.stamp, pageSize, r.afterSums);
    }
    j.ranges.resize(ranges);
    std::string why;
    journalOwn_ = true;
    if (failAt("index.journal"))
        throw IoFailure("das Änderungsprotokoll kann nicht geschrieben werden: " +
                        std::string(std::strerror(ENOSPC)));
    if (!journal_.write(path_, j, why, sync))
        throw IoFailure(why, journal_.deniedFile());
    committed_ = std::move(j);
}

void RawFile::writeStamp(const std::vector<std::pair<uint64_t, size_t>>& stamp)
{
    if (stamp.empty())
        return;
    const uint64_t from = stamp.front().first;
    const uint64_t to = stamp.back().first + stamp.back().second;
    std::string& bytes = joined_;
    formerBytes(from, size_t(to - from), bytes);
    for (const auto& [off, n] : stamp)
        read(off, bytes.data() + (off - from), n);
    writeDisk(from, bytes.data(), bytes.size());
}

void RawFile::writeHeld()
{
    holding_ = false;
    wroteHeld_ = wroteHeld_ || !held_.empty();
    // The pages the file grows by go first, then the others from the back of the file to its
    // header: a page or header that points at a page reaches the file after it, so that a
    // writer cut off in between leaves no pointer past the end for another program to follow.
    // What is not written yet stays kept, so that read() shows it until undo() forgets it.
    const auto growth = held_.lower_bound(sizeAtHold_);
    for (auto it = growth; it != held_.end();) {
        writeDisk(it->first, it->second.data(), it->second.size());
        it = dropRange(held_, it);
    }
    while (!held_.empty()) {
        const auto last = std::prev(held_.end());
        const uint64_t end = last->first + last->second.size();
        // Kept ranges before it in the same block of the file (a tag header and the first
        // header of a compound file) go with it in one write, the bytes between them as read
        // under this lock: a kill cannot cut a write inside one block, so the write order
        // above holds for them as for one range.
        auto first = last;
        while (first != held_.begin()) {
            const auto before = std::prev(first);
            const uint64_t gapFrom = before->first + before->second.size();
            if (before->first / kWriteBlock != (end - 1) / kWriteBlock ||
                !knownBytes(gapFrom, size_t(first->first - gapFrom)))
                break;
            first = before;
        }
        if (first == last) {
            writeDisk(last->first, last->second.data(), last->second.size());
        } else {
            std::string& bytes = joined_;
            bytes.clear();
            for (auto it = first;; ++it) {
                bytes += it->second;
                if (it == last)
                    break;
                const uint64_t gapFrom = it->first + it->second.size();
                bytes += *knownBytes(gapFrom, size_t(std::next(it)->first - gapFrom));
            }
            writeDisk(first->first, bytes.data(), bytes.size());
        }
        dropRanges(held_, first, held_.end());
    }
}

std::optional<std::string_view> RawFile::knownBytes(uint64_t off, size_t n) const
{
    auto it = seen_.upper_bound(off);
    if (it == seen_.begin())
        return std::nullopt;
    --it;
    if (it->first > off || it->first + it->second.size() < off + n)
        return std::nullopt;
    return std::string_view(it->second).substr(size_t(off - it->first), n);
}

bool RawFile::undo()
{
    held_.clear();
    holding_ = false;
    std::optional<JournalContent> j = std::move(committed_);
    committed_.reset();
    // Before writeHeld nothing but the stamp reached the file.
    const bool wrote = j && wroteHeld_;
    wroteHeld_ = false;
    if (wrote)
        restore(*j);
    if (j)
        spare_ = std::move(*j);
    return wrote;
}

void RawFile::forgetCommitted()
{
    if (committed_)
        spare_ = std::move(*committed_);
    committed_.reset();
}

void RawFile::restore(const JournalContent& j)
{
    journalOwn_ = true; // emptied when the file is closed
    for (const JournalRange& r : j.ranges) {
        std::string bytes = r.bytes;
        layStamp(r.off, bytes, j.stamp);
        writeDisk(r.off, bytes.data(), bytes.size());
    }
    if (!sizeKnown_ || size_ > j.sizeBefore)
        truncate(j.sizeBefore);
}

bool RawFile::journalToFollow(const JournalShape& shape, JournalContent& out,
                              std::string& why) const
{
    return detail::journalToFollow(fd_, path_, size(), shape, out, why);
}

void RawFile::dropHeld()
{
    held_.clear();
    holding_ = false;
    forgetCommitted();
    wroteHeld_ = false;
}

void RawFile::endJournal()
{
    // The mark is off: the journal is followed no more and stays until the next change writes
    // over it, or until the file is closed (emptyOwnJournal), so that a change costs no emptying.
    dropHeld();
}

void RawFile::emptyOwnJournal()
{
    if (!journalOwn_ || readOnly_)
        return;
    // Only while nobody changes the file: a writer that holds the update lock may have written
    // its journal over ours and set its mark. While another holds the lock the journal stays:
    // only a set mark makes anyone follow it. A file that carries the mark keeps its journal too:
    // it is the one of a change left unfinished (a recovery or a change that could not be put
    // back), which the next writer puts right from it.
    if (!ofdLock(fd_, updateLock_, LockKind::Write, false))
        return;
    const auto held = heldRange(fd_, updateLock_);
    unsigned char mark = 1;
    std::string why;
    if (io::pread(fd_, &mark, 1, off_t(kChangeMarkOffset)) == 1 && mark == 0 &&
        !failAt("index.journal.clear") && journal_.clear(path_, why))
        journalOwn_ = journalForeign_ = false;
}

void RawFile::clearJournal()
{
    if (!journalOwn_ && !journalForeign_)
        return;
    std::string why;
    if (!journal_.clear(path_, why))
        throw IoFailure(why, journal_.deniedFile());
    journalOwn_ = journalForeign_ = false;
}

void RawFile::noteOtherWriters()
{
    journalForeign_ = true;
}

} // namespace xbase::detail
