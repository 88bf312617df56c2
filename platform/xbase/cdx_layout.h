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

// Eight bytes as one word (native order), for the counts below: the codec measures every key of
// a page whenever it packs or sizes one, so they compare eight bytes at a time where they can.
inline uint64_t load64(const char* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// An entry's packed record number, shared and trailing counts, kept in `n` bytes (1 <= n <= 8),
// least significant first: written by putPacked, read by getPacked.
inline void putPacked(unsigned char* p, uint64_t v, unsigned n)
{
    unsigned k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (n >= 4) {
            const auto low = uint32_t(v);
            std::memcpy(p, &low, 4);
            k = 4;
        }
    }
    for (; k < n; ++k)
        p[k] = uint8_t(v >> (8 * k));
}

inline uint64_t getPacked(const unsigned char* p, unsigned n)
{
    uint64_t v = 0;
    unsigned k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (n >= 4) {
            uint32_t low;
            std::memcpy(&low, p, 4);
            v = low;
            k = 4;
        }
    }
    for (; k < n; ++k)
        v |= uint64_t(p[k]) << (8 * k);
    return v;
}

// Trailing bytes of `k` equal to `t`.
inline size_t trailOf(std::string_view k, char t)
{
    const uint64_t all = 0x0101010101010101ull * uint8_t(t);
    const char* end = k.data() + k.size();
    size_t n = 0;
    while (k.size() - n >= 8 && load64(end - n - 8) == all)
        n += 8;
    while (n < k.size() && k[k.size() - 1 - n] == t)
        ++n;
    return n;
}

// Leading bytes `prev` and `k` share, at most `limit`.
inline size_t dupOf(std::string_view prev, std::string_view k, size_t limit)
{
    size_t n = 0;
    const size_t m = std::min({prev.size(), k.size(), limit});
    if constexpr (std::endian::native == std::endian::little) {
        while (m - n >= 8) {
            const uint64_t x = load64(prev.data() + n) ^ load64(k.data() + n);
            if (x != 0)
                return n + size_t(std::countr_zero(x) / 8);
            n += 8;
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
