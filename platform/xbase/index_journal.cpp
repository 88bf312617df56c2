// The journal of a change to a shared index file (see index_journal.h).
//
// Layout (little-endian):
//   0   4  "XBJ1" (a change for one record) or "XBJ2" (for several)
//   4   4  CRC-32 of every byte from 8 to the length
//   8   4  length of the journal in bytes (the file may be longer: a journal is written over
//          an older one without cutting the file first)
//   12  2  length of the index file's name, then the name (upper case, without folder)
//   ..  8  the index file's size before the change
//   ..  4  "XBJ2" only: the number of records, then per record:
//   ..  4  record number
//   ..  1  1 when the record existed (its former image follows), else 0
//   ..  4  length of the record image, then the image
//   ..  4  number of ranges, then per range: offset (8), length (4), the former bytes
//   ..  4  number of stamp ranges, then per range: offset (8), length (4), the bytes the file
//          carries there while the change's mark is set
//   ..  8  the index file's size after the change
//   ..  4  the page size the sums below are taken by
//   ..  4  per range (in the order above) and per piece of it between two multiples of the
//          page size: the CRC-32 of the piece as the change writes it, with the stamp over it
// A journal without the stamp or without the sums of the ranges after the change (as earlier
// versions of the program wrote) is not followed; those versions take a journal with them for
// torn and do not follow it either.
#include "platform/xbase/index_journal.h"

#include "platform/xbase/bytes.h"
#include "platform/xbase/data_file.h"
#include "platform/xbase/durable_names.h"
#include "platform/xbase/error.h"
#include "platform/xbase/io_count.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace xbase::detail
{

namespace
{

constexpr char kMagic[4] = {'X', 'B', 'J', '1'};
constexpr char kMagicRecords[4] = {'X', 'B', 'J', '2'};
constexpr size_t kFixedHead = 12;

// CRC-32 (the polynomial of zip and PNG), eight bytes per step; `c` is the running register
// (0xFFFFFFFF at the start, inverted at the end).
uint32_t crc32Tables(uint32_t c, const unsigned char* p, size_t n)
{
    using Tables = std::array<std::array<uint32_t, 256>, 8>;
    static const Tables t = [] {
        Tables x{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i;
            for (int k = 0; k < 8; ++k)
                r = (r & 1) ? 0xEDB88320u ^ (r >> 1) : r >> 1;
            x[0][i] = r;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (size_t k = 1; k < 8; ++k)
                x[k][i] = (x[k - 1][i] >> 8) ^ x[0][x[k - 1][i] & 0xFF];
        return x;
    }();
    for (; n >= 8; p += 8, n -= 8) {
        const uint32_t lo = c ^ get32(p);
        const uint32_t hi = get32(p + 4);
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
            t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    for (; n > 0; ++p, --n)
        c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c;
}

#if defined(__x86_64__)
#define EDK_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))
EDK_FOLD_TARGET inline __m128i load128(const unsigned char* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// `x` folded by the constants in `k` onto `next`.
EDK_FOLD_TARGET inline __m128i fold128(__m128i x, __m128i k, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), next),
                         _mm_clmulepi64_si128(x, k, 0x00));
}

// The same register carried over `n` bytes (n >= 64, a multiple of 16) by folding 64 bytes at a
// time with carry-less multiplication (the constants are the bit-reflected powers of x modulo
// the polynomial, and the polynomial with its Barrett quotient, for this polynomial), then a
// Barrett reduction to 32 bits. Several times faster than the tables: a journal and the sums of
// its pages are computed on every change, under the index file's update lock.
EDK_FOLD_TARGET uint32_t crc32Folded(uint32_t c, const unsigned char* p, size_t n)
{
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5k0 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    __m128i x1 = _mm_xor_si128(load128(p), _mm_cvtsi32_si128(int(c)));
    __m128i x2 = load128(p + 16), x3 = load128(p + 32), x4 = load128(p + 48);
    p += 64;
    n -= 64;
    for (; n >= 64; p += 64, n -= 64) {
        x1 = fold128(x1, k1k2, load128(p));
        x2 = fold128(x2, k1k2, load128(p + 16));
        x3 = fold128(x3, k1k2, load128(p + 32));
        x4 = fold128(x4, k1k2, load128(p + 48));
    }
    x1 = fold128(x1, k3k4, x2);
    x1 = fold128(x1, k3k4, x3);
    x1 = fold128(x1, k3k4, x4);
    for (; n >= 16; p += 16, n -= 16)
        x1 = fold128(x1, k3k4, load128(p));
    // 128 bits to 64, then to 32 by Barrett reduction.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4),
                       _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5k0, 0x00));
    __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), poly, 0x00);
    return uint32_t(_mm_extract_epi32(_mm_xor_si128(x1, q), 1));
}
#undef EDK_FOLD_TARGET

