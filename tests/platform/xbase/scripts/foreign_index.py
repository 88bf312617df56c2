#!/usr/bin/python3
"""Writes index files the way other xBase software lays them out, from the published file
format descriptions, for the reader tests: a compound CDX with three tags (character, numeric
and date keys, one with a FOR condition), fixed 4-byte leaf entries and pages in reverse file
order; and a Clipper NTX whose pages keep their items in shuffled slots and whose equal keys are
not in record order.

Usage: foreign_index.py RECORDS.csv OUT.cdx OUT.ntx
RECORDS.csv: one record per line, "name;amount;julian day" (name in CP1252 via UTF-8 text).
"""
import random
import struct
import sys

PAGE = 512


def jd_key(v):
    b = bytearray(struct.pack('>d', float(v)))
    if b[0] & 0x80:
        b = bytearray(x ^ 0xFF for x in b)
    else:
        b[0] |= 0x80
    return bytes(b)


class Cdx:
    def __init__(self):
        self.pages = {}
        self.next = 0

    def alloc(self, n=1):
        off = self.next
        self.next += n * PAGE
        return off

    def leaf(self, entries, keylen, trail, left, right, root):
        kb = keylen.bit_length()
        nbytes, rb = 4, 32 - 2 * kb
        out = bytearray(PAGE)
        struct.pack_into('<HHii', out, 0, 2 | (1 if root else 0), len(entries), left, right)
        pos = PAGE
        prev = b''
        for i, (key, rec) in enumerate(entries):
            t = len(key) - len(key.rstrip(trail))
            d = 0
            while i and d < min(len(prev), keylen - t) and prev[d] == key[d]:
                d += 1
            v = rec | (d << rb) | (t << (rb + kb))
            out[24 + i * nbytes:24 + (i + 1) * nbytes] = struct.pack('<I', v)
            stored = key[d:keylen - t]
            pos -= len(stored)
            out[pos:pos + len(stored)] = stored
            prev = key
        free = pos - (24 + len(entries) * nbytes)
        assert free >= 0
        struct.pack_into('<HIBBBBBB', out, 12, free, (1 << rb) - 1, (1 << kb) - 1, (1 << kb) - 1, rb, kb, kb, nbytes)
        return bytes(out)

    def leaf_size(self, entries, keylen, trail):
        total = 24
        prev = b''
        for i, (key, rec) in enumerate(entries):
            t = len(key) - len(key.rstrip(trail))
            d = 0
            while i and d < min(len(prev), keylen - t) and prev[d] == key[d]:
                d += 1
            total += 4 + keylen - d - t
            prev = key
        return total

    def tree(self, entries, keylen, trail):
        """Builds the tree of one tag; pages are handed out from the end of a reserved run, so
        that the file order is the reverse of the key order."""
        groups, cur = [], []
        for e in entries:
            if cur and self.leaf_size(cur + [e], keylen, trail) > PAGE:
                groups.append(cur)
                cur = []
            cur.append(e)
        groups.append(cur)
        levels = [groups]
        cap = 500 // (keylen + 8)
        while len(levels[-1]) > 1:
            below = levels[-1]
            levels.append([below[i:i + cap] for i in range(0, len(below), cap)])
        total = sum(len(l) for l in levels)
        base = self.alloc(total)
        offs = iter(range(base + (total - 1) * PAGE, base - 1, -PAGE))
        level_offs = [[next(offs) for _ in l] for l in levels]
        lasts = [[g[-1] for g in levels[0]]]
        for li in range(1, len(levels)):
            lasts.append([lasts[li - 1][gi * cap + len(g) - 1] for gi, g in enumerate(levels[li])])
        for li, level in enumerate(levels):
            for gi, group in enumerate(level):
                off = level_offs[li][gi]
                left = level_offs[li][gi - 1] if gi else -1
                right = level_offs[li][gi + 1] if gi + 1 < len(level) else -1
                root = li == len(levels) - 1
                if li == 0:
                    self.pages[off] = self.leaf(group, keylen, trail, left, right, root)
                    continue
                out = bytearray(PAGE)
                struct.pack_into('<HHii', out, 0, 1 if root else 0, len(group), left, right)
                for k in range(len(group)):
                    ci = gi * cap + k
                    key, rec = lasts[li - 1][ci]
                    at = 12 + k * (keylen + 8)
                    out[at:at + keylen] = key
                    struct.pack_into('>II', out, at + keylen, rec, level_offs[li - 1][ci])
                self.pages[off] = bytes(out)
        return level_offs[-1][0]

    def header(self, off, root, keylen, options, key, cond, desc=False):
        out = bytearray(2 * PAGE)
        struct.pack_into('<iiIHBB', out, 0, root, -1, 0, keylen, options, 1)
        k = key.encode() + b'\0'
        f = cond.encode() + b'\0'
        struct.pack_into('<HHHHH', out, 502, 1 if desc else 0, len(k) + len(f), len(f), 0, len(k))
        out[PAGE:PAGE + len(k)] = k
        out[PAGE + len(k):PAGE + len(k) + len(f)] = f
        self.pages[off] = bytes(out[:PAGE])
        self.pages[off + PAGE] = bytes(out[PAGE:])


