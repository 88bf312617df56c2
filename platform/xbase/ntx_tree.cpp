// Clipper index layout (.NTX): header, page codec, the build of a new tree, the cursor and the
// walks (the moves that change the tree: ntx_tree_moves.cpp).
#include "platform/xbase/ntx_tree.h"
#include "platform/xbase/bytes.h"
#include "platform/xbase/data_file.h"

#include "platform/xbase/expr.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

namespace xbase::detail
{

namespace
{

constexpr uint32_t kPage = 1024;

// A field of an item (child, record number), least significant byte first: one store where the
// host's order is that one, as every page written stores two per item.
inline void putItem32(unsigned char* p, uint32_t v)
{
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(p, &v, 4);
    else
        put32(p, v);
}

std::string cString(const unsigned char* p, size_t max)
{
    size_t n = 0;
    while (n < max && p[n] != 0)
        ++n;
    std::string s(reinterpret_cast<const char*>(p), n);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

std::string ntxNumberKey(double n, int len, int dec)
{
    std::string s = strNumber(n, len, dec);
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        s[i++] = '0';
    if (i < s.size() && s[i] == '-') {
        s[i] = '0';
        for (char& c : s)
            if (c >= '0' && c <= '9')
                c = char(',' - (c - '0'));
    }
    return s;
}

NtxHeader NtxTree::parseHeader(const unsigned char* b, uint64_t fileSize)
{
    NtxHeader h;
    h.signature = get16(b);
    h.version = get16(b + 2);
    h.root = get32(b + 4);
    h.freePage = get32(b + 8);
    h.itemSize = get16(b + 12);
    h.keySize = get16(b + 14);
    h.keyDec = get16(b + 16);
    h.maxItem = get16(b + 18);
    h.halfPage = get16(b + 20);
    h.keyExpr = cString(b + 22, 256);
    h.unique = b[278] != 0;
    h.descending = b[280] != 0;
    h.changeMark = b[kChangeMarkOffset] != 0;
    h.changeId =
        uint64_t(get32(b + kNtxChangeIdOffset)) | uint64_t(get32(b + kNtxChangeIdOffset + 4)) << 32;
    h.forExpr = cString(b + 282, 256);
    h.tagName = cString(b + 538, 12);
    if ((h.signature & 0xFF) != 6 && (h.signature & 0xFF) != 7 && h.signature != 3)
        throw CorruptPage("unbekannte Kennung im Kopf");
    if (h.keySize < 1 || h.keySize > 256 || h.itemSize != h.keySize + 8)
        throw CorruptPage("unmögliche Schlüssellänge im Kopf");
    if (h.maxItem < 2 || 2u + 2u * (h.maxItem + 1u) + (h.maxItem + 1u) * h.itemSize > kPage)
        throw CorruptPage("unmögliche Schlüsselzahl je Seite im Kopf");
    if (h.halfPage < 1 || h.halfPage > h.maxItem)
        h.halfPage = uint16_t(h.maxItem / 2);
    if (!h.changeMark &&
        (h.root < kPage || h.root % kPage != 0 || uint64_t(h.root) + kPage > fileSize))
        throw CorruptPage("Wurzelseite außerhalb der Datei");
    if (h.freePage != 0 && (h.freePage % kPage != 0 || uint64_t(h.freePage) + kPage > fileSize))
        h.freePage = 0; // a broken free list is dropped, not followed
    if (h.keyExpr.empty())
        throw CorruptPage("kein Schlüsselausdruck im Kopf");
    return h;
}

Page NtxTree::decodePage(const unsigned char* b, uint32_t off, const NtxHeader& h)
{
    Page p;
    decodePage(b, off, h, p);
    return p;
}

void NtxTree::decodePage(const unsigned char* b, uint32_t off, const NtxHeader& h, Page& p)
{
    clearKeepingEntries(p);
    p.off = off;
    const unsigned n = get16(b);
    if (n > h.maxItem)
        throw CorruptPage("unmögliche Schlüsselzahl in Seite " + std::to_string(off));
    p.e.resize(n);
    for (unsigned i = 0; i <= n; ++i) {
        const unsigned o = get16(b + 2 + 2 * i);
        if (o < 2 || o + h.itemSize > kPage)
            throw CorruptPage("Eintrag außerhalb der Seite " + std::to_string(off));
        const uint32_t c = get32(b + o);
        if (i == n) {
            p.rightChild = c;
            break;
        }
        p.e[i].child = c;
        p.e[i].recno = get32(b + o + 4);
        p.e[i].key.assign(reinterpret_cast<const char*>(b + o + 8), h.keySize);
    }
    p.leaf = p.rightChild == 0;
    for (const Entry& e : p.e)
        if ((e.child == 0) != p.leaf)
            throw CorruptPage("Seite " + std::to_string(off) + " mischt Blatt und Knoten");
}

void NtxTree::encodePage(const Page& p, unsigned char* b) const
{
    encodeItems(
        b, p.e.size(),
        [&](size_t i) {
            return Item{p.e[i].key, p.e[i].recno, p.e[i].child};
        },
        p.rightChild);
}

template <class ItemAt>
void NtxTree::encodeItems(unsigned char* b, size_t n, ItemAt at, uint32_t rightChild) const
{
    const unsigned start = 2 + 2 * (h_.maxItem + 1u);
    const uint32_t shape = uint32_t(h_.maxItem) << 16 | h_.itemSize;
    if (blank_.empty() || blankShape_ != shape) {
        blank_.assign(kPage, 0);
        for (unsigned i = 0; i <= h_.maxItem; ++i)
            put16(blank_.data() + 2 + 2 * i, start + i * h_.itemSize);
        blankShape_ = shape;
    }
    std::memcpy(b, blank_.data(), kPage);
    put16(b, uint32_t(n));
    for (size_t i = 0; i < n; ++i) {
        const Item e = at(i);
        unsigned char* it = b + start + i * h_.itemSize;
        putItem32(it, e.child);
        putItem32(it + 4, e.recno);
        std::memcpy(it + 8, e.key.data(), std::min<size_t>(e.key.size(), h_.keySize));
    }
    unsigned char* last = b + start + n * h_.itemSize;
    put32(last, rightChild);
}

void NtxTree::encodeHeader(const NtxHeader& h, unsigned char* b)
{
    std::memset(b, 0, kPage);
    put16(b, h.signature);
    put16(b + 2, h.version);
    put32(b + 4, h.root);
    put32(b + 8, h.freePage);
    put16(b + 12, h.itemSize);
    put16(b + 14, h.keySize);
    put16(b + 16, h.keyDec);
    put16(b + 18, h.maxItem);
    put16(b + 20, h.halfPage);
    std::memcpy(b + 22, h.keyExpr.data(), std::min<size_t>(h.keyExpr.size(), 255));
    b[278] = h.unique ? 1 : 0;
    b[280] = h.descending ? 1 : 0;
    b[kChangeMarkOffset] = h.changeMark ? 1 : 0;
    put32(b + kNtxChangeIdOffset, uint32_t(h.changeId));
    put32(b + kNtxChangeIdOffset + 4, uint32_t(h.changeId >> 32));
    std::memcpy(b + 282, h.forExpr.data(), std::min<size_t>(h.forExpr.size(), 255));
    std::memcpy(b + 538, h.tagName.data(), std::min<size_t>(h.tagName.size(), 11));
}

void NtxTree::writeHeader()
{
    unsigned char b[kPage];
    encodeHeader(h_, b);
    file_.write(0, b, kPage);
    headerDirty_ = false;
}

namespace
{

// The pages of a tree of `n` keys with at most `maxItem` keys a page, cut as writePages() cuts
// them.
uint64_t pagesFor(size_t n, size_t maxItem)
{
    uint64_t pages = 0;
    for (;;) {
        if (n <= maxItem)
            return pages + 1;
        const size_t k = (n + 1 + maxItem) / (maxItem + 1);
        pages += k;
        n = k - 1;
    }
}

} // namespace

std::unique_ptr<NtxTree> NtxTree::create(const std::string& path, NtxHeader h,
                                         const SortedKeys& sorted)
{
    auto t = std::unique_ptr<NtxTree>(new NtxTree());
    if (!t->file_.open(path, true, false))
        throw IoFailure("Datei kann nicht angelegt werden: " + errorText(errno, path));
    t->shape(h);
    writeTree(t->file_, t->layout(sorted));
    return t;
}

std::unique_ptr<NtxTree> NtxTree::rewrite(const std::string& path, NtxHeader h,
                                          const SortedKeys& sorted)
{
    auto t = std::unique_ptr<NtxTree>(new NtxTree());
    if (!t->file_.open(path, false, false))
        throw IoFailure("Datei kann nicht geöffnet werden: " + errorText(errno, path),
                        Error::refusedForRights(errno) || errno == kLinkedFile ? path
                                                                               : std::string());
    t->shape(h);
    // The new tree's version follows the file's: a workstation that keeps pages of the old tree
    // (read at any version up to this one) sees the change at its next lock, also where the new
    // tree has the old one's shape.
    if (t->file_.size() >= 4) {
        unsigned char b[4];
        t->file_.read(0, b, sizeof b);
        t->h_.version = uint16_t(get16(b + 2) + 1);
    }
    rewriteTree(t->file_, t->layout(sorted));
    return t;
}

void NtxTree::shape(NtxHeader h)
{
    h.itemSize = uint16_t(h.keySize + 8);
    unsigned maxItem = (kPage - 2) / (h.itemSize + 2u) - 1;
    maxItem &= ~1u;
    h.maxItem = uint16_t(maxItem);
    h.halfPage = uint16_t(maxItem / 2);
    h.freePage = 0;
    h.version = 1;
    h.changeMark = false;
    h.changeId = 0;
    h_ = h;
}

TreeLayout NtxTree::layout(const SortedKeys& sorted)
{
    TreeLayout t;
    t.headSpan = kPage;
    t.pageSize = kPage;
    t.pageBytes = pagesFor(sorted.size(), h_.maxItem) * kPage;
    // The root is the last page written.
    const uint64_t rootAfterBase = t.pageBytes - kPage;
    t.writePages = [this, &sorted](uint64_t base) { writePages(sorted, uint32_t(base)); };
    t.head = [this, rootAfterBase](uint64_t base, bool marked) {
        NtxHeader h = h_;
        h.root = uint32_t(base + rootAfterBase);
        h.changeMark = marked;
        std::vector<unsigned char> b(kPage);
        encodeHeader(h, b.data());
        return b;
    };
    t.adopt = [this, rootAfterBase, bytes = t.pageBytes](uint64_t base, bool marked) {
        h_.root = uint32_t(base + rootAfterBase);
        h_.changeMark = marked;
        fileEnd_ = base + bytes;
        headerDirty_ = false;
    };
    return t;
}

void NtxTree::writePages(const SortedKeys& sorted, uint32_t base)
{
    const unsigned maxItem = h_.maxItem;
    // Bottom-up build: every level is a list of items (key, recno, left child) plus the child
    // right of the last item; it is cut into pages of nearly equal fill, one item between two
    // pages moving up as the separator. The leaf level is read from the sorted keys in place;
    // the few items of the levels above are copied.
    PageSink out(file_, base, kPage);
    uint32_t nextOff = base;
    std::vector<Entry> items;
    bool leafLevel = true;
    const auto at = [&](size_t i) {
        return leafLevel ? Item{sorted.key(i), sorted.recno(i), 0}
                         : Item{items[i].key, items[i].recno, items[i].child};
    };
    const auto emit = [&](size_t from, size_t to, uint32_t rightChild) {
        encodeItems(
            out.next(), to - from, [&](size_t i) { return at(from + i); }, rightChild);
        const uint32_t off = nextOff;
        nextOff += kPage;
        return off;
    };
    uint32_t lastChild = 0;
    for (;;) {
        const size_t n = leafLevel ? sorted.size() : items.size();
        if (n <= maxItem) {
            emit(0, n, lastChild);
            break;
        }
        const size_t k = (n + 1 + maxItem) / (maxItem + 1); // pages on this level
        const size_t keysInPages = n - (k - 1);
        std::vector<Entry> up;
        up.reserve(k);
        size_t pos = 0;
        for (size_t g = 0; g < k; ++g) {
            const size_t cnt = keysInPages / k + (g < keysInPages % k ? 1 : 0);
            if (g + 1 < k) {
                const Item sep = at(pos + cnt);
                const uint32_t pg = emit(pos, pos + cnt, sep.child);
                up.push_back(Entry{std::string(sep.key), sep.recno, pg});
                pos += cnt + 1;
            } else {
                lastChild = emit(pos, pos + cnt, lastChild);
            }
        }
        items = std::move(up);
        leafLevel = false;
    }
    out.finish();
}

std::unique_ptr<NtxTree> NtxTree::open(const std::string& path, bool readOnly, int readLockWaitMs)
{
    auto t = std::unique_ptr<NtxTree>(new NtxTree());
    if (!t->file_.open(path, false, readOnly, readLockWaitMs))
        throw IoFailure("Datei kann nicht geöffnet werden: " + errorText(errno, path),
                        Error::refusedForRights(errno) || errno == kLinkedFile ? path
                                                                               : std::string());
    unsigned char b[kPage];
    const uint64_t size = t->file_.size();
    if (size < 2 * kPage)
        throw CorruptPage("Datei ist zu kurz");
    t->file_.read(0, b, kPage);
    t->h_ = parseHeader(b, size);
    t->fileEnd_ = size - size % kPage;
    return t;
}

NtxTree::NtxTree() : PagedTree(kPage)
{
    file_.setUpdateLock(indexUpdateLock(LockScheme::Clipper));
    file_.setStamp(*this);
}

void NtxTree::readPage(uint32_t off, Page& into)
{
    unsigned char b[kPage];
    file_.read(off, b, kPage);
    decodePage(b, off, h_, into);
}

// Pages come from the free list while its pages look free; the first one that does not marks
// the list broken, and from then on pages come from the end of the file.
Page& NtxTree::newPage()
{
    uint32_t off = 0;
    if (!freeBroken_ && h_.freePage != 0) {
        uint32_t next = 0;
        if (looksFree(h_.freePage, next)) {
            off = h_.freePage;
            h_.freePage = next;
        } else {
            freeBroken_ = true;
        }
    }
    if (off == 0) {
        off = uint32_t(fileEnd_);
        fileEnd_ += kPage;
    }
    headerDirty_ = true;
    return addPage(off);
}

// A free page as freePage() writes it: no keys, the first item holding the link to the next
// free page (0: none). The root and every other page in use hold keys.
bool NtxTree::looksFree(uint32_t off, uint32_t& next)
{
    if (off == h_.root || off < kPage || off % kPage != 0 || uint64_t(off) + kPage > fileEnd_)
        return false;
    auto it = cache_.find(off);
    if (it != cache_.end()) {
        if (!it->second->e.empty())
            return false;
        next = it->second->rightChild;
    } else {
        unsigned char b[kPage];
        file_.read(off, b, kPage);
        const unsigned item = get16(b + 2);
        if (get16(b) != 0 || item < 2 || item + 4 > kPage)
            return false;
        next = get32(b + item);
    }
    return next == 0 || (next != off && next % kPage == 0 && uint64_t(next) + kPage <= fileEnd_);
}

void NtxTree::freePage(Page& p)
{
    if (freeBroken_) {
        // A new list replaces the broken one; the pages on the old list stay unused.
        h_.freePage = 0;
        freeBroken_ = false;
    }
    // A free page is written empty, its single item pointing at the next free page.
    p.e.clear();
    p.leaf = true;
    p.rightChild = h_.freePage;
    touch(p);
    h_.freePage = p.off;
    headerDirty_ = true;
    // Keep it in the cache until flush; it is not reachable from the root any more.
}

void NtxTree::descendLeftmost(uint32_t off)
{
    for (;;) {
        Page& p = page(off);
        push(off, 0);
        if (p.leaf)
            return;
        off = child(p, 0);
    }
}

void NtxTree::descendRightmost(uint32_t off)
{
    for (;;) {
        Page& p = page(off);
        if (p.leaf) {
            push(off, int(p.e.size()) - 1);
            return;
        }
        push(off, int(p.e.size()));
        off = p.rightChild;
    }
}

// The entry under the cursor becomes current_, or the cursor is cleared.
bool NtxTree::settle()
{
    if (path_.empty())
        return false;
    const Pos& top = path_.back();
    cur_ = page(top.off).e[size_t(top.idx)];
    return true;
}

bool NtxTree::normalizeForward()
{
    while (!path_.empty() && size_t(path_.back().idx) >= page(path_.back().off).e.size()) {
        path_.pop_back();
    }
    return settle();
}

bool NtxTree::normalizeBackward()
{
    while (!path_.empty() && path_.back().idx < 0) {
        path_.pop_back();
        if (!path_.empty())
            path_.back().idx -= 1; // the key left of the child we came from
    }
    return settle();
}

bool NtxTree::first()
{
    path_.clear();
    descendLeftmost(h_.root);
    const bool ok = normalizeForward();
    placed();
    return ok;
}

bool NtxTree::last()
{
    path_.clear();
    descendRightmost(h_.root);
    const bool ok = normalizeBackward();
    placed();
    return ok;
}

bool NtxTree::next()
{
    if (path_.empty())
        return false;
    return step(+1, [&] {
        Page& p = page(path_.back().off);
        if (!p.leaf) {
            const int i = path_.back().idx + 1;
            path_.back().idx = i;
            descendLeftmost(child(p, size_t(i)));
            return normalizeForward();
        }
        path_.back().idx += 1;
        return normalizeForward();
    });
}

bool NtxTree::prev()
{
    if (path_.empty())
        return false;
    return step(-1, [&] {
        Page& p = page(path_.back().off);
        if (!p.leaf) {
            const int i = path_.back().idx;
            descendRightmost(child(p, size_t(i)));
            return normalizeBackward();
        }
        path_.back().idx -= 1;
        return normalizeBackward();
    });
}

bool NtxTree::seekGE(std::string_view prefix)
{
    descend(
        h_.root, [&](const Page& p) { return lowerBoundKey(p, prefix); },
        [](const Page& p, size_t i, uint32_t& off) {
            if (p.leaf)
                return false;
            off = child(p, i);
            return true;
        });
    const bool ok = normalizeForward();
    placed();
    return ok;
}

// Keys live in inner pages too: the search stops on the page that holds the pair itself.
bool NtxTree::seekPair(std::string_view key, uint32_t recno)
{
    descend(
        h_.root, [&](const Page& p) { return lowerBoundPair(p, key, recno); },
        [&](const Page& p, size_t i, uint32_t& off) {
            if (p.leaf || (i < p.e.size() && cmpPair(p.e[i], key, recno) == 0))
                return false;
            off = child(p, i);
            return true;
        });
    const bool ok = normalizeForward();
    placed();
    return ok;
}

void NtxTree::verify()
{
    verifyPages();
}

// Walks the whole tree and returns its pages.
std::unordered_map<uint32_t, bool> NtxTree::verifyPages()
{
    std::unordered_map<uint32_t, bool> seen;
    int leafDepth = -1;
    const uint64_t budget = pageBudget();
    std::function<void(uint32_t, int)> visit = [&](uint32_t off, int depth) {
        if (depth > kMaxTreeDepth || seen.size() > budget || !seen.emplace(off, true).second)
            throw CorruptPage("Seite " + std::to_string(off) + " wird mehrfach verwendet");
        const Page& p = page(off);
        if (p.e.empty() && off != h_.root)
            throw CorruptPage("leere Seite " + std::to_string(off));
        if (p.leaf) {
            if (leafDepth >= 0 && leafDepth != depth)
                throw CorruptPage("Blattseiten auf verschiedenen Ebenen");
            leafDepth = depth;
            return;
        }
        for (size_t i = 0; i <= p.e.size(); ++i)
            visit(child(p, i), depth + 1);
    };
    visit(h_.root, 0);
    return seen;
}

void NtxTree::flush()
{
    unsigned char b[kPage];
    const bool written = writeChangedPages([&](uint32_t off, const Page& p) {
        encodePage(p, b);
        file_.write(off, b, kPage);
    });
    const bool any = headerDirty_ || written;
    if (any) {
        h_.version = uint16_t(h_.version + 1);
        writeHeader();
    }
}

void NtxTree::writeMark(bool on)
{
    if (h_.changeMark == on)
        return;
    const unsigned char b = on ? 1 : 0;
    file_.write(kChangeMarkOffset, &b, 1);
    h_.changeMark = on;
}

void NtxTree::writeChangeId(uint64_t id)
{
    unsigned char b[8];
    put32(b, uint32_t(id));
    put32(b + 4, uint32_t(id >> 32));
    file_.write(kNtxChangeIdOffset, b, 8);
    h_.changeId = id;
}

void NtxTree::reloadHeader()
{
    unsigned char b[kPage];
    const uint64_t size = file_.size();
    if (size < 2 * kPage)
        throw CorruptPage("Datei ist zu kurz");
    file_.read(0, b, kPage);
    // The mark counts also when the rest of the header does not pass (a writer died while it
    // wrote it): the file is then put back from its journal.
    h_.changeMark = b[kChangeMarkOffset] != 0;
    h_ = parseHeader(b, size);
    fileEnd_ = size - size % kPage;
    headerDirty_ = false;
    freeBroken_ = false;
}

void NtxTree::dropCache()
{
    // Changes not yet written stay; the header is read anew, and the clean pages are kept only
    // while it shows that nobody wrote the file since: every writer raises the version with
    // each written change.
    if (hasUnwrittenPages() || headerDirty_) {
        file_.forgetSize();
        dropCleanPagesAndCursor();
        return;
    }
    path_.clear();
    unsigned char b[kPage];
    // The header read now is the file's under the lock: its bytes stay known for the journal of
    // the next change also when the pages read before are forgotten. While it shows the version,
    // root and free list this object left, nobody else wrote the file since, and its size is the
    // one this object's own writes left: it is not asked anew.
    auto older = file_.takeReads();
    const std::optional<uint64_t> own = file_.ownSize();
    uint64_t size = 0;
    if (own && *own >= 2 * kPage) {
        file_.read(0, b, kPage);
        if (get16(b + 2) == h_.version && get32(b + 4) == h_.root && get32(b + 8) == h_.freePage)
            size = *own;
        else
            size = file_.size();
    } else {
        size = file_.size();
        if (size >= 2 * kPage)
            file_.read(0, b, kPage);
    }
    if (size < 2 * kPage) {
        dropCleanPagesAndCursor();
        return;
    }
    h_.changeMark = b[kChangeMarkOffset] != 0; // as in reloadHeader
    NtxHeader h = parseHeader(b, size);
    const uint64_t end = size - size % kPage;
    const bool unchanged = h.version == h_.version && h.root == h_.root &&
                           h.freePage == h_.freePage && end == fileEnd_;
    h_ = std::move(h);
    fileEnd_ = end;
    freeBroken_ = false;
    if (unchanged)
        file_.keepOlderReads(std::move(older));
    else
        dropCleanPagesAndCursor(true);
}

} // namespace xbase::detail