bool canFold()
{
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}
#endif

uint32_t crc32(const unsigned char* p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
#if defined(__x86_64__)
    if (n >= 64 && canFold()) {
        const size_t folded = n & ~size_t(15);
        c = crc32Folded(c, p, folded);
        p += folded;
        n -= folded;
    }
#endif
    return crc32Tables(c, p, n) ^ 0xFFFFFFFFu;
}

// The index file's own name as the journal carries it.
std::string indexName(const std::string& indexPath)
{
    std::string n = std::filesystem::path(indexPath).filename().string();
    for (char& c : n)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return n;
}

void put64(unsigned char* p, uint64_t v)
{
    put32(p, uint32_t(v));
    put32(p + 4, uint32_t(v >> 32));
}

uint64_t get64(const unsigned char* p)
{
    return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32;
}

// Reads fields one after the other; every read past the end fails.
struct Reader {
    const unsigned char* p;
    size_t n;
    size_t at = 0;
    bool ok = true;
    const unsigned char* take(size_t k)
    {
        if (!ok || k > n - at) {
            ok = false;
            return nullptr;
        }
        const unsigned char* r = p + at;
        at += k;
        return r;
    }
    uint64_t u64()
    {
        const unsigned char* b = take(8);
        return b ? get64(b) : 0;
    }
    uint32_t u32()
    {
        const unsigned char* b = take(4);
        return b ? get32(b) : 0;
    }
    uint32_t u16()
    {
        const unsigned char* b = take(2);
        return b ? get16(b) : 0;
    }
    std::string bytes(size_t k)
    {
        const unsigned char* b = take(k);
        return b ? std::string(reinterpret_cast<const char*>(b), k) : std::string();
    }
};

} // namespace

uint32_t journalCrc32(const void* bytes, size_t n)
{
    return crc32(static_cast<const unsigned char*>(bytes), n);
}

std::string journalPath(const std::string& indexPath)
{
    return indexPath + ".JNL";
}

std::string encodeJournal(const std::string& indexPath, const JournalContent& j)
{
    std::string out;
    encodeJournalNamed(indexName(indexPath), j, out);
    return out;
}

void encodeJournalNamed(std::string_view name, const JournalContent& j, std::string& out)
{
    size_t total = kFixedHead + 2 + name.size() + 8 + 4 + 4 + (j.stamp.empty() ? 0 : 4 + 8 + 4);
    for (const JournalRange& r : j.ranges)
        total += j.stamp.empty() ? 0 : 4 * r.afterSums.size();
    for (const JournalRecord& rec : j.records)
        total += 9 + (rec.existed ? rec.former.size() : 0);
    for (const JournalRange& r : j.stamp)
        total += 12 + r.bytes.size();
    for (const JournalRange& r : j.ranges)
        total += 12 + r.bytes.size();
    // Written in place into room for all of it (the count of records only when there are
    // several: `total` counts it always), then cut to what was written.
    out.resize(total);
    auto* const head = reinterpret_cast<unsigned char*>(out.data());
    unsigned char* w = head + kFixedHead;
    const auto add = [&](const void* p, size_t k) {
        if (k != 0)
            std::memcpy(w, p, k);
        w += k;
    };
    const auto add32 = [&](uint32_t v) {
        put32(w, v);
        w += 4;
    };
    const auto add64 = [&](uint64_t v) {
        put64(w, v);
        w += 8;
    };
    put16(w, uint32_t(name.size()));
    w += 2;
    add(name.data(), name.size());
    add64(j.sizeBefore);
    const bool several = j.records.size() != 1;
    if (several)
        add32(uint32_t(j.records.size()));
    for (const JournalRecord& rec : j.records) {
        add32(rec.recno);
        *w++ = rec.existed ? 1 : 0;
        add32(uint32_t(rec.existed ? rec.former.size() : 0));
        if (rec.existed)
            add(rec.former.data(), rec.former.size());
    }
    for (const auto* list : {&j.ranges, &j.stamp}) {
        if (list->empty() && list == &j.stamp)
            break;
        add32(uint32_t(list->size()));
        for (const JournalRange& r : *list) {
            add64(r.off);
            add32(uint32_t(r.bytes.size()));
            add(r.bytes.data(), r.bytes.size());
        }
    }
    if (!j.stamp.empty()) {
        add64(j.sizeAfter);
        add32(j.pageSize);
        for (const JournalRange& r : j.ranges)
            for (const uint32_t sum : r.afterSums)
                add32(sum);
    }
    const size_t length = size_t(w - head);
    out.resize(length);
    std::memcpy(head, several ? kMagicRecords : kMagic, 4);
    put32(head + 8, uint32_t(length));
    put32(head + 4, crc32(head + 8, length - 8));
}

