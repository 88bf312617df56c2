// Clipper index layout (.NTX): the tree's moves - insert and delete with splits, merges and the
// release of pages, and the check of the pages a change is about to alter.
#include "platform/xbase/ntx_tree.h"

#include <algorithm>
#include <cstring>

namespace xbase::detail
{

// Descends from the root and records each page with the child slot taken in path_, adds the item
// to the leaf, then walks path_ back up and splits every page that has grown too full. Equal pairs
// of key and record number are not refused.
void NtxTree::insert(const std::string& key, uint32_t recno)
{
    // New items always go into a leaf, after the items that are not greater.
    path_.clear();
    uint32_t off = h_.root;
    for (;;) {
        Page& p = page(off);
        // Finds the first item greater than the pair of key and recno, or e.size() when there is
        // none. That index is both the child slot to descend into and, in a leaf, the insert
        // position.
        size_t lo = 0, hi = p.e.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (cmpPair(p.e[mid], key, recno) <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        push(off, int(lo));
        if (p.leaf)
            break;
        off = child(p, lo);
    }
    // Comes before the first alteration, so a bad page on the path throws while the tree is still
    // as it was.
    checkPath();
    {
        Page& leaf = page(path_.back().off);
        leaf.e.insert(leaf.e.begin() + path_.back().idx, Entry{key, recno, 0});
        touch(leaf);
    }
    // A page may hold maxItem + 1 items for a moment here. With maxItem 4, a page of 5 items
    // splits at m = 2: items 0 and 1 stay, item 2 moves up, items 3 and 4 go to the new page.
    for (size_t level = path_.size() - 1;; --level) {
        Page& node = page(path_[level].off);
        if (node.e.size() <= h_.maxItem)
            break;
        const size_t m = node.e.size() / 2;
        // A copy, because the resize below destroys the item.
        const Entry median = node.e[m];
        Page& r = newPage();
        Page& nodeRef = page(path_[level].off); // newPage may rehash the cache
        r.e.assign(nodeRef.e.begin() + long(m) + 1, nodeRef.e.end());
        r.rightChild = nodeRef.rightChild;
        r.leaf = nodeRef.leaf;
        // The keys under the median's child sort before the median, so that child becomes the
        // rightmost one of the left half.
        nodeRef.rightChild = median.child;
        nodeRef.e.resize(m);
        touch(nodeRef);
        const uint32_t rOff = r.off;
        if (level == 0) {
            Page& root = newPage();
            root.leaf = false;
            root.e.push_back(Entry{median.key, median.recno, nodeRef.off});
            root.rightChild = rOff;
            h_.root = root.off;
            headerDirty_ = true;
            break;
        }
        Page& parent = page(path_[level - 1].off);
        const size_t ci = size_t(path_[level - 1].idx);
        // Slot ci pointed at the page that was split. The median goes in before it with the left
        // half as its child, which shifts the old pointer to ci + 1, where it is redirected to the
        // right half.
        parent.e.insert(parent.e.begin() + long(ci), Entry{median.key, median.recno, nodeRef.off});
        setChild(parent, ci + 1, rOff);
        touch(parent);
    }
    path_.clear();
}

bool NtxTree::remove(const std::string& key, uint32_t recno)
{
    if (seekPair(key, recno) && cur_.recno == recno && compareKeys(cur_.key, key, false) == 0 &&
        cur_.key.size() == key.size()) {
        deleteAtCursor();
        return true;
    }
    // Foreign files need not keep equal keys in record order: look through all equal keys.
    const uint64_t budget = pageBudget() * (h_.maxItem + 1u) + 16;
    uint64_t steps = 0;
    for (bool ok = seekGE(key); ok && compareKeys(cur_.key, key, false) == 0; ok = next()) {
        if (cur_.recno == recno) {
            deleteAtCursor();
            return true;
        }
        // Bounds the walk, so that pages linked in a circle end in an exception and not in an
        // endless loop.
        if (++steps > budget)
            throw CorruptPage("Schleife beim Durchlaufen gleicher Schlüssel");
    }
    path_.clear();
    return false;
}

// Needs path_ to stand on the item to delete. Afterwards it refills or merges pages from the leaf
// upwards, and leaves path_ empty.
void NtxTree::deleteAtCursor()
{
    checkPath();
    {
        const size_t top = path_.size() - 1;
        Page& node = page(path_[top].off);
        const size_t idx = size_t(path_[top].idx);
        if (!node.leaf) {
            // Replace by the greatest item of the left subtree, then delete that one from its leaf.
            descendRightmost(child(node, idx));
            // The descent has extended path_ down to this leaf, so the balancing below starts
            // there and not at the inner page.
            Page& leaf = page(path_.back().off);
            if (leaf.e.empty())
                throw CorruptPage("leere Blattseite " + std::to_string(leaf.off));
            Page& again = page(path_[top].off);
            // Only key and record number are replaced; the item keeps its child, which still leads
            // to the smaller keys.
            again.e[idx].key = leaf.e.back().key;
            again.e[idx].recno = leaf.e.back().recno;
            touch(again);
            leaf.e.pop_back();
            touch(leaf);
        } else {
            node.e.erase(node.e.begin() + long(idx));
            touch(node);
        }
    }
    const size_t half = h_.halfPage;
    for (size_t level = path_.size() - 1; level > 0; --level) {
        Page& node = page(path_[level].off);
        if (node.e.size() >= half)
            break;
        Page& parent = page(path_[level - 1].off);
        const size_t ci = size_t(path_[level - 1].idx);
        if (ci > 0) {
            Page& l = page(child(parent, ci - 1));
            // A sibling gives an item only if it keeps at least half afterwards. With half = 2,
            // left 10 20 30, separator 40 and node 50 become left 10 20, separator 30 and node 40
            // 50.
            if (l.e.size() > half) {
                Page& n2 = page(path_[level].off);
                Page& p2 = page(path_[level - 1].off);
                n2.e.insert(n2.e.begin(),
                            Entry{p2.e[ci - 1].key, p2.e[ci - 1].recno, l.rightChild});
                p2.e[ci - 1].key = l.e.back().key;
                p2.e[ci - 1].recno = l.e.back().recno;
                l.rightChild = l.e.back().child;
                l.e.pop_back();
                touch(l);
                touch(n2);
                touch(p2);
                break;
            }
        }
        if (ci < parent.e.size()) {
            Page& r = page(child(parent, ci + 1));
            if (r.e.size() > half) {
                Page& n2 = page(path_[level].off);
                Page& p2 = page(path_[level - 1].off);
                // The mirror case: the separator comes down to the end of this page, and the right
                // sibling's first item replaces it in the parent.
                n2.e.push_back(Entry{p2.e[ci].key, p2.e[ci].recno, n2.rightChild});
                n2.rightChild = r.e.front().child;
                p2.e[ci].key = r.e.front().key;
                p2.e[ci].recno = r.e.front().recno;
                r.e.erase(r.e.begin());
                touch(r);
                touch(n2);
                touch(p2);
                break;
            }
        }
        if (ci > 0) {
            Page& l = page(child(parent, ci - 1));
            Page& n2 = page(path_[level].off);
            Page& p2 = page(path_[level - 1].off);
            // The separator must come down as well, since it holds the link between the two pages:
            // its child is the left page's old rightmost child.
            l.e.push_back(Entry{p2.e[ci - 1].key, p2.e[ci - 1].recno, l.rightChild});
            l.e.insert(l.e.end(), n2.e.begin(), n2.e.end());
            l.rightChild = n2.rightChild;
            touch(l);
            const uint32_t lOff = l.off;
            p2.e.erase(p2.e.begin() + long(ci) - 1);
            // After the erase, slot ci - 1 is the one that pointed at the page about to be freed,
            // so it is set to the merged page. The parent has lost an item and is looked at next.
            setChild(p2, ci - 1, lOff);
            touch(p2);
            freePage(n2);
        } else if (ci < parent.e.size()) {
            Page& r = page(child(parent, ci + 1));
            Page& n2 = page(path_[level].off);
            Page& p2 = page(path_[level - 1].off);
            n2.e.push_back(Entry{p2.e[ci].key, p2.e[ci].recno, n2.rightChild});
            n2.e.insert(n2.e.end(), r.e.begin(), r.e.end());
            n2.rightChild = r.rightChild;
            touch(n2);
            const uint32_t nOff = n2.off;
            p2.e.erase(p2.e.begin() + long(ci));
            setChild(p2, ci, nOff);
            touch(p2);
            freePage(r);
        } else {
            break; // a parent without other children: nothing to balance with
        }
    }
    Page& root = page(h_.root);
    // A merge took the root's last item, so its one remaining child becomes the root and the tree
    // loses a level. An empty leaf stays as the root of an empty tree.
    if (root.e.empty() && !root.leaf) {
        const uint32_t newRoot = root.rightChild;
        freePage(root);
        h_.root = newRoot;
        headerDirty_ = true;
    }
    path_.clear();
}

// The pages a change is about to alter, down the cursor path, hold what the structure check
// demands of them: every page below the root has items.
void NtxTree::checkPath()
{
    // Starts below the root, which may be empty when the tree has no keys.
    for (size_t level = 1; level < path_.size(); ++level)
        if (page(path_[level].off).e.empty())
            throw CorruptPage("leere Seite " + std::to_string(path_[level].off));
}

} // namespace xbase::detail
