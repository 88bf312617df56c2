// Page file access shared by the CDX and NTX trees.
#include "platform/xbase/index_tree.h"

#include "platform/xbase/bytes.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/io_count.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace xbase::detail
{

int compareKeys(std::string_view a, std::string_view b, bool descending)
{
    const size_t n = std::min(a.size(), b.size());
    int c = std::memcmp(a.data(), b.data(), n);
    // memcmp promises only the sign of its result, so it is brought to -1, 0 or 1 before the
    // negation. Only the shorter length was compared: "AB" against "ABC" gives 0, which is what
    // lets a seek by prefix match a longer key.
    c = c < 0 ? -1 : c > 0 ? 1 : 0;
    return descending ? -c : c;
}

int comparePair(const Entry& e, std::string_view key, uint32_t recno, bool descending)
{
    const int c = compareKeys(e.key, key, descending);
    if (c != 0)
        return c;
    // Record numbers ascend among equal keys even in a descending tree. They are compared, not
    // subtracted, because an unsigned difference would wrap.
    return e.recno < recno ? -1 : e.recno > recno ? 1 : 0;
}

void pushPathLevel(std::vector<PathPos>& path, uint32_t off, int idx)
{
    // Tested before the append: a path of 48 levels can exist, a 49th throws.
    if (path.size() >= size_t(kMaxTreeDepth))
        throw CorruptPage("Baum ist zu tief (Schleife?)");
    for (const PathPos& p : path)
        if (p.off == off)
            throw CorruptPage("Seite " + std::to_string(off) + " verweist auf sich selbst");
    path.push_back(PathPos{off, idx});
}

void PagedTree::dropCleanPages()
{
    for (auto it = cache_.begin(); it != cache_.end();) {
        // A changed page must stay, since the file does not hold its content yet and dirtyList_
        // knows it only by offset.
        if (it->second->dirty) {
            ++it;
            continue;
        }
        if (spare_.size() < kSparePages)
            spare_.push_back(std::move(it->second));
        it = cache_.erase(it);
    }
}

Page& PagedTree::loadPage(uint32_t off)
{
    // The sum is taken in 64 bits so that an offset near 4 GiB cannot wrap past the test. With
    // pages of 1024 bytes, 0 lies before the first page and 1536 is no multiple; both throw.
    if (off < pageSize_ || off % pageSize_ != 0 || uint64_t(off) + pageSize_ > fileEnd())
        throw CorruptPage("Seitenverweis " + std::to_string(off) + " außerhalb der Datei");
    std::unique_ptr<Page> p;
    if (spare_.empty()) {
        p = std::make_unique<Page>();
    } else {
        p = std::move(spare_.back());
        spare_.pop_back();
    }
    // Decoded before it enters the cache, so a read that throws leaves no half-filled page there.
    readPage(off, *p);
    Page& ref = *p;
    cache_.emplace(off, std::move(p));
    return ref;
}

Page& PagedTree::addPage(uint32_t off)
{
    auto p = std::make_unique<Page>();
    p->off = off;
    p->fresh = true;
    // touch() lists the page by its offset, so off must be set by now.
    touch(*p);
    Page& ref = *p;
    cache_[off] = std::move(p);
    return ref;
}

size_t PagedTree::lowerBoundKey(const Page& p, std::string_view prefix) const
{
    const bool descending = physicallyDescending();
    const auto it =
        std::lower_bound(p.e.begin(), p.e.end(), prefix, [&](const Entry& e, std::string_view k) {
            return compareKeys(e.key, k, descending) < 0;
        });
    return size_t(it - p.e.begin());
}

size_t PagedTree::lowerBoundPair(const Page& p, std::string_view key, uint32_t recno) const
{
    const bool descending = physicallyDescending();
    size_t lo = 0, hi = p.e.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        // Entries below lo sort before the pair, those from hi on do not; when the two meet, lo is
        // the answer, or e.size() if every entry sorts before it.
        if (comparePair(p.e[mid], key, recno, descending) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void PagedTree::verifyFreePages()
{
    const auto used = verifyPages();
    std::unordered_map<uint32_t, bool> listed;
    for (uint32_t off = freeListHead(); !endsFreeList(off);) {
        uint32_t next = 0;
        // An offset listed twice fails the emplace, which also ends a list that runs in a circle.
        if (used.count(off) || !listed.emplace(off, true).second || !looksFreePage(off, next))
            throw CorruptPage("die Liste der freien Seiten führt auf Seite " + std::to_string(off) +
                              ", die nicht frei ist");
        off = next;
    }
}

void PagedTree::forgetAll()
{
    cache_.clear();
    dirtyList_.clear();
    path_.clear();
    forgetWalk();
    owner().forgetReads();
    // Comes last, after the bytes read earlier are forgotten, so that the header is taken from the
    // file.
    reloadHeader();
}

bool PagedTree::dropCleanPagesAndCursor(bool keepReads)
{
    dropCleanPages();
    if (!keepReads)
        owner().forgetReads();
    path_.clear();
    forgetWalk();
    return cache_.empty();
}

void PagedTree::placed()
{
    if (path_ == walkPath_)
        return;
    // A change or a fresh read empties walkPath_, so an entry that moved for such a reason is not
    // taken for damage.
    if (!walkPath_.empty() && !path_.empty() && cur_.recno == walkEntry_.recno &&
        cur_.key == walkEntry_.key)
        throw CorruptPage("der Eintrag von Satz " + std::to_string(cur_.recno) +
                          " steht an zwei Stellen des Baums");
    // Direction 0 makes the next step() start a new run from this path.
    walkDir_ = 0;
    walkPath_ = path_;
    walkEntry_ = cur_;
}

void PagedTree::clearWalkPages()
{
    // A long walk leaves many buckets behind; clearing them before every short run (a shared
    // table seeks before each step) would cost more than the run.
    if (walkSeen_.bucket_count() > 256)
        std::unordered_set<uint32_t>().swap(walkSeen_);
    else
        walkSeen_.clear();
}

} // namespace xbase::detail