bool decodeJournal(const std::string& indexPath, const std::string& bytes, uint64_t indexSize,
                   JournalContent& out, std::string& why)
{
    out = JournalContent{};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const bool several = bytes.size() >= kFixedHead && std::memcmp(p, kMagicRecords, 4) == 0;
    if (bytes.size() < kFixedHead || (!several && std::memcmp(p, kMagic, 4) != 0)) {
        why = "das Änderungsprotokoll ist leer oder kein Änderungsprotokoll";
        return false;
    }
    const uint32_t length = get32(p + 8);
    if (length < kFixedHead || length > bytes.size() || crc32(p + 8, length - 8) != get32(p + 4)) {
        why = "das Änderungsprotokoll ist unvollständig";
        return false;
    }
    Reader r{p, length, kFixedHead};
    const std::string name = r.bytes(r.u16());
    out.sizeBefore = r.u64();
    // Each record takes at least 9 bytes: a count past what the length holds is torn.
    const uint32_t records = several ? r.u32() : 1;
    if (!r.ok || records == 0 || records > (length - r.at) / 9) {
        why = "das Änderungsprotokoll ist unvollständig";
        return false;
    }
    for (uint32_t i = 0; i < records; ++i) {
        JournalRecord rec;
        rec.recno = r.u32();
        const unsigned char* existed = r.take(1);
        rec.existed = existed && *existed == 1;
        const uint32_t recordLen = r.u32();
        rec.former = r.bytes(recordLen);
        if (!r.ok || *existed > 1 || (!rec.existed && recordLen != 0)) {
            why = "das Änderungsprotokoll ist unvollständig";
            return false;
        }
        out.records.push_back(std::move(rec));
    }
    const uint32_t count = r.u32();
    if (!r.ok) {
        why = "das Änderungsprotokoll ist unvollständig";
        return false;
    }
    if (name != indexName(indexPath)) {
        why = "das Änderungsprotokoll gehört zu einer anderen Datei (" + name + ")";
        return false;
    }
    if (out.sizeBefore > indexSize) {
        why = "das Änderungsprotokoll passt nicht zur Größe der Indexdatei";
        return false;
    }

    for (uint32_t i = 0; i < count; ++i) {
        JournalRange range;
        range.off = r.u64();
        const uint32_t n = r.u32();
        range.bytes = r.bytes(n);
        if (!r.ok || n == 0 || range.off > out.sizeBefore || n > out.sizeBefore - range.off) {
            why = "das Änderungsprotokoll nennt Bereiche außerhalb der Indexdatei";
            return false;
        }
        out.ranges.push_back(std::move(range));
    }
    if (r.at == length) {
        why = "das Änderungsprotokoll ist an keine Änderung gebunden";
        return false;
    }
    const uint32_t stamps = r.u32();
    // Each range takes at least 12 bytes: a count past what the length holds is torn.
    for (uint32_t i = 0; r.ok && i < stamps && stamps <= (length - r.at) / 12 + i; ++i) {
        JournalRange range;
        range.off = r.u64();
        range.bytes = r.bytes(r.u32());
        if (!r.ok)
            break;
        if (range.bytes.empty() || range.off > indexSize ||
            range.bytes.size() > indexSize - range.off) {
            why = "das Änderungsprotokoll nennt Bereiche außerhalb der Indexdatei";
            return false;
        }
        out.stamp.push_back(std::move(range));
    }
    if (!r.ok || stamps == 0 || out.stamp.size() != stamps) {
        why = "das Änderungsprotokoll ist unvollständig";
        return false;
    }
    if (r.at == length) {
        why = "das Änderungsprotokoll stammt von einer früheren Programmversion";
        return false;
    }
    out.sizeAfter = r.u64();
    out.pageSize = r.u32();
    if (!r.ok || out.pageSize == 0 || out.pageSize > 65536) {
        why = "das Änderungsprotokoll ist unvollständig";
        return false;
    }
    for (JournalRange& range : out.ranges) {
        const uint64_t pieces = (range.off + range.bytes.size() + out.pageSize - 1) / out.pageSize -
                                range.off / out.pageSize;
        if (pieces > (length - r.at) / 4) {
            why = "das Änderungsprotokoll ist unvollständig";
            return false;
        }
        for (uint64_t k = 0; k < pieces; ++k)
            range.afterSums.push_back(r.u32());
    }
    if (!r.ok || r.at != length) {
        why = "das Änderungsprotokoll ist unvollständig";
        return false;
    }
    if (out.sizeAfter < out.sizeBefore) {
        why = "das Änderungsprotokoll passt nicht zur Größe der Indexdatei";
        return false;
    }
    return true;
}

