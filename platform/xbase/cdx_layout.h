// Internal to the CDX tree's sources: the page size and the measures of the compressed leaf
// format (bits per record number, shared and trailing counts; the bytes a leaf's entries take).
#pragma once

#include "platform/xbase/index_tree.h"

#include <algorithm>
#include <cstdint>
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

inline size_t trailOf(std::string_view k, char t)
{
    size_t n = 0;
    while (n < k.size() && k[k.size() - 1 - n] == t)
        ++n;
    return n;
}

inline size_t dupOf(std::string_view prev, std::string_view k, size_t limit)
{
    size_t n = 0;
    const size_t m = std::min({prev.size(), k.size(), limit});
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
