// Internal to the CDX tree's sources: the page size and the measures of the compressed leaf
// format (bits per record number, shared and trailing counts; the bytes a leaf's entries take).
#pragma once

#include "platform/xbase/index_tree.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace xbase::detail::cdx
{

inline constexpr uint32_t kPage = 512;

inline int bitsFor(uint64_t v)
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

inline LeafLayout layoutFor(uint32_t maxRec, int keyLen)
{
    const int kb = bitsFor(uint64_t(keyLen));
    const int rb = std::max(bitsFor(maxRec), 8);
    const int nbytes = std::max(3, (rb + 2 * kb + 7) / 8);
    return LeafLayout{nbytes, std::min(32, nbytes * 8 - 2 * kb), kb, kb};
}

// Bytes as one word (native order), for the helpers below: the codec measures and packs every
// key of a page whenever it writes or sizes one, so they take eight, four and two bytes at a time
// where they can.
template <class Word, class Byte> Word loadWord(const Byte* p)
{
    Word v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// An entry's packed record number, shared and trailing counts, kept in `n` bytes (1 <= n <= 8),
// least significant first: written by putPacked, read by getPacked.
inline void putPacked(unsigned char* p, uint64_t v, unsigned n)
{
    unsigned k = 0;
    if constexpr (kLittleEndian) {
        if (n >= 4) {
            const auto w = uint32_t(v);
            std::memcpy(p, &w, 4);
            k = 4;
        }
        if (n - k >= 2) {
            const auto w = uint16_t(v >> (8 * k));
            std::memcpy(p + k, &w, 2);
            k += 2;
        }
    }
    for (; k < n; ++k)
        p[k] = uint8_t(v >> (8 * k));
}

inline uint64_t getPacked(const unsigned char* p, unsigned n)
{
    uint64_t v = 0;
    unsigned k = 0;
    if constexpr (kLittleEndian) {
        if (n >= 4) {
            v = loadWord<uint32_t>(p);
            k = 4;
        }
        if (n - k >= 2) {
            v |= uint64_t(loadWord<uint16_t>(p + k)) << (8 * k);
            k += 2;
        }
    }
    for (; k < n; ++k)
        v |= uint64_t(p[k]) << (8 * k);
    return v;
}

// Copies `n` bytes that do not overlap: a key's few stored bytes go without a call, by two
// pieces of eight, four or two bytes that overlap each other inside the range where they fit.
inline void copyBytes(void* dst, const void* src, size_t n)
{
    auto* d = static_cast<unsigned char*>(dst);
    const auto* s = static_cast<const unsigned char*>(src);
    if (n > 16) {
        std::memcpy(d, s, n);
    } else if (n >= 8) {
        const auto a = loadWord<uint64_t>(s), b = loadWord<uint64_t>(s + n - 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + n - 8, &b, 8);
    } else if (n >= 4) {
        const auto a = loadWord<uint32_t>(s), b = loadWord<uint32_t>(s + n - 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + n - 4, &b, 4);
    } else if (n >= 2) {
        const auto a = loadWord<uint16_t>(s), b = loadWord<uint16_t>(s + n - 2);
        std::memcpy(d, &a, 2);
        std::memcpy(d + n - 2, &b, 2);
    } else if (n == 1) {
        *d = *s;
    }
}

// Trailing bytes of `k` equal to `t`.
inline size_t trailOf(std::string_view k, char t)
{
    const char* d = k.data();
    size_t left = k.size(); // bytes before the trailing ones counted so far
    if constexpr (kLittleEndian) {
        // The last byte of a word is its most significant one.
        for (; left >= 8; left -= 8) {
            const uint64_t x =
                loadWord<uint64_t>(d + left - 8) ^ (0x0101010101010101ull * uint8_t(t));
            if (x != 0)
                return k.size() - left + size_t(std::countl_zero(x) / 8);
        }
        if (left >= 4) {
            const uint32_t x = loadWord<uint32_t>(d + left - 4) ^ (0x01010101u * uint8_t(t));
            if (x != 0)
                return k.size() - left + size_t(std::countl_zero(x) / 8);
            left -= 4;
        }
    }
    while (left > 0 && d[left - 1] == t)
        --left;
    return k.size() - left;
}

// Leading bytes `prev` and `k` share, at most `limit`.
inline size_t dupOf(std::string_view prev, std::string_view k, size_t limit)
{
    size_t n = 0;
    const size_t m = std::min({prev.size(), k.size(), limit});
    if constexpr (kLittleEndian) {
        // The first byte of a word is its least significant one.
        for (; m - n >= 8; n += 8) {
            const uint64_t x =
                loadWord<uint64_t>(prev.data() + n) ^ loadWord<uint64_t>(k.data() + n);
            if (x != 0)
                return n + size_t(std::countr_zero(x) / 8);
        }
        if (m - n >= 4) {
            const uint32_t x =
                loadWord<uint32_t>(prev.data() + n) ^ loadWord<uint32_t>(k.data() + n);
            if (x != 0)
                return n + size_t(std::countr_zero(x) / 8);
            n += 4;
        }
    }
    while (n < m && prev[n] == k[n])
        ++n;
    return n;
}

inline size_t storedLen(const std::string* prev, const std::string& k, int keyLen, char trail)
{
    const size_t t = trailOf(k, trail);
    const size_t d = prev ? dupOf(*prev, k, size_t(keyLen) - t) : 0;
    return size_t(keyLen) - d - t;
}

inline size_t leafBytes(const std::vector<Entry>& e, int keyLen, char trail)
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

} // namespace xbase::detail::cdx