bool journalFits(const JournalContent& j, const JournalShape& shape, std::string& why)
{
    const auto refuse = [&](const std::string& what) {
        why = "das Änderungsprotokoll passt nicht zur Indexdatei (" + what + ")";
        return false;
    };
    if (j.records.empty() || j.records.size() > kMaxJournalRecords)
        return refuse(std::to_string(j.records.size()) + " Sätze");
    const uint64_t page = shape.pageSize;
    if (j.pageSize != page)
        return refuse("Seitengröße " + std::to_string(j.pageSize));
    uint64_t bytes = 0;
    for (const JournalRange& r : j.ranges) {
        const uint64_t end = r.off + r.bytes.size();
        const bool wholePages = r.off % page == 0 && r.bytes.size() % page == 0;
        if (!wholePages && end > shape.headerSpan)
            return refuse("Bereich bei " + std::to_string(r.off) + " ist keine ganze Seite");
        bytes += r.bytes.size();
    }
    // A change writes at most the pages its journal could hold; a growth past that is no
    // change of this program.
    if (j.sizeAfter - j.sizeBefore > kMaxJournalBytes + bytes)
        return refuse("Größe nach der Änderung");
    if (j.stamp.size() != shape.stamp.size())
        return refuse("Kennung der Änderung");
    for (size_t i = 0; i < j.stamp.size(); ++i)
        if (j.stamp[i].off != shape.stamp[i].first ||
            j.stamp[i].bytes.size() != shape.stamp[i].second)
            return refuse("Kennung der Änderung");
    return true;
}

void layStamp(uint64_t off, std::string& bytes, const std::vector<JournalRange>& stamp)
{
    for (const JournalRange& s : stamp) {
        const uint64_t from = std::max(off, s.off);
        const uint64_t to = std::min<uint64_t>(off + bytes.size(), s.off + s.bytes.size());
        if (from < to)
            std::memcpy(bytes.data() + (from - off), s.bytes.data() + (from - s.off),
                        size_t(to - from));
    }
}

namespace
{
// Calls f(at, n) for each piece of [off, off + n) between two multiples of `page`.
template <class F> void forEachPiece(uint64_t off, uint64_t n, uint64_t page, F f)
{
    for (uint64_t at = off; at < off + n;) {
        const uint64_t to = std::min(off + n, (at / page + 1) * page);
        f(at, to - at);
        at = to;
    }
}
} // namespace

std::vector<uint32_t> pageSums(uint64_t off, std::string bytes,
                               const std::vector<JournalRange>& stamp, uint32_t pageSize)
{
    std::vector<uint32_t> sums;
    pageSums(off, std::string_view(bytes), stamp, pageSize, sums);
    return sums;
}

