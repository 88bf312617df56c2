// Index front end: the bulk build of new index files (see index.h).
#include "platform/xbase/index_impl.h"

#include <algorithm>
#include <cstring>

namespace xbase
{

using detail::CdxTree;
using detail::NtxTree;

namespace
{

// Big-endian form of up to 8 key bytes from `off` on, so that integers order as the bytes do;
// inverted for a descending order.
uint64_t keyChunk(const char* key, size_t off, size_t keyLen, bool descending)
{
    // The first byte lands in the top eight bits, so the key "AB" gives 0x4142000000000000. Bytes
    // missing at the key's end stay zero; since all keys have one width, this filling is the same
    // for each of them and decides nothing, inverted or not.
    uint64_t v = 0;
    // The subtraction is unsigned, so `off` must not exceed keyLen; a larger one would wrap round
    // and let the loop read behind the key.
    const size_t n = std::min<size_t>(8, keyLen - off);
    for (size_t i = 0; i < n; ++i)
        v |= uint64_t(static_cast<unsigned char>(key[off + i])) << (56 - 8 * i);
    return descending ? ~v : v;
}

// The collection slots of `n` fixed-width keys in index order: by key bytes (descending: the
// greater first), equal keys by slot, i.e. in the order they were collected. Sorted eight key
// bytes at a time as integers: a run of slots equal in those bytes is sorted by the next eight.
std::vector<uint32_t> sortKeys(const char* keys, size_t keyLen, size_t n, bool descending)
{
    // The chunk travels with its slot, so a comparison needs no look into the key bytes; the keys
    // themselves are never moved.
    struct Item {
        uint64_t chunk;
        uint32_t slot;
    };
    // The bytes every key shares at its beginning (a year, a common letter) order nothing.
    size_t shared = n > 0 ? keyLen : 0;
    // The shared length can only shrink: each key is compared with the first one over what is
    // still common, and the scan ends early once nothing is.
    for (size_t i = 1; i < n && shared > 0; ++i)
        shared = size_t(std::mismatch(keys, keys + shared, keys + i * keyLen).first - keys);
    std::vector<Item> items(n);
    // When all keys are equal, the shared length is the whole key; the start is then held at the
    // last byte so that keyChunk still has one to read. Three keys "2024" give shared 4 and start
    // 3, and the slots alone order them.
    const size_t start = std::min(shared, keyLen > 0 ? keyLen - 1 : 0);
    for (size_t i = 0; i < n; ++i)
        items[i] = Item{keyChunk(keys + i * keyLen, start, keyLen, descending), uint32_t(i)};
    // std::sort does not keep equal elements in place, so the slot has to break the tie. It is
    // compared ascending for a descending index too, because only the chunk is inverted.
    const auto less = [](const Item& a, const Item& b) {
        return a.chunk != b.chunk ? a.chunk < b.chunk : a.slot < b.slot;
    };
    // A half-open range of items that agree in all key bytes before `off`, with their chunks
    // already loaded from `off`.
    struct Run {
        size_t from, to, off;
    };
    // A stack of open runs takes the place of recursion. The runs do not overlap, so the order in
    // which they are taken does not matter. Without keys the one run is empty and the loop ends
    // after it.
    std::vector<Run> runs{{0, n, start}};
    while (!runs.empty()) {
        const Run r = runs.back();
        runs.pop_back();
        std::sort(items.begin() + long(r.from), items.begin() + long(r.to), less);
        const size_t nextOff = r.off + 8;
        if (nextOff >= keyLen)
            continue;
        // Keys "AAAAAAAA0002" and "AAAAAAAA0001" tie in their first eight bytes, become a run with
        // offset 8, and are put in order by "0002" and "0001" in the next round.
        for (size_t i = r.from; i < r.to;) {
            size_t j = i + 1;
            while (j < r.to && items[j].chunk == items[i].chunk)
                ++j;
            // An item that is alone with its chunk has its final place; just the ties are loaded
            // anew and pushed.
            if (j - i > 1) {
                for (size_t k = i; k < j; ++k)
                    items[k].chunk = keyChunk(keys + size_t(items[k].slot) * keyLen, nextOff,
                                              keyLen, descending);
                runs.push_back(Run{i, j, nextOff});
            }
            i = j;
        }
    }
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = items[i].slot;
    return order;
}

// One file of a build: the new index object and the keys collected for it.
struct Pending {
    // Null means that this build is out, whether refused, failed or cancelled; the later loops
    // skip it by this.
    std::unique_ptr<Index> idx;
    // The key of slot i begins at i * keyLen, so the length has to stay a multiple of keyLen, in
    // step with recnos.
    std::string keys;             // keyLen bytes per collected key
    std::vector<uint32_t> recnos; // per collected key
    // A key of text fields one after the other (Expression::fieldSlices) is copied from the
    // record's bytes, upper-cased through the code page's table where the expression says so.
    std::vector<Expression::FieldSlice> slices;
    std::vector<int> sliceLengths;
    unsigned char upper[256] = {};

