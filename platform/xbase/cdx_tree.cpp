// FoxPro compound compact index layout (.CDX): headers, the compressed leaf codec, B+tree
// insert/delete with splits and page release, and the cursor.
#include "platform/xbase/cdx_tree.h"
#include "platform/xbase/bytes.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace xbase::detail
{

namespace
{

constexpr uint32_t kPage = 512;

int bitsFor(uint64_t v)
{
    int b = 0;
    while (b < 64 && (v >> b) != 0)
        ++b;
    return b;
}

struct LeafLayout {
    int nbytes;
    int recBits;
    int dupBits;
    int trailBits;
};

LeafLayout layoutFor(uint32_t maxRec, int keyLen)
{
    const int kb = bitsFor(uint64_t(keyLen));
    const int rb = std::max(bitsFor(maxRec), 8);
    const int nbytes = std::max(3, (rb + 2 * kb + 7) / 8);
    return LeafLayout{nbytes, std::min(32, nbytes * 8 - 2 * kb), kb, kb};
}

size_t trailOf(std::string_view k, char t)
{
    size_t n = 0;
    while (n < k.size() && k[k.size() - 1 - n] == t)
        ++n;
    return n;
}

size_t dupOf(std::string_view prev, std::string_view k, size_t limit)
{
    size_t n = 0;
    const size_t m = std::min({prev.size(), k.size(), limit});
    while (n < m && prev[n] == k[n])
        ++n;
    return n;
}

size_t storedLen(const std::string* prev, const std::string& k, int keyLen, char trail)
{
    const size_t t = trailOf(k, trail);
    const size_t d = prev ? dupOf(*prev, k, size_t(keyLen) - t) : 0;
    return size_t(keyLen) - d - t;
}

size_t leafBytes(const std::vector<Entry>& e, int keyLen, char trail)
{
    uint32_t maxRec = 0;
    size_t stored = 0;
    const std::string* prev = nullptr;
    for (const Entry& x : e) {
        maxRec = std::max(maxRec, x.recno);
        const size_t t = trailOf(x.key, trail);
        const size_t d = prev ? dupOf(*prev, x.key, size_t(keyLen) - t) : 0;
        stored += size_t(keyLen) - d - t;
        prev = &x.key;
    }
    return 24 + e.size() * size_t(layoutFor(maxRec, keyLen).nbytes) + stored;
}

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
    changeId = uint64_t(get32(b + kCdxChangeIdOffset)) | uint64_t(get32(b + kCdxChangeIdOffset + 4))
                                                             << 32;
}

void CdxFile::putFirstHeader(unsigned char* b) const
{
    put32(b + 4, freeList);
    put32be(b + 8, counter);
    b[kChangeMarkOffset] = changeMark ? 1 : 0;
    put32(b + kCdxChangeIdOffset, uint32_t(changeId));
    put32(b + kCdxChangeIdOffset + 4, uint32_t(changeId >> 32));
}

void CdxFile::writeChangeMark(bool on)
{
    if (changeMark == on)
        return;
    changeMark = on;
    freeDirty = true;
    writeFreeList();
}

void CdxTree::setChangeId(uint64_t id)
{
    f_->changeId = id;
    f_->freeDirty = true;
    f_->writeFreeList();
}

// ---------------------------------------------------------------------------------------------
// Headers

CdxTagHeader CdxTree::parseTagHeader(const unsigned char* b, uint32_t off, uint64_t fileSize)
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
    if (h.root % kPage != 0 || h.root < kPage || uint64_t(h.root) + kPage > fileSize)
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
    return parseTagHeader(b, off, f.fileEnd);
}

