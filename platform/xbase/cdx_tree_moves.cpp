// FoxPro compound compact index (.CDX): the tree's moves - the cursor, insert and delete with
// splits, merges and page release, the checks, and writing the changed pages back.
#include "platform/xbase/bytes.h"
#include "platform/xbase/cdx_layout.h"
#include "platform/xbase/cdx_tree.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace xbase::detail
{

using namespace cdx;

// ---------------------------------------------------------------------------------------------
// Tree

CdxTree::CdxTree(std::shared_ptr<CdxFile> file, CdxTagHeader header, bool binaryKeys)
    : PagedTree(kPage), f_(std::move(file)), h_(std::move(header)), binary_(binaryKeys),
      seenCounter_(f_->counter)
{
}

void CdxTree::readPage(uint32_t off, Page& into)
{
    unsigned char b[kPage];
    f_->file.read(off, b, kPage);
    decodePage(b, off, h_.keyLen, binary_, into);
}

Page& CdxTree::newPage(bool leaf)
{
    uint32_t off = f_->alloc();
    if (cache_.count(off)) {
        // The free list handed out a page this tree holds: the list is broken. It keeps that
        // page as its head, so that the structure check finds it.
        f_->freeList = off;
        f_->freeBroken = true;
        off = f_->allocAtEnd();
    }
    Page& p = addPage(off);
    p.leaf = leaf;
    return p;
}

void CdxTree::dropPage(uint32_t off)
{
    cache_.erase(off);
    f_->release(off);
}

// Moves to the nearest leaf entry at or after (step +1) or at or before (step -1) the cursor;
// inner pages on top of the path are entered at their first (forward) or last (backward) child.
bool CdxTree::advance(int step)
{
    // Empty pages are stepped over; a damaged file that shares pages between parents could
    // make that endless, so the steps are bounded by the size of the file.
    const uint64_t limit = pageBudget() * 4 + 64;
    for (uint64_t steps = 0;; ++steps) {
        if (steps > limit)
            throw CorruptPage("Schleife beim Durchlaufen der Seiten");
        if (path_.empty())
            return false;
        const Pos top = path_.back();
        Page& p = page(top.off);
        if (top.idx >= 0 && size_t(top.idx) < p.e.size()) {
            if (p.leaf) {
                cur_ = p.e[size_t(top.idx)];
                return true;
            }
            const uint32_t c = p.e[size_t(top.idx)].child;
            push(c, step > 0 ? 0 : int(page(c).e.size()) - 1);
            continue;
        }
        path_.pop_back();
        if (!path_.empty())
            path_.back().idx += step;
    }
}

bool CdxTree::first()
{
    path_.clear();
    push(h_.root, 0);
    const bool ok = advance(+1);
    placed();
    return ok;
}

bool CdxTree::last()
{
    path_.clear();
    Page& r = page(h_.root);
    push(h_.root, int(r.e.size()) - 1);
    const bool ok = advance(-1);
    placed();
    return ok;
}

bool CdxTree::next()
{
    if (path_.empty())
        return false;
    return step(+1, [&] {
        path_.back().idx += 1;
        return advance(+1);
    });
}

bool CdxTree::prev()
{
    if (path_.empty())
        return false;
    return step(-1, [&] {
        path_.back().idx -= 1;
        return advance(-1);
    });
}

// A search goes down to the child whose greatest key is the first not before the one sought;
// past the last key of an inner page it stops there (advance moves on).
bool CdxTree::enterChild(const Page& p, size_t i, uint32_t& off)
{
    if (p.leaf || i == p.e.size())
        return false;
    off = p.e[i].child;
    return true;
}

bool CdxTree::seekGE(std::string_view prefix)
{
    descend(
        h_.root, [&](const Page& p) { return lowerBoundKey(p, prefix); }, enterChild);
    const bool ok = advance(+1);
    placed();
    return ok;
}

bool CdxTree::seekPair(std::string_view key, uint32_t recno)
{
    descend(
        h_.root, [&](const Page& p) { return lowerBoundPair(p, key, recno); }, enterChild);
    const bool ok = advance(+1);
    placed();
    return ok;
}

void CdxTree::split(size_t level)
{
    Page& node = page(path_[level].off);
    const size_t n = node.e.size();
    if (n < 2)
        throw CorruptPage("Seite " + std::to_string(node.off) + " kann nicht geteilt werden");
    size_t k = n / 2;
    Page& r = newPage(node.leaf);
    Page& l = page(path_[level].off);
    if (l.e.size() != n || &l == &r)
        throw CorruptPage("Seite " + std::to_string(l.off) + " wurde beim Teilen überschrieben");
    r.e.assign(l.e.begin() + long(k), l.e.end());
    l.e.resize(k);
    l.sizeValid = r.sizeValid = false;
    while (l.leaf && !fits(r) && k + 1 < n) { // uneven compression: move the cut right
        l.e.push_back(r.e.front());
        r.e.erase(r.e.begin());
        ++k;
    }
    while (l.leaf && !fits(l) && l.e.size() > 1) {
        r.e.insert(r.e.begin(), l.e.back());
        l.e.pop_back();
    }
    r.left = l.off;
    r.right = l.right;
    if (l.right != kCdxNone && l.right != 0) {
        try {
            Page& rr = page(l.right);
            rr.left = r.off;
            touch(rr);
        } catch (const CorruptPage&) {
            r.right = kCdxNone; // a broken link is not followed; navigation does not need it
        }
    }
    l.right = r.off;
    touch(l);
    touch(r);
    const uint32_t rOff = r.off;
    if (level == 0) {
        Page& root = newPage(false);
        Page& l2 = page(path_[0].off);
        Page& r2 = page(rOff);
        root.e.push_back(Entry{l2.e.back().key, l2.e.back().recno, l2.off});
        root.e.push_back(Entry{r2.e.back().key, r2.e.back().recno, r2.off});
        h_.root = root.off;
        headerDirty_ = true;
        return;
    }
    Page& parent = page(path_[level - 1].off);
    const size_t ci = size_t(path_[level - 1].idx);
    Page& l2 = page(path_[level].off);
    Page& r2 = page(rOff);
    parent.e[ci].key = l2.e.back().key;
    parent.e[ci].recno = l2.e.back().recno;
    parent.e.insert(parent.e.begin() + long(ci) + 1,
                    Entry{r2.e.back().key, r2.e.back().recno, rOff});
    touch(parent);
}

void CdxTree::insert(const std::string& key, uint32_t recno)
{
    path_.clear();
    uint32_t off = h_.root;
    for (;;) {
        Page& p = page(off);
        size_t lo = lowerBoundPair(p, key, recno);
        if (p.leaf) {
            push(off, int(lo));
            break;
        }
        if (p.e.empty())
            throw CorruptPage("leere Knotenseite " + std::to_string(off));
        if (lo == p.e.size())
            lo = p.e.size() - 1; // the new key becomes the greatest of the last child
        push(off, int(lo));
        off = p.e[lo].child;
    }
    checkPath();
    {
        Page& leaf = page(path_.back().off);
        if (!leaf.sizeValid)
            measure(leaf);
        const size_t i = size_t(path_.back().idx);
        const char trail = binary_ ? '\0' : ' ';
        const std::string* before = i > 0 ? &leaf.e[i - 1].key : nullptr;
        size_t stored = leaf.stored + storedLen(before, key, h_.keyLen, trail);
        if (i < leaf.e.size())
            stored = stored + storedLen(&key, leaf.e[i].key, h_.keyLen, trail) -
                     storedLen(before, leaf.e[i].key, h_.keyLen, trail);
        leaf.stored = stored;
        leaf.maxRec = std::max(leaf.maxRec, recno);
        leaf.e.insert(leaf.e.begin() + long(i), Entry{key, recno, 0});
        touch(leaf);
    }
    for (size_t level = path_.size() - 1;; --level) {
        Page& node = page(path_[level].off);
        if (!fits(node)) {
            split(level);
            if (level == 0)
                break;
            continue; // the parent got one entry more; check it next
        }
        if (level == 0)
            break;
        Page& parent = page(path_[level - 1].off);
        const size_t ci = size_t(path_[level - 1].idx);
        Entry& pe = parent.e[ci];
        if (pe.key == node.e.back().key && pe.recno == node.e.back().recno)
            break;
        pe.key = node.e.back().key;
        pe.recno = node.e.back().recno;
        touch(parent);
        if (ci + 1 != parent.e.size())
            break;
    }
    path_.clear();
}

bool CdxTree::remove(const std::string& key, uint32_t recno)
{
    if (seekPair(key, recno) && cur_.recno == recno && cur_.key == key) {
        deleteAtCursor();
        return true;
    }
    const uint64_t budget = pageBudget() * 512 + 16;
    uint64_t steps = 0;
    for (bool ok = seekGE(key); ok && compareKeys(cur_.key, key, false) == 0; ok = next()) {
        if (cur_.recno == recno) {
            deleteAtCursor();
            return true;
        }
        if (++steps > budget)
            throw CorruptPage("Schleife beim Durchlaufen gleicher Schlüssel");
    }
    path_.clear();
    return false;
}

bool CdxTree::underfull(const Page& p) const
{
    if (!p.leaf)
        return p.e.size() * size_t(h_.keyLen + 8) < 250;
    return leafSize(p) < kPage / 2;
}

// Merges the children at `i` and `i + 1` of the page at path level `level - 1` into the left one
// when their entries fit into one page; false when they do not.
bool CdxTree::mergeChildren(size_t level, size_t i)
{
    Page& parent = page(path_[level - 1].off);
    Page& a = page(parent.e[i].child);
    Page& b = page(parent.e[i + 1].child);
    if (a.leaf != b.leaf || a.off == b.off)
        return false;
    Page both;
    both.leaf = a.leaf;
    both.e = a.e;
    both.e.insert(both.e.end(), b.e.begin(), b.e.end());
    if (!fits(both))
        return false;
    a.e = std::move(both.e);
    a.sizeValid = false;
    a.right = b.right;
    touch(a);
    if (b.right != kCdxNone && b.right != 0) {
        try {
            Page& rr = page(b.right);
            rr.left = a.off;
            touch(rr);
        } catch (const CorruptPage&) {
            a.right = kCdxNone;
        }
    }
    Page& p2 = page(path_[level - 1].off);
    p2.e[i].key = a.e.back().key;
    p2.e[i].recno = a.e.back().recno;
    p2.e.erase(p2.e.begin() + long(i) + 1);
    touch(p2);
    dropPage(b.off);
    return true;
}

void CdxTree::deleteAtCursor()
{
    checkPath();
    {
        Page& leaf = page(path_.back().off);
        unmeasure(leaf, size_t(path_.back().idx));
        leaf.e.erase(leaf.e.begin() + path_.back().idx);
        touch(leaf);
    }
    for (size_t level = path_.size() - 1; level > 0; --level) {
        Page& node = page(path_[level].off);
        Page& parent = page(path_[level - 1].off);
        const size_t ci = size_t(path_[level - 1].idx);
        if (node.e.empty()) {
            // Unlink the empty page from its neighbours and give it back.
            const uint32_t l = node.left, r = node.right, off = node.off;
            try {
                if (l != kCdxNone && l != 0) {
                    Page& lp = page(l);
                    lp.right = r;
                    touch(lp);
                }
                if (r != kCdxNone && r != 0) {
                    Page& rp = page(r);
                    rp.left = l;
                    touch(rp);
                }
            } catch (const CorruptPage&) {
                // Broken neighbour links are left; navigation does not use them.
            }
            Page& p2 = page(path_[level - 1].off);
            p2.e.erase(p2.e.begin() + long(ci));
            touch(p2);
            dropPage(off);
            continue;
        }
        bool goOn = false;
        Entry& pe = parent.e[ci];
        if (pe.key != node.e.back().key || pe.recno != node.e.back().recno) {
            pe.key = node.e.back().key;
            pe.recno = node.e.back().recno;
            touch(parent);
            goOn = ci + 1 == parent.e.size();
        }
        // A page less than half full is merged with a neighbour under the same parent when
        // both fit into one page; the parent then loses an entry and is looked at next.
        if (underfull(node)) {
            if (ci > 0 && mergeChildren(level, ci - 1))
                goOn = true;
            else if (ci + 1 < page(path_[level - 1].off).e.size() && mergeChildren(level, ci))
                goOn = true;
        }
        if (!goOn)
            break;
    }
    // An inner root with one child hands the root over to it; an empty one becomes an empty leaf.
    for (int guard = 0; guard < kMaxTreeDepth; ++guard) {
        Page& root = page(h_.root);
        if (root.leaf)
            break;
        if (root.e.empty()) {
            root.leaf = true;
            root.sizeValid = false;
            touch(root);
            break;
        }
        if (root.e.size() != 1)
            break;
        const uint32_t child = root.e[0].child;
        const uint32_t old = root.off;
        Page& c = page(child);
        c.left = c.right = kCdxNone;
        touch(c);
        h_.root = child;
        headerDirty_ = true;
        dropPage(old);
    }
    path_.clear();
}

// The pages a change is about to alter, from the root down the cursor path, hold what the
// structure check demands of them: every page below the root has entries, and its last one is
// the entry its parent keeps for it.
void CdxTree::checkPath()
{
    for (size_t level = 1; level < path_.size(); ++level) {
        const Page& parent = page(path_[level - 1].off);
        const Page& c = page(path_[level].off);
        const size_t ci = size_t(path_[level - 1].idx);
        if (c.e.empty())
            throw CorruptPage("leere Seite " + std::to_string(c.off));
        if (ci >= parent.e.size() || c.e.back().key != parent.e[ci].key ||
            c.e.back().recno != parent.e[ci].recno)
            throw CorruptPage("Knotenschlüssel in Seite " + std::to_string(parent.off) +
                              " passt nicht zur Unterseite");
    }
}

void CdxTree::verify()
{
    verifyPages();
}

// Walks the whole tree and returns its pages.
std::unordered_map<uint32_t, bool> CdxTree::verifyPages()
{
    std::vector<std::vector<uint32_t>> levels;
    std::unordered_map<uint32_t, bool> seen;
    int leafDepth = -1;
    const uint64_t budget = pageBudget();
    std::function<void(uint32_t, int)> visit = [&](uint32_t off, int depth) {
        if (depth > kMaxTreeDepth || seen.size() > budget || !seen.emplace(off, true).second)
            throw CorruptPage("Seite " + std::to_string(off) + " wird mehrfach verwendet");
        if (levels.size() <= size_t(depth))
            levels.resize(size_t(depth) + 1);
        levels[size_t(depth)].push_back(off);
        const Page& p = page(off);
        if (p.leaf) {
            if (leafDepth >= 0 && leafDepth != depth)
                throw CorruptPage("Blattseiten auf verschiedenen Ebenen");
            leafDepth = depth;
            return;
        }
        for (const Entry& e : p.e) {
            const Page& c = page(e.child);
            if (c.e.empty())
                throw CorruptPage("leere Seite " + std::to_string(e.child));
            if (c.e.back().key != e.key || c.e.back().recno != e.recno)
                throw CorruptPage("Knotenschlüssel in Seite " + std::to_string(off) +
                                  " passt nicht zur Unterseite");
            visit(e.child, depth + 1);
        }
    };
    visit(h_.root, 0);
    for (const auto& level : levels)
        for (size_t i = 0; i < level.size(); ++i) {
            const Page& p = page(level[i]);
            const uint32_t l = i > 0 ? level[i - 1] : kCdxNone;
            const uint32_t r = i + 1 < level.size() ? level[i + 1] : kCdxNone;
            if (p.left != l || p.right != r)
                throw CorruptPage("Nachbarverweise der Seite " + std::to_string(level[i]) +
                                  " stimmen nicht");
        }
    return seen;
}

void CdxTree::flush()
{
    unsigned char b[kPage];
    const bool written = writeChangedPages([&](uint32_t off, const Page& p) {
        encodePage(p, b);
        f_->file.write(off, b, kPage);
    });
    const bool any = headerDirty_ || written;
    if (any) {
        h_.version += 1;
        writeHeader();
        f_->counter += 1;
        f_->freeDirty = true;
        seenCounter_ = f_->counter;
    }
    f_->writeFreeList();
}

void CdxTree::reloadHeader()
{
    h_ = reloadHeaders();
    seenCounter_ = f_->counter;
    headerDirty_ = false;
}

// The file's first header (free list, mark and size, CdxFile::reload) and this tag's header read
// anew. A tag header near the start of the file (as in a file of one tag, where it follows the
// tag directory) comes with the first header in one read.
CdxTagHeader CdxTree::reloadHeaders(bool ownSize)
{
    const uint32_t off = h_.headerOff;
    if (off < kPage || off > kNearHeader || off % kPage != 0) {
        f_->reload();
        return readTagHeader(*f_, off);
    }
    // With `ownSize`, the size this object's own writes left stands while the file's counter
    // shows that nobody else wrote the file since (dropCache); it is asked anew otherwise.
    std::optional<uint64_t> own = ownSize ? f_->file.ownSize() : std::nullopt;
    if (own && uint64_t(off) + 2 * kPage > *own)
        own.reset();
    uint64_t size = own ? *own : f_->file.size();
    f_->fileEnd = size - size % kPage;
    f_->freeDirty = false;
    f_->freeBroken = false;
    if (uint64_t(off) + 2 * kPage > f_->fileEnd)
        throw CorruptPage("Kopf eines Schlüssels außerhalb der Datei");
    unsigned char b[kNearHeader + 2 * kPage];
    f_->file.read(0, b, size_t(off) + 2 * kPage);
    f_->takeFirstHeader(b);
    if (own && f_->counter != seenCounter_) {
        size = f_->file.size();
        f_->fileEnd = size - size % kPage;
    }
    return parseTagHeader(b + off, off, f_->fileEnd, f_->changeMark);
}

// Pages with unwritten changes stay; the header and the file size are read anew, and the clean
// pages are kept only while they show that nobody wrote the tag since: every writer raises the
// file's counter (and this engine the tag's version too) with each written change.
void CdxTree::dropCache()
{
    if (hasUnwrittenPages() || headerDirty_ || f_->freeDirty) {
        f_->file.forgetSize();
        dropCleanPagesAndCursor();
        return;
    }
    path_.clear();
    const uint64_t endBefore = f_->fileEnd;
    const uint32_t freeBefore = f_->freeList;
    // The headers read now are the file's under the lock: their bytes stay known for the journal
    // of the next change also when the pages read before are forgotten.
    auto older = f_->file.takeReads();
    CdxTagHeader h = reloadHeaders(true);
    const bool unchanged = h.version == h_.version && h.root == h_.root &&
                           f_->fileEnd == endBefore && f_->freeList == freeBefore &&
                           f_->counter == seenCounter_;
    h_ = std::move(h);
    seenCounter_ = f_->counter;
    if (unchanged)
        f_->file.keepOlderReads(std::move(older));
    else
        dropCleanPagesAndCursor(true);
}

} // namespace xbase::detail