    // Appends the key of `rec` copied from its field bytes; false (nothing appended) when the
    // record view holds no bytes.
    bool appendFieldBytes(const RecordView& rec, size_t keyLen)
    {
        // The room is made first and the old length remembered, so that a field without bytes can
        // take back the whole key, including slices already copied.
        const size_t at = keys.size();
        keys.resize(at + keyLen);
        char* out = keys.data() + at;
        for (size_t i = 0; i < slices.size(); ++i) {
            const char* from = rec.fieldBytes(slices[i].field);
            if (!from) {
                keys.resize(at);
                return false;
            }
            const size_t n = size_t(sliceLengths[i]);
            if (slices[i].upper)
                for (size_t k = 0; k < n; ++k)
                    out[k] = char(upper[static_cast<unsigned char>(from[k])]);
            else
                std::memcpy(out, from, n);
            // The slice lengths add up to exactly keyLen; buildMany drops the slices of a key
            // where they do not, otherwise this would write past the room made above.
            out += n;
        }
        return true;
    }
};

} // namespace

std::unique_ptr<Index> Index::create(const std::string& path, IndexFormat format,
                                     const IndexOptions& options,
                                     const std::vector<FieldInfo>& fields, CodePage cp,
                                     RecordSource& source, const IndexProgress& progress,
                                     Error& err)
{
    // A batch of one: buildMany sizes both lists to the number of builds, so each has a front
    // element even after a failure.
    std::vector<Error> errors;
    auto built =
        createMany({IndexBuild{path, format, options}}, fields, cp, source, progress, errors);
    err = errors.front();
    return std::move(built.front());
}

std::vector<std::unique_ptr<Index>> Index::createMany(const std::vector<IndexBuild>& builds,
                                                      const std::vector<FieldInfo>& fields,
                                                      CodePage cp, RecordSource& source,
                                                      const IndexProgress& progress,
                                                      std::vector<Error>& errors)
{
    return buildMany(builds, std::vector<bool>(builds.size(), false), fields, cp, source, progress,
                     errors);
}

std::vector<std::unique_ptr<Index>>
Index::buildMany(const std::vector<IndexBuild>& builds, const std::vector<bool>& inPlace,
                 const std::vector<FieldInfo>& fields, CodePage cp, RecordSource& source,
                 const IndexProgress& progress, std::vector<Error>& errors)
{
    // Results and errors are matched to the builds by position; `inPlace` must have as many
    // entries as `builds`.
    errors.assign(builds.size(), Error{});
    std::vector<Pending> pending(builds.size());
    // Expressions and key form of every file; a file whose expressions do not compile is left
    // out.
    for (size_t b = 0; b < builds.size(); ++b) {
        const IndexOptions& options = builds[b].options;
        const IndexFormat format = builds[b].format;
        Error& err = errors[b];
        auto idx = std::unique_ptr<Index>(new Index());
        IndexImpl& m = *idx->impl_;
        m.format = format;
        m.path = builds[b].path;
        m.keyText = options.keyExpr;
        m.forText = options.forExpr;
        m.unique = options.unique;
        m.descending = options.descending;
        m.key = Expression::compile(options.keyExpr, fields, cp, err);
        // Leaving early keeps pending[b].idx null, since the index is handed over only at the end
        // of this loop body.
        if (!m.key)
            continue;
        if (!options.forExpr.empty()) {
            m.cond = Expression::compile(options.forExpr, fields, cp, err);
            if (!m.cond)
                continue;
            if (m.cond->resultType() != Type::Logical) {
                err.set(ErrorCode::TypeMismatch, "Die FOR-Bedingung \"" + options.forExpr +
                                                     "\" ergibt keinen logischen Wert");
                continue;
            }
        }
        m.keyType = m.key->resultType();
        m.keyDec = m.key->resultDecimals();
        switch (m.keyType) {
        case Type::Character:
            // An expression that cannot tell its length gets the length of its value for the first
            // record; longer keys are later cut to it and shorter ones filled up.
            m.keyLen = m.key->resultLength();
            if (m.keyLen <= 0 && source.recordCount() > 0) {
                Error e2;
                m.keyLen = int(m.key->evaluate(source.at(1), &e2).str.size());
                if (source.failed(err))
                    continue;
            }
            break;
        case Type::Numeric:
            if (format == IndexFormat::CDX) {
                m.keyLen = 8;
            } else {
                // Without a length from the expression, the width is 10 plus the decimals and
                // their point: two decimals give 13.
                m.keyLen = m.key->resultLength();
                if (m.keyLen <= 0)
                    m.keyLen = 10 + (m.keyDec ? m.keyDec + 1 : 0);
            }
            break;
        case Type::Date:
            m.keyLen = 8;
            break;
        case Type::Logical:
            m.keyLen = 1;
            break;
        }
        const int maxLen = format == IndexFormat::CDX ? 240 : 250;
        if (m.keyLen <= 0 || m.keyLen > maxLen) {
            err.set(ErrorCode::Unsupported, "Der Schlüssel \"" + options.keyExpr +
                                                "\" hat eine unzulässige Länge (" +
                                                std::to_string(m.keyLen) + ")");
            continue;
        }
        Pending& p = pending[b];
        // The direct copy is for character keys only; other types need encode to get their key
        // form.
        if (m.keyType == Type::Character && m.key->fieldSlices(fields, p.slices)) {
            int total = 0;
            for (const Expression::FieldSlice& f : p.slices) {
                p.sliceLengths.push_back(fields[size_t(f.field)].length);
                total += p.sliceLengths.back();
            }
            // Without slices the key goes through the expression's evaluation for every record.
            if (total != m.keyLen)
                p.slices.clear();
            for (int c = 0; c < 256; ++c)
                p.upper[c] = sys::toUpperCp(static_cast<unsigned char>(c), m.key->codePage());
        }
        pending[b].idx = std::move(idx);
        // The record count is the upper bound, as a FOR condition may take fewer. Both factors are
        // widened before the product, which could exceed 32 bits.
        pending[b].keys.reserve(size_t(source.recordCount()) * size_t(m.keyLen));
        pending[b].recnos.reserve(source.recordCount());
    }
    // Builds that failed earlier keep their own error; just those still running get this one.
    const auto dropAll = [&](const Error& why) {
        for (size_t b = 0; b < builds.size(); ++b)
            if (pending[b].idx) {
                pending[b].idx.reset();
                errors[b] = why;
            }
    };

    // One pass over the records: every file takes its key of each record it accepts.
    const bool anyPending = std::any_of(pending.begin(), pending.end(),
                                        [](const Pending& p) { return p.idx != nullptr; });
    // With no build left, no record is read at all.
    const uint32_t count = anyPending ? source.recordCount() : 0;
    for (uint32_t r = 1; r <= count; ++r) {
        const RecordView& rec = source.at(r);
        Error readErr;
        // A failed read shows only here, so the check comes before any use of `rec`.
        if (source.failed(readErr)) {
            dropAll(readErr);
            break;
        }
        bool any = false;
        for (size_t b = 0; b < builds.size(); ++b) {
            Pending& p = pending[b];
            if (!p.idx)
                continue;
            IndexImpl& m = *p.idx->impl_;
            // A fresh error for each file and record: a failing expression ends its own build,
            // while the others go on with the same pass.
            Error e2;
            bool take = true;
            if (m.cond)
                take = m.cond->isTrue(rec, &e2);
            // When the copy finds no bytes it has appended nothing, and the branch below evaluates
            // the key instead.
            if (take && !e2 && !p.slices.empty() && p.appendFieldBytes(rec, size_t(m.keyLen))) {
                p.recnos.push_back(r);
            } else if (take && !e2) {
                const std::string key = m.encode(m.key->evaluate(rec, &e2));
                p.keys.append(key.data(), std::min(key.size(), size_t(m.keyLen)));
                // recnos does not count this key yet, hence the extra keyLen. With keyLen 10,
                // three keys present and "AB" appended, the 32 bytes grow to 40 with eight blanks.
                p.keys.resize(p.recnos.size() * size_t(m.keyLen) + size_t(m.keyLen),
                              m.keyType == Type::Character || m.keyType == Type::Logical ? ' '
                                                                                         : '\0');
                p.recnos.push_back(r);
            }
            // A key appended by a failed evaluation does no harm, because the whole build is
            // dropped with it.
            if (e2) {
                errors[b] = e2;
                p.idx.reset();
                continue;
            }
            any = true;
        }
        if (!any)
            break;
        // Asked once per record, after all files have taken it; false cancels every build still
        // running.
        if (progress && !progress(r)) {
            for (size_t b = 0; b < builds.size(); ++b) {
                if (!pending[b].idx)
                    continue;
                pending[b].idx.reset();
                errors[b].set(ErrorCode::Cancelled,
                              "Die Indizierung von \"" + builds[b].path + "\" wurde abgebrochen");
                std::error_code ec;
                if (!inPlace[b])
                    std::filesystem::remove(builds[b].path, ec);
            }
            break;
        }
    }

    // Each file: its keys sorted, then written.
    std::vector<std::unique_ptr<Index>> out(builds.size());
    for (size_t b = 0; b < builds.size(); ++b) {
        Pending& p = pending[b];
        if (!p.idx)
            continue;
        const IndexOptions& options = builds[b].options;
        const IndexFormat format = builds[b].format;
        const std::string& path = builds[b].path;
        IndexImpl& m = *p.idx->impl_;
        detail::SortedKeys sorted;
        // These point into the collected data without owning it, so p.keys and p.recnos must stay
        // unchanged until the tree is written.
        sorted.keys = p.keys.data();
        sorted.recnos = p.recnos.data();
        sorted.keyLen = size_t(m.keyLen);
        sorted.order = sortKeys(p.keys.data(), sorted.keyLen, p.recnos.size(), options.descending);
        if (options.unique) {
            // The first record of each key value stays: equal keys stand in record order.
            size_t kept = 0;
            // `kept` never runs ahead of `i`, so the list is compacted in place. Slots 2, 5, 1
            // with keys A, A, B become 2, 1.
            for (size_t i = 0; i < sorted.order.size(); ++i)
                if (kept == 0 || sorted.key(i) != sorted.key(kept - 1))
                    sorted.order[kept++] = sorted.order[i];
            sorted.order.resize(kept);
        }

        m.tag = options.tagName.empty() ? baseName(path) : upperAscii(options.tagName);
        try {
            if (format == IndexFormat::NTX) {
                detail::NtxHeader h;
                h.keySize = uint16_t(m.keyLen);
                h.keyDec = uint16_t(m.keyType == Type::Numeric ? m.keyDec : 0);
                h.keyExpr = options.keyExpr;
                h.forExpr = options.forExpr;
                h.tagName = m.tag.substr(0, 11);
                h.unique = options.unique;
                h.descending = options.descending;
                m.tree = inPlace[b] ? NtxTree::rewrite(path, h, sorted)
                                    : NtxTree::create(path, h, sorted);
            } else {
                // The object's own tag is shortened too, so that it matches the name passed to the
                // file.
                m.tag = m.tag.substr(0, 10);
                detail::CdxTagHeader h;
                h.keyLen = uint16_t(m.keyLen);
                // Unique adds 1 and a FOR condition adds 8 to the fixed bits: both together give
                // 0x69.
                h.options =
                    uint8_t(0x60 | (options.unique ? 1 : 0) | (options.forExpr.empty() ? 0 : 8));
                h.descending = options.descending;
                h.keyExpr = options.keyExpr;
                h.forExpr = options.forExpr;
                uint32_t tagOff = 0;
                // The same flag goes to the writing of the file and to the tree that later reads
                // it; the two must agree on the key form.
                const bool binary = m.keyType == Type::Numeric || m.keyType == Type::Date;
                m.cdxFile = inPlace[b]
                                ? CdxTree::rewriteFile(path, m.tag, h, sorted, binary, tagOff)
                                : CdxTree::createFile(path, m.tag, h, sorted, binary, tagOff);
                // The header is read back from the file just written, at the offset the call above
                // delivered.
                m.tree = std::make_unique<CdxTree>(
                    m.cdxFile, CdxTree::readTagHeader(*m.cdxFile, tagOff), binary);
            }
        } catch (const std::exception& e) {
            errors[b].set(ErrorCode::WriteFailed,
                          "Die Indexdatei \"" + path +
                              "\" kann nicht geschrieben werden: " + e.what());
            if (const auto* io = dynamic_cast<const detail::IoFailure*>(&e))
                errors[b].deniedFile = io->deniedFile;
            // The result stays null for this build, and the loop goes on with the next file.
            p.idx.reset();
            // A file written in place was left as usable as it was (rewriteTree).
            std::error_code ec;
            if (!inPlace[b])
                std::filesystem::remove(path, ec);
            continue;
        }
        // The keys are written: their memory goes before the next file is sorted.
        std::string().swap(p.keys);
        // Swapping with an empty vector releases the memory, which clear() need not do. `sorted`
        // still points at the old data and must not be used from here on.
        std::vector<uint32_t>().swap(p.recnos);
        out[b] = std::move(p.idx);
    }
    return out;
}

} // namespace xbase