void CdxTree::writeHeader()
{
    unsigned char b[2 * kPage] = {};
    put32(b, h_.root);
    put32(b + 4, h_.headerOff == 0 ? f_->freeList : kCdxNone);
    put32be(b + 8, h_.version);
    put16(b + 12, h_.keyLen);
    b[14] = h_.options;
    b[15] = h_.signature;
    put16(b + 502, h_.descending ? 1 : 0);
    const std::string key = h_.keyExpr.substr(0, 400);
    const std::string fe = h_.forExpr.substr(0, 510 - key.size() - 1);
    put16(b + 504, uint32_t(key.size() + 1)); // FOR expression position
    put16(b + 506, uint32_t(fe.size() + 1));  // FOR expression length
    put16(b + 508, 0);                        // key expression position
    put16(b + 510, uint32_t(key.size() + 1)); // key expression length
    std::memcpy(b + 512, key.data(), key.size());
    std::memcpy(b + 512 + key.size() + 1, fe.data(), fe.size());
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
    p.off = off;
    const unsigned attr = get16(b);
    const unsigned n = get16(b + 2);
    p.left = get32(b + 4);
    p.right = get32(b + 8);
    if (attr > 3)
        throw CorruptPage("unbekannte Seitenart in Seite " + std::to_string(off));
    p.leaf = (attr & 2) != 0;
    const std::string where = " in Seite " + std::to_string(off);
    if (!p.leaf) {
        if (n * size_t(keyLen + 8) > 500)
            throw CorruptPage("unmögliche Schlüsselzahl" + where);
        p.e.resize(n);
        for (unsigned i = 0; i < n; ++i) {
            const unsigned char* it = b + 12 + i * size_t(keyLen + 8);
            p.e[i].key.assign(reinterpret_cast<const char*>(it), size_t(keyLen));
            p.e[i].recno = get32be(it + keyLen);
            p.e[i].child = get32be(it + keyLen + 4);
            if (p.e[i].child % kPage != 0 || p.e[i].child == 0)
                throw CorruptPage("unmöglicher Seitenverweis" + where);
        }
        return p;
    }
    const uint32_t recMask = get32(b + 14);
    const unsigned dupMask = b[18], trailMask = b[19];
    const unsigned recBits = b[20], dupBits = b[21], trailBits = b[22], nbytes = b[23];
    if (nbytes < 1 || nbytes > 8 || recBits > 32 || dupBits > 8 || trailBits > 8 ||
        recBits + dupBits + trailBits > nbytes * 8)
        throw CorruptPage("unmögliche Packung der Einträge" + where);
    if (24 + size_t(n) * nbytes > kPage)
        throw CorruptPage("unmögliche Schlüsselzahl" + where);
    const char trail = binaryKeys ? '\0' : ' ';
    size_t pos = kPage;
    const size_t floor = 24 + size_t(n) * nbytes;
    std::string prev;
    p.e.resize(n);
    for (unsigned i = 0; i < n; ++i) {
        uint64_t v = 0;
        for (unsigned k = 0; k < nbytes; ++k)
            v |= uint64_t(b[24 + i * nbytes + k]) << (8 * k);
        const uint32_t recno = uint32_t(v & recMask);
        const size_t dup = size_t((v >> recBits) & dupMask);
        const size_t tr = size_t((v >> (recBits + dupBits)) & trailMask);
        if (dup + tr > size_t(keyLen) || dup > prev.size())
            throw CorruptPage("unmögliche Schlüsselpackung" + where);
        const size_t stored = size_t(keyLen) - dup - tr;
        if (pos < floor + stored)
            throw CorruptPage("Schlüssel überlappen" + where);
        pos -= stored;
        std::string key = prev.substr(0, dup);
        key.append(reinterpret_cast<const char*>(b + pos), stored);
        key.append(tr, trail);
        p.e[i].recno = recno;
        p.e[i].key = key;
        prev = std::move(key);
    }
    return p;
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
        for (int k = 0; k < L.nbytes; ++k)
            b[24 + i * size_t(L.nbytes) + size_t(k)] = uint8_t(v >> (8 * k));
        const size_t stored = size_t(kl) - d - t;
        pos -= stored;
        std::memcpy(b + pos, key.data() + d, stored);
        prev = key;
    }
    put16(b + 12, uint32_t(pos - (24 + n * size_t(L.nbytes))));
}