void pageSums(uint64_t off, std::string_view bytes, const std::vector<JournalRange>& stamp,
              uint32_t pageSize, std::vector<uint32_t>& out)
{
    out.clear();
    // Only a piece the stamp meets is copied to lay the stamp over it.
    thread_local std::string stamped;
    forEachPiece(off, bytes.size(), pageSize, [&](uint64_t at, uint64_t n) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + (at - off));
        const bool meets = std::any_of(stamp.begin(), stamp.end(), [&](const JournalRange& s) {
            return s.off < at + n && at < s.off + s.bytes.size();
        });
        if (!meets) {
            out.push_back(crc32(p, size_t(n)));
            return;
        }
        stamped.assign(reinterpret_cast<const char*>(p), size_t(n));
        layStamp(at, stamped, stamp);
        out.push_back(crc32(reinterpret_cast<const unsigned char*>(stamped.data()), size_t(n)));
    });
}

bool journalMatchesFile(int fd, const JournalContent& j, std::string& why)
{
    struct stat st {
    };
    if (io::fstat(fd, &st) != 0) {
        why = "die Indexdatei kann nicht gelesen werden";
        return false;
    }
    if (uint64_t(st.st_size) > j.sizeAfter) {
        why = "die Indexdatei ist nach der Änderung weiter gewachsen";
        return false;
    }
    for (const JournalRange& r : j.ranges) {
        std::string now(r.bytes.size(), '\0');
        if (!preadAll(fd, now.data(), now.size(), off_t(r.off))) {
            why = "die Indexdatei kann nicht gelesen werden";
            return false;
        }
        layStamp(r.off, now, j.stamp);
        std::string before = r.bytes;
        layStamp(r.off, before, j.stamp);
        // Page by page: each holds its former bytes or the change's.
        const std::vector<uint32_t> sums = pageSums(r.off, now, {}, j.pageSize);
        size_t k = 0;
        bool ok = sums.size() == r.afterSums.size();
        forEachPiece(r.off, now.size(), j.pageSize, [&](uint64_t at, uint64_t n) {
            const size_t from = size_t(at - r.off);
            ok = ok && (now.compare(from, size_t(n), before, from, size_t(n)) == 0 ||
                        sums[k] == r.afterSums[k]);
            ++k;
        });
        if (!ok) {
            why = "die Indexdatei enthält bei " + std::to_string(r.off) +
                  " Bytes einer anderen Änderung";
            return false;
        }
    }
    return true;
}

bool journalToFollow(int fd, const std::string& indexPath, uint64_t indexSize,
                     const JournalShape& shape, JournalContent& out, std::string& why)
{
    return readJournal(indexPath, indexSize, out, why) && journalFits(out, shape, why) &&
           journalBelongs(fd, out, why) && journalMatchesFile(fd, out, why);
}

bool readJournal(const std::string& indexPath, uint64_t indexSize, JournalContent& out,
                 std::string& why)
{
    const std::string path = journalPath(indexPath);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = "kein Änderungsprotokoll (" + path + ")";
        return false;
    }
    struct stat st {
    };
    bool ok =
        io::fstat(fd, &st) == 0 && soleRegularFile(st) && uint64_t(st.st_size) <= kMaxJournalBytes;
    std::string bytes;
    if (ok) {
        bytes.resize(size_t(st.st_size));
        ok = preadAll(fd, bytes.data(), bytes.size(), 0);
    }
    ::close(fd);
    if (!ok) {
        why = "das Änderungsprotokoll " + path + " kann nicht gelesen werden";
        return false;
    }
    return decodeJournal(indexPath, bytes, indexSize, out, why);
}

bool journalBelongs(int fd, const JournalContent& j, std::string& why)
{
    for (const JournalRange& range : j.stamp) {
        std::string now(range.bytes.size(), '\0');
        if (!preadAll(fd, now.data(), now.size(), off_t(range.off))) {
            why = "der Kopf der Indexdatei kann nicht gelesen werden";
            return false;
        }
        if (now != range.bytes) {
            why = "das Änderungsprotokoll gehört zu einer anderen Änderung der Indexdatei";
            return false;
        }
    }
    if (j.stamp.empty()) {
        why = "das Änderungsprotokoll ist an keine Änderung gebunden";
        return false;
    }
    return true;
}

namespace
{
// The process's id, asked once per process (a forked child asks anew): a change id is drawn on
// every change, under the index file's lock.
std::atomic<pid_t> g_pid{0};
void forgetPid()
{
    g_pid.store(0, std::memory_order_relaxed);
}
const bool g_pidForgottenAtFork = ::pthread_atfork(nullptr, nullptr, forgetPid) == 0;

uint64_t processId()
{
    pid_t pid = g_pid.load(std::memory_order_relaxed);
    if (pid == 0 || !g_pidForgottenAtFork) {
        pid = ::getpid();
        g_pid.store(pid, std::memory_order_relaxed);
    }
    return uint64_t(pid);
}
} // namespace

