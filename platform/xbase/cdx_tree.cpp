// FoxPro compound compact index layout (.CDX): the file and its free list, headers, the
// compressed leaf codec, the bulk build and the tag directory. The tree's moves are in
// cdx_tree_moves.cpp.
#include "platform/xbase/cdx_tree.h"
#include "platform/xbase/bytes.h"
#include "platform/xbase/cdx_layout.h"
#include "platform/xbase/data_file.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace xbase::detail
{

using namespace cdx;

namespace
{

std::string cString(const unsigned char* p, size_t max)
{
    size_t n = 0;
    while (n < max && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

} // namespace

std::string cdxDoubleKey(double d)
{
    if (d == 0.0)
        d = 0.0; // -0 sorts as 0
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    if (bits >> 63)
        bits = ~bits;
    else
        bits |= uint64_t(1) << 63;
    std::string k(8, '\0');
    for (int i = 0; i < 8; ++i)
        k[size_t(i)] = char(uint8_t(bits >> (56 - 8 * i)));
    return k;
}

double cdxKeyDouble(std::string_view key)
{
    if (key.size() < 8)
        return 0.0;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | uint8_t(key[size_t(i)]);
    if (bits >> 63)
        bits &= ~(uint64_t(1) << 63);
    else
        bits = ~bits;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// ---------------------------------------------------------------------------------------------
// File

// Pages come from the free list while its pages look free; the first one that does not (a page
// in use, a header, a page that links outside the file) marks the list broken, and from then
// on pages come from the end of the file.
uint32_t CdxFile::alloc()
{
    if (!freeBroken && freeList != kCdxNone && freeList != 0) {
        uint32_t next = kCdxNone;
        if (looksFree(freeList, next)) {
            const uint32_t off = freeList;
            freeList = next == 0 ? kCdxNone : next;
            freeDirty = true;
            return off;
        }
        freeBroken = true;
    }
    return allocAtEnd();
}

uint32_t CdxFile::allocAtEnd()
{
    const uint32_t off = uint32_t(fileEnd);
    fileEnd += kPage;
    return off;
}

// A free page as release() writes it: the link to the next free page (or none), then zeros.
// A page in use starts with its kind and count and carries neighbour links, a header its root
// and version, so none of them has this form.
bool CdxFile::looksFree(uint32_t off, uint32_t& next) const
{
    if (off < kPage || off % kPage != 0 || uint64_t(off) + kPage > fileEnd)
        return false;
    unsigned char b[kPage];
    file.read(off, b, kPage);
    next = get32(b);
    const bool link =
        next == kCdxNone || next == 0 ||
        (next != off && next >= kPage && next % kPage == 0 && uint64_t(next) + kPage <= fileEnd);
    return link && std::all_of(b + 4, b + kPage, [](unsigned char c) { return c == 0; });
}

void CdxFile::release(uint32_t off)
{
    if (freeBroken) {
        // A new list replaces the broken one; the pages on the old list stay unused.
        freeList = kCdxNone;
        freeBroken = false;
    }
    unsigned char b[kPage] = {};
    put32(b, freeList);
    file.write(off, b, kPage);
    freeList = off;
    freeDirty = true;
}

void CdxFile::writeFreeList()
{
    if (!freeDirty)
        return;
    unsigned char b[kFirstHeadSpan];
    std::memcpy(b, head.data(), kFirstHeadSpan);
    putFirstHeader(b);
    file.write(4, b + 4, kFirstHeadSpan - 4);
    std::memcpy(head.data(), b, kFirstHeadSpan);
    freeDirty = false;
}

void CdxFile::reload()
{
    const uint64_t size = file.size();
    fileEnd = size - size % kPage;
    unsigned char b[kFirstHeadSpan];
    if (size >= sizeof b) {
        file.read(0, b, sizeof b);
        takeFirstHeader(b);
    }
    freeDirty = false;
    freeBroken = false;
}

void CdxFile::takeFirstHeader(const unsigned char* b)
{
    std::memcpy(head.data(), b, kFirstHeadSpan);
    freeList = get32(b + 4);
    counter = get32be(b + 8);
    changeMark = b[kChangeMarkOffset] != 0;
    changeIdOnFile =
        uint64_t(get32(b + kCdxChangeIdOffset)) | uint64_t(get32(b + kCdxChangeIdOffset + 4)) << 32;
}

void CdxFile::putFirstHeader(unsigned char* b) const
{
    putFirstHeader(b, freeList, counter, changeMark, changeIdOnFile);
}

void CdxFile::putFirstHeader(unsigned char* b, uint32_t freeList, uint32_t counter, bool mark,
                             uint64_t changeId)
{
    put32(b + 4, freeList);
    put32be(b + 8, counter);
    b[kChangeMarkOffset] = mark ? 1 : 0;
    put32(b + kCdxChangeIdOffset, uint32_t(changeId));
    put32(b + kCdxChangeIdOffset + 4, uint32_t(changeId >> 32));
}

void CdxFile::writeMark(bool on)
{
    if (changeMark == on && !freeDirty)
        return;
    // A write that fails leaves the mark as the file carries it, so that a retry writes it.
    const bool was = changeMark;
    changeMark = on;
    freeDirty = true;
    try {
        writeFreeList();
    } catch (...) {
        changeMark = was;
        throw;
    }
}

void CdxFile::writeChangeId(uint64_t id)
{
    changeIdOnFile = id;
    freeDirty = true;
    writeFreeList();
}

JournalShape CdxFile::journalShape() const
{
    return CdxTree::shape();
}

// ---------------------------------------------------------------------------------------------
// Headers

CdxTagHeader CdxTree::parseTagHeader(const unsigned char* b, uint32_t off, uint64_t fileSize,
                                     bool marked)
{
    CdxTagHeader h;
    h.headerOff = off;
    h.root = get32(b);
    h.freeList = get32(b + 4);
    h.version = get32be(b + 8);
    h.keyLen = get16(b + 12);
    h.options = b[14];
    h.signature = b[15];
    h.descending = get16(b + 502) != 0;
    if (h.keyLen < 1 || h.keyLen > 240)
        throw CorruptPage("unmögliche Schlüssellänge " + std::to_string(h.keyLen));
    if (!marked && (h.root % kPage != 0 || h.root < kPage || uint64_t(h.root) + kPage > fileSize))
        throw CorruptPage("Wurzelseite außerhalb der Datei");
    const unsigned char* pool = b + 512;
    const unsigned forPos = get16(b + 504), forLen = get16(b + 506);
    const unsigned keyPos = get16(b + 508);
    h.keyExpr = keyPos < 512 ? cString(pool + keyPos, 512 - keyPos) : std::string();
    if (h.keyExpr.empty())
        h.keyExpr = cString(pool, 512);
    // The FOR expression follows the key expression in the pool. Writers differ in what they
    // put at 504 (its position, or the length of both texts), so the position is only taken
    // from there when the key does not start the pool.
    if (h.options & 8) {
        size_t at = keyPos == 0 ? h.keyExpr.size() + 1 : forPos;
        if (keyPos != 0 && forLen <= 1)
            at = 512;
        if (at < 512)
            h.forExpr = cString(pool + at, 512 - at);
    }
    return h;
}

CdxTagHeader CdxTree::readTagHeader(CdxFile& f, uint32_t off)
{
    if (off % kPage != 0 || uint64_t(off) + 2 * kPage > f.fileEnd)
        throw CorruptPage("Kopf eines Schlüssels außerhalb der Datei");
    unsigned char b[2 * kPage];
    f.file.read(off, b, sizeof b);
    return parseTagHeader(b, off, f.fileEnd, f.changeMark);
}

void CdxTree::encodeHeader(const CdxTagHeader& h, unsigned char* b)
{
    std::memset(b, 0, 2 * kPage);
    put32(b, h.root);
    put32(b + 4, kCdxNone);
    put32be(b + 8, h.version);
    put16(b + 12, h.keyLen);
    b[14] = h.options;
    b[15] = h.signature;
    put16(b + 502, h.descending ? 1 : 0);
    const std::string key = h.keyExpr.substr(0, 400);
    const std::string fe = h.forExpr.substr(0, 510 - key.size() - 1);
    put16(b + 504, uint32_t(key.size() + 1)); // FOR expression position
    put16(b + 506, uint32_t(fe.size() + 1));  // FOR expression length
    put16(b + 508, 0);                        // key expression position
    put16(b + 510, uint32_t(key.size() + 1)); // key expression length
    std::memcpy(b + 512, key.data(), key.size());
    std::memcpy(b + 512 + key.size() + 1, fe.data(), fe.size());
}

void CdxTree::writeHeader()
{
    unsigned char b[2 * kPage];
    encodeHeader(h_, b);
    if (h_.headerOff == 0) {
        // What other writers keep in the reserved bytes stays.
        std::memcpy(b + 16, f_->head.data() + 16, kChangeMarkOffset - 16);
        f_->putFirstHeader(b);
    }
    f_->file.write(h_.headerOff, b, sizeof b);
    if (h_.headerOff == 0) {
        std::memcpy(f_->head.data(), b, kFirstHeadSpan);
        f_->freeDirty = false;
    }
    headerDirty_ = false;
}

// ---------------------------------------------------------------------------------------------
// Page codec

Page CdxTree::decodePage(const unsigned char* b, uint32_t off, int keyLen, bool binaryKeys)
{
    Page p;
    decodePage(b, off, keyLen, binaryKeys, p);
    return p;
}

void CdxTree::decodePage(const unsigned char* b, uint32_t off, int keyLen, bool binaryKeys, Page& p)
{
    clearKeepingEntries(p);
    p.off = off;
    const unsigned attr = get16(b);
    const unsigned n = get16(b + 2);
    p.left = get32(b + 4);
    p.right = get32(b + 8);
    if (attr > 3)
        throw CorruptPage("unbekannte Seitenart in Seite " + std::to_string(off));
    p.leaf = (attr & 2) != 0;
    const auto corrupt = [off](const char* what) {
        return CorruptPage(std::string(what) + " in Seite " + std::to_string(off));
    };
    if (!p.leaf) {
        if (n * size_t(keyLen + 8) > 500)
            throw corrupt("unmögliche Schlüsselzahl");
        p.e.resize(n);
        for (unsigned i = 0; i < n; ++i) {
            const unsigned char* it = b + 12 + i * size_t(keyLen + 8);
            p.e[i].key.assign(reinterpret_cast<const char*>(it), size_t(keyLen));
            p.e[i].recno = get32be(it + keyLen);
            p.e[i].child = get32be(it + keyLen + 4);
            if (p.e[i].child % kPage != 0 || p.e[i].child == 0)
                throw corrupt("unmöglicher Seitenverweis");
        }
        return;
    }
    const uint32_t recMask = get32(b + 14);
    const unsigned dupMask = b[18], trailMask = b[19];
    const unsigned recBits = b[20], dupBits = b[21], trailBits = b[22], nbytes = b[23];
    if (nbytes < 1 || nbytes > 8 || recBits > 32 || dupBits > 8 || trailBits > 8 ||
        recBits + dupBits + trailBits > nbytes * 8)
        throw corrupt("unmögliche Packung der Einträge");
    if (24 + size_t(n) * nbytes > kPage)
        throw corrupt("unmögliche Schlüsselzahl");
    const char trail = binaryKeys ? '\0' : ' ';
    size_t pos = kPage;
    const size_t floor = 24 + size_t(n) * nbytes;
    p.e.resize(n);
    // The page's packed size comes with it when every entry shares and trails as much as it can,
    // as this engine packs: the fit test then need not measure the page again.
    bool packedAsHere = true;
    size_t storedSum = 0;
    uint32_t maxRec = 0;
    // Each key is put together in its entry: the bytes it shares with the key before, its stored
    // bytes, its trailing blanks (or NUL bytes).
    for (unsigned i = 0; i < n; ++i) {
        const uint64_t v = getPacked(b + 24 + i * nbytes, nbytes);
        const uint32_t recno = uint32_t(v & recMask);
        const size_t dup = size_t((v >> recBits) & dupMask);
        const size_t tr = size_t((v >> (recBits + dupBits)) & trailMask);
        const size_t prevLen = i ? size_t(keyLen) : 0;
        if (dup + tr > size_t(keyLen) || dup > prevLen)
            throw corrupt("unmögliche Schlüsselpackung");
        const size_t stored = size_t(keyLen) - dup - tr;
        if (pos < floor + stored)
            throw corrupt("Schlüssel überlappen");
        pos -= stored;
        std::string& key = p.e[i].key;
        key.resize(size_t(keyLen));
        if (dup)
            copyBytes(key.data(), p.e[i - 1].key.data(), dup);
        copyBytes(key.data() + dup, b + pos, stored);
        std::memset(key.data() + dup + stored, trail, tr);
        p.e[i].recno = recno;
        p.e[i].child = 0;
        storedSum += stored;
        maxRec = std::max(maxRec, recno);
        // Trailing bytes end where a byte is no trail byte; shared ones where the keys differ
        // or where the trailing bytes begin.
        if ((tr < size_t(keyLen) && key[size_t(keyLen) - tr - 1] == trail) ||
            (i > 0 && stored > 0 && p.e[i - 1].key[dup] == key[dup]))
            packedAsHere = false;
    }
    if (packedAsHere) {
        p.sizeValid = true;
        p.stored = storedSum;
        p.maxRec = maxRec;
    }
}

void CdxTree::encodePage(const Page& p, unsigned char* b) const
{
    std::memset(b, 0, kPage);
    const bool root = p.off == h_.root;
    put16(b, (p.leaf ? 2u : 0u) | (root ? 1u : 0u));
    put16(b + 2, uint32_t(p.e.size()));
    put32(b + 4, p.left);
    put32(b + 8, p.right);
    const int kl = h_.keyLen;
    if (!p.leaf) {
        for (size_t i = 0; i < p.e.size(); ++i) {
            unsigned char* it = b + 12 + i * size_t(kl + 8);
            std::memcpy(it, p.e[i].key.data(), std::min(p.e[i].key.size(), size_t(kl)));
            put32be(it + kl, p.e[i].recno);
            put32be(it + kl + 4, p.e[i].child);
        }
        return;
    }
    encodeLeafEntries(
        b, p.e.size(), [&](size_t i) { return std::string_view(p.e[i].key); },
        [&](size_t i) { return p.e[i].recno; });
}

template <class KeyAt, class RecAt>
void CdxTree::encodeLeafEntries(unsigned char* b, size_t n, KeyAt keyAt, RecAt recAt) const
{
    const int kl = h_.keyLen;
    uint32_t maxRec = 0;
    for (size_t i = 0; i < n; ++i)
        maxRec = std::max(maxRec, recAt(i));
    const LeafLayout L = layoutFor(maxRec, kl);
    const char trail = binary_ ? '\0' : ' ';
    put32(b + 14, L.recBits >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << L.recBits) - 1);
    b[18] = uint8_t((1u << L.dupBits) - 1);
    b[19] = uint8_t((1u << L.trailBits) - 1);
    b[20] = uint8_t(L.recBits);
    b[21] = uint8_t(L.dupBits);
    b[22] = uint8_t(L.trailBits);
    b[23] = uint8_t(L.nbytes);
    size_t pos = kPage;
    std::string_view prev;
    for (size_t i = 0; i < n; ++i) {
        const std::string_view key = keyAt(i);
        const size_t t = trailOf(key, trail);
        const size_t d = i ? dupOf(prev, key, size_t(kl) - t) : 0;
        const uint64_t v =
            uint64_t(recAt(i)) | uint64_t(d) << L.recBits | uint64_t(t) << (L.recBits + L.dupBits);
        putPacked(b + 24 + i * size_t(L.nbytes), v, unsigned(L.nbytes));
        const size_t stored = size_t(kl) - d - t;
        pos -= stored;
        copyBytes(b + pos, key.data() + d, stored);
        prev = key;
    }
    put16(b + 12, uint32_t(pos - (24 + n * size_t(L.nbytes))));
}

bool CdxTree::fits(const Page& p) const
{
    if (!p.leaf)
        return p.e.size() * size_t(h_.keyLen + 8) <= 500;
    return leafSize(p) <= kPage;
}

size_t CdxTree::leafSize(const Page& p) const
{
    if (!p.sizeValid)
        return leafBytes(p.e, h_.keyLen, binary_ ? '\0' : ' ');
    return 24 + p.e.size() * size_t(layoutFor(p.maxRec, h_.keyLen).nbytes) + p.stored;
}

void CdxTree::measure(Page& p) const
{
    const char trail = binary_ ? '\0' : ' ';
    p.stored = 0;
    p.maxRec = 0;
    for (size_t i = 0; i < p.e.size(); ++i) {
        p.stored += storedLen(i ? &p.e[i - 1].key : nullptr, p.e[i].key, h_.keyLen, trail);
        p.maxRec = std::max(p.maxRec, p.e[i].recno);
    }
    p.sizeValid = true;
}

void CdxTree::unmeasure(Page& p, size_t i) const
{
    if (!p.sizeValid)
        return;
    const char trail = binary_ ? '\0' : ' ';
    const int kl = h_.keyLen;
    const std::string* before = i > 0 ? &p.e[i - 1].key : nullptr;
    size_t stored = p.stored - storedLen(before, p.e[i].key, kl, trail);
    if (i + 1 < p.e.size())
        stored = stored - storedLen(&p.e[i].key, p.e[i + 1].key, kl, trail) +
                 storedLen(before, p.e[i + 1].key, kl, trail);
    p.stored = stored;
    if (p.e[i].recno == p.maxRec) {
        uint32_t maxRec = 0;
        for (size_t j = 0; j < p.e.size(); ++j)
            if (j != i)
                maxRec = std::max(maxRec, p.e[j].recno);
        p.maxRec = maxRec;
    }
}

// ---------------------------------------------------------------------------------------------
// Build

namespace
{

// The leaves of a new tree: ranges of the sorted keys, each filled as far as its page takes
// it. At least one (empty) leaf.
std::vector<std::pair<size_t, size_t>> layoutLeaves(const SortedKeys& sorted, int keyLen,
                                                    bool binary)
{
    std::vector<std::pair<size_t, size_t>> leaves;
    const char trail = binary ? '\0' : ' ';
    size_t start = 0;
    size_t stored = 0;
    uint32_t maxRec = 0;
    const size_t n = sorted.size();
    for (size_t i = 0; i < n; ++i) {
        const std::string_view key = sorted.key(i);
        const uint32_t recno = sorted.recno(i);
        const size_t t = trailOf(key, trail);
        size_t d = i > start ? dupOf(sorted.key(i - 1), key, size_t(keyLen) - t) : 0;
        const uint32_t m = std::max(maxRec, recno);
        const size_t need = 24 + (i - start + 1) * size_t(layoutFor(m, keyLen).nbytes) + stored +
                            size_t(keyLen) - d - t;
        if (need > kPage && i > start) {
            leaves.emplace_back(start, i);
            start = i;
            stored = 0;
            maxRec = 0;
            d = 0;
        }
        stored += size_t(keyLen) - d - t;
        maxRec = std::max(maxRec, recno);
    }
    leaves.emplace_back(start, n);
    return leaves;
}

} // namespace

// A new tree of one tag as the file lays it out: the directory's header at 0, its single leaf at
// 1024, the tag's header at 1536, the leaves on consecutive pages after them, then the inner
// levels above them, level by level; the pages of a level are linked to their neighbours.
struct CdxBuilder {
    static constexpr uint32_t kDirLeafOff = 2 * kPage;
    static constexpr uint32_t kTagHeaderOff = 3 * kPage;
    static constexpr uint32_t kHeadSpan = kTagHeaderOff + 2 * kPage;

    // `stamp` is the file's change counter and the tags' versions: 1 in a new file.
    CdxBuilder(std::shared_ptr<CdxFile> file, const std::string& tagName, CdxTagHeader header,
               const SortedKeys& keys, bool binaryKeys, uint32_t stamp = 1)
        : f(std::move(file)), h(std::move(header)), sorted(keys), binary(binaryKeys)
    {
        dh.headerOff = 0;
        dh.root = kDirLeafOff;
        dh.keyLen = 10;
        dh.options = 0xE0;
        dh.version = stamp;
        name = tagName.substr(0, 10);
        name.resize(10, ' ');
        h.headerOff = kTagHeaderOff;
        h.version = stamp;
        leaves = layoutLeaves(sorted, h.keyLen, binary);
        const std::vector<Page> above = inner(0);
        pages = leaves.size() + above.size();
        rootAfterBase = above.empty() ? 0 : above.back().off;
    }

    // The inner levels above the leaves that start at `base`.
    std::vector<Page> inner(uint32_t base) const
    {
        std::vector<Entry> children; // per page of the level below: its last key and its offset
        children.reserve(leaves.size());
        uint32_t next = base;
        for (const auto& [from, to] : leaves) {
            if (to > from)
                children.push_back(
                    Entry{std::string(sorted.key(to - 1)), sorted.recno(to - 1), next});
            next += kPage;
        }
        std::vector<Page> out;
        const size_t cap = size_t(500 / (h.keyLen + 8));
        for (size_t count = leaves.size(); count > 1;) {
            const size_t groups = (count + cap - 1) / cap;
            std::vector<Entry> up;
            size_t child = 0;
            const size_t first = out.size();
            for (size_t g = 0; g < groups; ++g) {
                const size_t cnt = count / groups + (g < count % groups ? 1 : 0);
                Page p;
                p.off = next;
                p.leaf = false;
                next += kPage;
                for (size_t k = 0; k < cnt; ++k, ++child)
                    p.e.push_back(std::move(children[child]));
                up.push_back(Entry{p.e.back().key, p.e.back().recno, p.off});
                out.push_back(std::move(p));
            }
            for (size_t i = first; i < out.size(); ++i) {
                out[i].left = i > first ? out[i - 1].off : kCdxNone;
                out[i].right = i + 1 < out.size() ? out[i + 1].off : kCdxNone;
            }
            children = std::move(up);
            count = groups;
        }
        return out;
    }

    CdxTagHeader tagAt(uint64_t base) const
    {
        CdxTagHeader t = h;
        t.root = uint32_t(base) + rootAfterBase;
        return t;
    }

    void writePages(uint64_t base) const
    {
        const CdxTree tag(f, tagAt(base), binary);
        const uint32_t root = tag.h_.root;
        PageSink out(f->file, base, kPage);
        for (size_t j = 0; j < leaves.size(); ++j) {
            unsigned char* pb = out.next();
            // Plain copies, not a structured binding: the lambdas below capture them.
            const size_t from = leaves[j].first, to = leaves[j].second;
            const uint32_t off = uint32_t(base) + uint32_t(j) * kPage;
            std::memset(pb, 0, kPage);
            put16(pb, 2u | (off == root ? 1u : 0u));
            put16(pb + 2, uint32_t(to - from));
            put32(pb + 4, j > 0 ? off - kPage : kCdxNone);
            put32(pb + 8, j + 1 < leaves.size() ? off + kPage : kCdxNone);
            tag.encodeLeafEntries(
                pb, to - from, [&](size_t i) { return sorted.key(from + i); },
                [&](size_t i) { return sorted.recno(from + i); });
        }
        for (const Page& p : inner(uint32_t(base)))
            tag.encodePage(p, out.next());
        out.finish();
    }

    // The directory's header, its leaf and the tag's header for the pages at `base`.
    std::vector<unsigned char> head(uint64_t base, bool marked) const
    {
        std::vector<unsigned char> b(kHeadSpan, 0);
        CdxTree::encodeHeader(dh, b.data());
        CdxFile::putFirstHeader(b.data(), kCdxNone, dh.version, marked, 0);
        const CdxTree dir(f, dh, false);
        Page dirLeaf;
        dirLeaf.off = dh.root;
        dirLeaf.leaf = true;
        dirLeaf.e = {Entry{name, kTagHeaderOff, 0}};
        dir.encodePage(dirLeaf, b.data() + kDirLeafOff);
        CdxTree::encodeHeader(tagAt(base), b.data() + kTagHeaderOff);
        return b;
    }

    void adopt(uint64_t base, bool marked) const
    {
        const std::vector<unsigned char> b = head(base, marked);
        f->takeFirstHeader(b.data());
        f->freeDirty = false;
        f->freeBroken = false;
        f->fileEnd = base + pages * kPage;
    }

    TreeLayout layout() const
    {
        TreeLayout t;
        t.headSpan = kHeadSpan;
        t.pageSize = kPage;
        t.pageBytes = pages * kPage;
        t.writePages = [this](uint64_t base) { writePages(base); };
        t.head = [this](uint64_t base, bool marked) { return head(base, marked); };
        t.adopt = [this](uint64_t base, bool marked) { adopt(base, marked); };
        return t;
    }

    std::shared_ptr<CdxFile> f;
    CdxTagHeader dh;
    CdxTagHeader h;
    std::string name;
    const SortedKeys& sorted;
    bool binary;
    std::vector<std::pair<size_t, size_t>> leaves;
    size_t pages = 0;
    uint32_t rootAfterBase = 0;
};

std::shared_ptr<CdxFile> CdxTree::createFile(const std::string& path, const std::string& tagName,
                                             CdxTagHeader h, const SortedKeys& sorted,
                                             bool binaryKeys, uint32_t& tagHeaderOff)
{
    auto f = std::make_shared<CdxFile>();
    if (!f->file.open(path, true, false))
        throw IoFailure("Datei kann nicht angelegt werden: " + errorText(errno, path));
    f->freeList = kCdxNone;
    const CdxBuilder build(f, tagName, std::move(h), sorted, binaryKeys);
    writeTree(f->file, build.layout());
    tagHeaderOff = CdxBuilder::kTagHeaderOff;
    return f;
}

std::shared_ptr<CdxFile> CdxTree::rewriteFile(const std::string& path, const std::string& tagName,
                                              CdxTagHeader h, const SortedKeys& sorted,
                                              bool binaryKeys, uint32_t& tagHeaderOff)
{
    auto f = std::make_shared<CdxFile>();
    if (!f->file.open(path, false, false))
        throw IoFailure("Datei kann nicht geöffnet werden: " + errorText(errno, path),
                        Error::refusedForRights(errno) || errno == kLinkedFile ? path
                                                                               : std::string());
    // The first header as it stands: the mark goes into it as its other writers left it. The
    // new tree's counter follows the file's: a workstation that keeps pages of the old tree
    // (read at any counter up to this one) sees the change at its next lock, also where the
    // new tree has the old one's shape.
    f->reload();
    const CdxBuilder build(f, tagName, std::move(h), sorted, binaryKeys, f->counter + 1);
    rewriteTree(f->file, build.layout());
    tagHeaderOff = CdxBuilder::kTagHeaderOff;
    return f;
}

std::shared_ptr<CdxFile> CdxTree::openFile(const std::string& path, bool readOnly,
                                           int readLockWaitMs)
{
    auto f = std::make_shared<CdxFile>();
    if (!f->file.open(path, false, readOnly, readLockWaitMs))
        throw IoFailure("Datei kann nicht geöffnet werden: " + errorText(errno, path),
                        Error::refusedForRights(errno) || errno == kLinkedFile ? path
                                                                               : std::string());
    f->reload();
    if (f->fileEnd < 3 * kPage)
        throw CorruptPage("Datei ist zu kurz");
    return f;
}

std::vector<std::pair<std::string, uint32_t>>
CdxTree::readDirectory(const std::shared_ptr<CdxFile>& f)
{
    CdxTagHeader dh = readTagHeader(*f, 0);
    if (dh.keyLen > 64)
        throw CorruptPage("unmögliches Schlüsselverzeichnis");
    CdxTree dir(f, dh, false);
    std::vector<std::pair<std::string, uint32_t>> tags;
    const uint64_t budget = dir.pageBudget() * 64 + 16;
    for (bool ok = dir.first(); ok; ok = dir.next()) {
        std::string name = dir.current().key;
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0'))
            name.pop_back();
        for (char& c : name)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        tags.emplace_back(name, dir.current().recno);
        if (tags.size() > budget)
            throw CorruptPage("Schleife im Schlüsselverzeichnis");
    }
    return tags;
}

} // namespace xbase::detail