bool CdxTree::fits(const Page& p) const
{
    if (!p.leaf)
        return p.e.size() * size_t(h_.keyLen + 8) <= 500;
    if (!p.sizeValid)
        return leafBytes(p.e, h_.keyLen, binary_ ? '\0' : ' ') <= kPage;
    return 24 + p.e.size() * size_t(layoutFor(p.maxRec, h_.keyLen).nbytes) + p.stored <= kPage;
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

std::shared_ptr<CdxFile> CdxTree::createFile(const std::string& path, const std::string& tagName,
                                             CdxTagHeader h, const SortedKeys& sorted,
                                             bool binaryKeys, uint32_t& tagHeaderOff)
{
    auto f = std::make_shared<CdxFile>();
    if (!f->file.open(path, true, false))
        throw IoFailure("Datei kann nicht angelegt werden");
    // Directory: header at 0, its single leaf at 1024; the tag header follows at 1536.
    tagHeaderOff = 3 * kPage;
    CdxTagHeader dh;
    dh.headerOff = 0;
    dh.root = 2 * kPage;
    dh.keyLen = 10;
    dh.options = 0xE0;
    dh.version = 1;
    std::string name = tagName.substr(0, 10);
    name.resize(10, ' ');
    std::vector<Entry> dirEntries{Entry{name, tagHeaderOff, 0}};

    const uint32_t base = tagHeaderOff + 2 * kPage;
    h.headerOff = tagHeaderOff;
    h.version = 1;

    // The leaves on consecutive pages from `base`, then the inner levels above them, level by
    // level; the pages of a level are linked to their neighbours.
    const auto leaves = layoutLeaves(sorted, h.keyLen, binaryKeys);
    uint32_t next = base;
    std::vector<Entry> children; // per page of the level below: its last key and its offset
    children.reserve(leaves.size());
    for (const auto& [from, to] : leaves) {
        if (to > from)
            children.push_back(Entry{std::string(sorted.key(to - 1)), sorted.recno(to - 1), next});
        next += kPage;
    }
    std::vector<Page> inner;
    uint32_t root = base;
    const size_t cap = size_t(500 / (h.keyLen + 8));
    for (size_t count = leaves.size(); count > 1;) {
        const size_t groups = (count + cap - 1) / cap;
        std::vector<Entry> up;
        size_t child = 0;
        const size_t first = inner.size();
        for (size_t g = 0; g < groups; ++g) {
            const size_t cnt = count / groups + (g < count % groups ? 1 : 0);
            Page p;
            p.off = next;
            p.leaf = false;
            next += kPage;
            for (size_t k = 0; k < cnt; ++k, ++child)
                p.e.push_back(std::move(children[child]));
            up.push_back(Entry{p.e.back().key, p.e.back().recno, p.off});
            inner.push_back(std::move(p));
        }
        for (size_t i = first; i < inner.size(); ++i) {
            inner[i].left = i > first ? inner[i - 1].off : kCdxNone;
            inner[i].right = i + 1 < inner.size() ? inner[i + 1].off : kCdxNone;
        }
        children = std::move(up);
        count = groups;
        if (count == 1)
            root = inner.back().off;
    }
    h.root = root;
    f->fileEnd = next;
    f->freeList = kCdxNone;
    f->counter = dh.version;

    CdxTree dir(f, dh, false);
    CdxTree tag(f, h, binaryKeys);
    dir.writeHeader();
    unsigned char b[kPage];
    Page dirLeaf;
    dirLeaf.off = dh.root;
    dirLeaf.leaf = true;
    dirLeaf.e = dirEntries;
    dir.encodePage(dirLeaf, b);
    f->file.write(dh.root, b, kPage);
    tag.writeHeader();
    PageSink out(f->file, base, kPage);
    for (size_t j = 0; j < leaves.size(); ++j) {
        unsigned char* pb = out.next();
        // Plain copies, not a structured binding: the lambdas below capture them.
        const size_t from = leaves[j].first, to = leaves[j].second;
        const uint32_t off = base + uint32_t(j) * kPage;
        std::memset(pb, 0, kPage);
        put16(pb, 2u | (off == root ? 1u : 0u));
        put16(pb + 2, uint32_t(to - from));
        put32(pb + 4, j > 0 ? off - kPage : kCdxNone);
        put32(pb + 8, j + 1 < leaves.size() ? off + kPage : kCdxNone);
        tag.encodeLeafEntries(
            pb, to - from, [&](size_t i) { return sorted.key(from + i); },
            [&](size_t i) { return sorted.recno(from + i); });
    }
    for (const Page& p : inner)
        tag.encodePage(p, out.next());
    out.finish();
    return f;
}

std::shared_ptr<CdxFile> CdxTree::openFile(const std::string& path, bool readOnly)
{
    auto f = std::make_shared<CdxFile>();
    if (!f->file.open(path, false, readOnly))
        throw IoFailure("Datei kann nicht geöffnet werden",
                        Error::refusedForRights(errno) ? path : std::string());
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

// ---------------------------------------------------------------------------------------------
// Tree

CdxTree::CdxTree(std::shared_ptr<CdxFile> file, CdxTagHeader header, bool binaryKeys)
    : PagedTree(kPage), f_(std::move(file)), h_(std::move(header)), binary_(binaryKeys),
      seenCounter_(f_->counter)
{
}

Page CdxTree::readPage(uint32_t off)
{
    unsigned char b[kPage];
    f_->file.read(off, b, kPage);
    return decodePage(b, off, h_.keyLen, binary_);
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
    return leafBytes(p.e, h_.keyLen, binary_ ? '\0' : ' ') < kPage / 2;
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
        leaf.e.erase(leaf.e.begin() + path_.back().idx);
        leaf.sizeValid = false;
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
CdxTagHeader CdxTree::reloadHeaders()
{
    const uint32_t off = h_.headerOff;
    if (off < kPage || off > kNearHeader || off % kPage != 0) {
        f_->reload();
        return readTagHeader(*f_, off);
    }
    const uint64_t size = f_->file.size();
    f_->fileEnd = size - size % kPage;
    f_->freeDirty = false;
    f_->freeBroken = false;
    if (uint64_t(off) + 2 * kPage > f_->fileEnd)
        throw CorruptPage("Kopf eines Schlüssels außerhalb der Datei");
    std::vector<unsigned char> b(size_t(off) + 2 * kPage);
    f_->file.read(0, b.data(), b.size());
    f_->takeFirstHeader(b.data());
    return parseTagHeader(b.data() + off, off, f_->fileEnd);
}

// Pages with unwritten changes stay; the header and the file size are read anew, and the clean
// pages are kept only while they show that nobody wrote the tag since: every writer raises the
// file's counter (and this engine the tag's version too) with each written change.
void CdxTree::dropCache()
{
    if (hasUnwrittenPages() || headerDirty_ || f_->freeDirty) {
        dropCleanPagesAndCursor();
        return;
    }
    path_.clear();
    const uint64_t endBefore = f_->fileEnd;
    const uint32_t freeBefore = f_->freeList;
    // The headers read now are the file's under the lock: their bytes stay known for the journal
    // of the next change also when the pages read before are forgotten.
    auto older = f_->file.takeReads();
    CdxTagHeader h = reloadHeaders();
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