uint64_t newChangeId(uint64_t previous)
{
    // Unique enough to tell two changes of one file apart: the time, the process, a counter of
    // this process and the id before it, mixed (splitmix64).
    static std::atomic<uint64_t> drawn{0};
    uint64_t x = previous ^ (processId() << 40) ^
                 uint64_t(std::chrono::system_clock::now().time_since_epoch().count()) ^
                 (drawn.fetch_add(1) + 1) * 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x == 0 || x == previous ? previous + 1 + (previous + 1 == 0) : x;
}

JournalFile::~JournalFile()
{
    close();
}

void JournalFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// Opens the journal at `path` for writing; with `belongsTo` (the index file) a missing one is
// made with that file's mode and group. Only a regular file with one name is taken: writing
// through a second name would change another file.
bool JournalFile::openExisting(const std::string& path, const std::string& belongsTo,
                               std::string& why)
{
    const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const bool create = !belongsTo.empty();
    denied_.clear();
    int fd = -1;
    if (create)
        fd = createDataFile(path, flags | O_EXCL, belongsTo);
    const bool made = fd >= 0;
    if (fd < 0 && (!create || errno == EEXIST))
        fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        const int e = errno;
        why = "das Änderungsprotokoll " + path + " kann nicht geöffnet werden: " + std::strerror(e);
        if (Error::refusedForRights(e))
            denied_ = path;
        return false;
    }
    struct stat st {
    };
    if (io::fstat(fd, &st) != 0 || !soleRegularFile(st)) {
        ::close(fd);
        why = "das Änderungsprotokoll " + path + " ist keine gewöhnliche Datei";
        return false;
    }
    // A journal made here has its name on the disk before any mark relies on it; one whose
    // name cannot be brought there goes again, so that the next change makes it anew.
    if (made && !syncFolder(folderOf(path))) {
        const int e = errno;
        ::unlink(path.c_str());
        ::close(fd);
        why = "das Änderungsprotokoll " + path +
              " kann nicht auf den Datenträger gebracht werden: " + std::strerror(e);
        return false;
    }
    fd_ = fd;
    return true;
}

bool JournalFile::write(const std::string& indexPath, const JournalContent& j, std::string& why,
                        bool sync)
{
    if (fd_ < 0 && !openExisting(journalPath(indexPath), indexPath, why))
        return false;
    if (indexPath != namedFor_) {
        name_ = indexName(indexPath);
        namedFor_ = indexPath;
    }
    std::string& bytes = encoded_;
    encodeJournalNamed(name_, j, bytes);
    if (!pwriteAll(fd_, bytes.data(), bytes.size(), 0)) {
        why = "das Änderungsprotokoll " + journalPath(indexPath) +
              " kann nicht geschrieben werden: " + std::strerror(errno);
        return false;
    }
    if (sync && !syncData(fd_, "journal.sync", journalPath(indexPath))) {
        why = "das Änderungsprotokoll " + journalPath(indexPath) +
              " kann nicht auf den Datenträger gebracht werden: " + std::strerror(errno);
        return false;
    }
    return true;
}

bool JournalFile::clear(const std::string& indexPath, std::string& why)
{
    if (fd_ < 0) {
        const std::string path = journalPath(indexPath);
        std::string ignored;
        if (!openExisting(path, {}, ignored)) {
            // Missing, or nothing a reader would take for a journal (a link, a folder, a second
            // name): there is nothing to empty. A journal that is there but cannot be opened
            // for writing could still be read, so it cannot be left as it is.
            const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                return true;
            struct stat st {
            };
            const bool readable = io::fstat(fd, &st) == 0 && soleRegularFile(st) && st.st_size > 0;
            ::close(fd);
            if (!readable)
                return true;
            why = "das Änderungsprotokoll " + path + " kann nicht geleert werden";
            return false;
        }
    }
    if (io::ftruncate(fd_, 0) != 0) {
        why = "das Änderungsprotokoll " + journalPath(indexPath) +
              " kann nicht geleert werden: " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace xbase::detail