def write_cdx(path, recs):
    c = Cdx()
    dir_header = c.alloc(2)
    tags = []
    # NAME: upper-case name, 12 bytes, only records with a positive amount (FOR condition).
    name_entries = sorted((r[0].upper().encode('cp1252')[:12].ljust(12), i + 1)
                          for i, r in enumerate(recs) if r[1] > 0)
    tags.append(('NAME', 12, 0x60 | 8, 'UPPER(NAME)', 'BETRAG > 0', name_entries, b' '))
    tags.append(('BETRAG', 8, 0x60, 'BETRAG', '', sorted((jd_key(r[1]), i + 1) for i, r in enumerate(recs)), b'\0'))
    tags.append(('DATUM', 8, 0x60, 'DATUM', '', sorted((jd_key(r[2]), i + 1) for i, r in enumerate(recs)), b'\0'))
    dir_entries = []
    for name, keylen, options, key, cond, entries, trail in tags:
        hdr = c.alloc(2)
        root = c.tree(entries, keylen, trail)
        c.header(hdr, root, keylen, options, key, cond)
        dir_entries.append((name.encode().ljust(10), hdr))
    dir_entries.sort()
    dir_root = c.tree(dir_entries, 10, b' ')
    c.header(dir_header, dir_root, 10, 0xE0, '', '')
    data = bytearray(c.next)
    for off, page in c.pages.items():
        data[off:off + len(page)] = page
    open(path, 'wb').write(bytes(data))


def write_ntx(path, recs):
    keylen = 20
    item = keylen + 8
    max_item = (1024 - 2) // (item + 2) - 1          # left odd on purpose
    rng = random.Random(5)
    # Equal keys in falling record order, as an index that grew by insertions can hold them.
    entries = sorted(((r[0].upper().encode('cp1252')[:keylen].ljust(keylen), -(i + 1)) for i, r in enumerate(recs)))
    entries = [(k, -n) for k, n in entries]
    pages = []

    def page(items, right):
        off = 1024 * (len(pages) + 1)
        out = bytearray(1024)
        slots = list(range(max_item + 1))
        rng.shuffle(slots)
        start = 2 + 2 * (max_item + 1)
        struct.pack_into('<H', out, 0, len(items))
        for i, (child, rec, key) in enumerate(items + [(right, 0, b'\0' * keylen)]):
            at = start + slots[i] * item
            struct.pack_into('<H', out, 2 + 2 * i, at)
            struct.pack_into('<II', out, at, child, rec)
            out[at + 8:at + 8 + keylen] = key
        for i in range(len(items) + 1, max_item + 1):
            struct.pack_into('<H', out, 2 + 2 * i, start + slots[i] * item)
        pages.append(bytes(out))
        return off

    def build(items, last):
        n = len(items)
        if n <= max_item:
            return page(items, last)
        k = (n + 1 + max_item) // (max_item + 1)
        inpages = n - (k - 1)
        up, pos = [], 0
        for g in range(k):
            cnt = inpages // k + (1 if g < inpages % k else 0)
            if g + 1 < k:
                sep = items[pos + cnt]
                up.append((page(items[pos:pos + cnt], sep[0]), sep[1], sep[2]))
                pos += cnt + 1
            else:
                last = page(items[pos:pos + cnt], last)
        return build(up, last)

    root = build([(0, rec, key) for key, rec in entries], 0)
    hdr = bytearray(1024)
    struct.pack_into('<HHIIHHHHH', hdr, 0, 6, 1, root, 0, item, keylen, 0, max_item, max_item // 2)
    hdr[22:22 + len('UPPER(NAME)')] = b'UPPER(NAME)'
    open(path, 'wb').write(bytes(hdr) + b''.join(pages))


def main():
    recs = []
    for line in open(sys.argv[1], encoding='utf-8'):
        name, amount, jd = line.rstrip('\n').split(';')
        recs.append((name, float(amount), int(jd)))
    write_cdx(sys.argv[2], recs)
    write_ntx(sys.argv[3], recs)


if __name__ == '__main__':
    main()
