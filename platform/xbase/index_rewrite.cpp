// How a tree built from sorted keys reaches its file (see index_rewrite.h).
#include "platform/xbase/index_rewrite.h"

#include <algorithm>
#include <cstring>

namespace xbase::detail
{

namespace
{

uint64_t roundUp(uint64_t n, uint64_t unit)
{
    return (n + unit - 1) / unit * unit;
}

// The bytes [0, n) of the file, or nothing when it holds fewer or they cannot be read.
std::vector<unsigned char> headOnFile(SharedIndexFile& file, uint64_t n)
{
    std::vector<unsigned char> b(n);
    try {
        file.forgetSize();
        if (file.size() < n)
            return {};
        file.read(0, b.data(), b.size());
    } catch (const std::exception&) {
        return {};
    }
    return b;
}

} // namespace

void syncData(SharedIndexFile& file)
{
    file.syncWrites();
}

void writeTree(SharedIndexFile& file, const TreeLayout& tree)
{
    tree.writePages(tree.headSpan);
    // The headers make the file an index: they reach the disk only after every page they point
    // at, so that a power cut never keeps a file under its name (a new index file is written
    // under the name it keeps) whose headers look sound beside a page the disk lost.
    syncData(file);
    const std::vector<unsigned char> head = tree.head(tree.headSpan, false);
    file.write(0, head.data(), head.size());
    tree.adopt(tree.headSpan, false);
}

void rewriteTree(SharedIndexFile& file, const TreeLayout& tree)
{
    const uint64_t oldSize = file.size();
    unsigned char mark = 0;
    if (oldSize > kChangeMarkOffset)
        file.read(kChangeMarkOffset, &mark, 1);
    const bool wasMarked = mark != 0;
    file.holdAlone();
    try {
        file.beginDirect(); // the journal emptied, then the mark set
    } catch (...) {
        file.unlock();
        throw;
    }

    const uint64_t front = tree.headSpan;
    const uint64_t end = front + tree.pageBytes;
    // Behind the old tree and behind the new tree's final place: neither is touched there.
    const uint64_t aside = std::max(roundUp(oldSize, tree.pageSize), end);
    // Whether the headers on file, and the pages they point at, are on the disk: not from a
    // header write until the sync after it.
    bool headOnDisk = true;
    const auto sync = [&] {
        syncData(file);
        headOnDisk = true;
    };
    // Which tree the headers on file point at: the old one, the new one (at either place), or
    // none that can be told (a header write failed and left neither the old nor the new bytes).
    enum class Points { Old, New, Unknown };
    Points points = Points::Old;
    std::vector<unsigned char> before = headOnFile(file, front);
    const auto switchTo = [&](uint64_t base) {
        const std::vector<unsigned char> head = tree.head(base, true);
        try {
            file.write(0, head.data(), head.size());
        } catch (...) {
            const std::vector<unsigned char> now = headOnFile(file, front);
            if (now == head) {
                points = Points::New;
                headOnDisk = false;
                tree.adopt(base, true);
            } else if (now != before || now.empty()) {
                points = Points::Unknown;
            }
            throw;
        }
        points = Points::New;
        headOnDisk = false;
        tree.adopt(base, true);
        before = head;
    };
    try {
        // The mark and the pages aside may reach the disk in any order: the old tree is whole
        // either way, and garbage past its end is nobody's. What the headers point at is on the
        // disk before they do, and they point at the pages aside before the old tree goes.
        tree.writePages(aside);
        sync();
        switchTo(aside);
        sync();
        tree.writePages(front);
        sync();
        switchTo(front);
        sync();
        // The file cut and the mark cleared, in either order: both leave the new tree whole.
        file.truncate(end);
        file.clearMark();
    } catch (...) {
        // Back to a file as usable as before: the old tree as it stood (its mark as it was), or
        // the new tree unmarked once the headers point at it and they are on the disk with its
        // pages. Headers that cannot be told, or that a failed sync leaves unknown on the disk,
        // keep the mark, so that the file is rebuilt before anyone trusts it; so does the mark
        // of a writer that died in the middle of its change, which goes only with a rebuild that
        // ended whole.
        try {
            if (points == Points::Old) {
                file.truncate(oldSize);
                if (!wasMarked)
                    file.clearMark();
            } else if (points == Points::New && headOnDisk && !wasMarked) {
                file.clearMark();
            }
        } catch (const std::exception&) {
            // The mark stays on the file.
        }
        file.end();
        file.unlock();
        throw;
    }
    file.end();
    file.unlock();
}

} // namespace xbase::detail
