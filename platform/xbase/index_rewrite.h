// Internal: how a tree built from sorted keys reaches its file, for both layouts (NtxTree,
// CdxTree): a new file written from its start, or a file that holds an index already rewritten in
// place.
//
// A rewrite in place (where the file may not be replaced by renaming a new one over it) keeps
// this order, the file's data synced where a server that loses power must not keep a later write
// without an earlier one:
//   1. the journal beside the file is emptied and the mark of a change in progress set in the
//      header as it stands (the old tree stays whole; from here on this engine rebuilds the file
//      before it trusts it); the new tree's pages are written behind everything the old tree and
//      the new tree's final place take; sync;
//   2. the headers that point at those pages, in one write: the file holds the whole new tree,
//      still marked; sync;
//   3. the same pages at their final place right after the headers; sync; the headers that point
//      there, in one write; sync;
//   4. the file is cut to the new tree's end and the mark cleared: the file is byte for byte
//      what writeTree makes, but for its change counter, which follows the old file's (so that
//      a workstation that kept pages of the old tree reads the new one).
// A writer killed at any step leaves the old file unmarked (before 1), or a marked file that
// holds a whole tree, the old or the new one, which other xBase software walks as it is and this
// engine rebuilds. A failed write ends the rewrite with the file as usable as it was: before the
// headers of step 2 the old tree with its mark as it was, after them the new tree, unmarked.
#pragma once

#include "platform/xbase/shared_index_file.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace xbase::detail
{

// A tree built from sorted keys as its layout puts it into a file: a block of headers from the
// file's start, then its pages, which point at each other by their offsets.
struct TreeLayout {
    uint64_t headSpan = 0;  // bytes of the headers from the file's start (a multiple of pageSize)
    uint64_t pageSize = 0;  // of the pages
    uint64_t pageBytes = 0; // the pages together
    // Writes the pages as they stand with the first at `base` (headSpan or further on).
    std::function<void(uint64_t base)> writePages;
    // The headers [0, headSpan) of the tree whose pages start at `base`, carrying the mark
    // `marked`.
    std::function<std::vector<unsigned char>(uint64_t base, bool marked)> head;
    // Those headers reached the file: the layout takes them as the file's (its stamp, its root).
    std::function<void(uint64_t base, bool marked)> adopt;
};

// Brings what was written to the file onto the disk before anything written after it (the
// fault step "index.sync:" and its path); throws IoFailure when it cannot.
void syncData(SharedIndexFile& file);

// Writes the tree into a file opened empty: the pages after the headers, synced, then the
// headers (which the caller syncs).
void writeTree(SharedIndexFile& file, const TreeLayout& tree);

// Rewrites the index file open as `file` (opened for writing, the table held alone by the caller)
// in place, as above. Throws IoFailure when a write fails, after the file was left as usable as
// it was.
void rewriteTree(SharedIndexFile& file, const TreeLayout& tree);

} // namespace xbase::detail
