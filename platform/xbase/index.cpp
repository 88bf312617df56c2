// Index front end: expressions, key encoding, bulk build and the error boundary around the
// CDX and NTX trees (see index.h).
#include "platform/xbase/index.h"

#include "platform/xbase/cdx_tree.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/io_count.h"
#include "platform/xbase/ntx_tree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace xbase
{

using detail::CdxFile;
using detail::CdxTree;
using detail::CorruptPage;
using detail::Entry;
using detail::IoFailure;
using detail::NtxTree;

class IndexImpl
{
  public:
    IndexFormat format = IndexFormat::CDX;
    std::string path;
    std::string tag;
    std::string keyText;
    std::string forText;
    std::unique_ptr<Expression> key;
    std::unique_ptr<Expression> cond;
    std::shared_ptr<CdxFile> cdxFile;
    std::unique_ptr<detail::Tree> tree;
    Type keyType = Type::Character;
    int keyLen = 0;
    int keyDec = 0;
    bool unique = false;
    bool descending = false;
    bool found = false;
    bool readOnly = false;
    // Damage met by any access; the index takes no changes after it (only a rebuild helps).
    std::string damage;
    // The whole tree passed the structure check (once per open, before the first change).
    bool structureChecked = false;
    // This object set the mark of a change in progress; the file carried the mark of a change
    // that its writer never finished.
    bool marking = false;
    bool interrupted = false;

    std::string encode(const Value& v) const;
    void corrupt(Error& err, const std::string& detail) const
    {
        err.set(ErrorCode::CorruptIndex,
                "Die Indexdatei \"" + path + "\" ist beschädigt: " + detail);
    }
    void ioError(Error& err, const std::string& detail, bool writing) const
    {
        err.set(writing ? ErrorCode::WriteFailed : ErrorCode::ReadFailed,
                std::string(writing ? "Fehler beim Schreiben der Indexdatei \""
                                    : "Fehler beim Lesen der Indexdatei \"") +
                    path + "\": " + detail);
    }
    // Runs f, turning the trees' exceptions into err; returns false on failure.
    template <class F> bool guard(Error& err, bool writing, F&& f)
    {
        try {
            f();
            return true;
        } catch (const CorruptPage& e) {
            tree->resetCursor();
            damage = e.what();
            corrupt(err, damage);
        } catch (const IoFailure& e) {
            tree->resetCursor();
            ioError(err, e.what(), writing);
        } catch (const std::bad_alloc&) {
            tree->resetCursor();
            damage = "unmögliche Größe";
            corrupt(err, damage);
        } catch (const std::length_error&) {
            tree->resetCursor();
            damage = "unmögliche Größe";
            corrupt(err, damage);
        }
        return false;
    }
    // Before a change: a tree with known damage, or one that fails the structure check, takes
    // none, since a change would hide keys further. The whole tree is walked before the first
    // change of this open; after that every change checks the pages on its own path (the trees
    // do it while they insert or remove), so that what other workstations wrote in between is
    // checked where it is changed without a walk of the whole file per record.
    bool changeable(Error& err)
    {
        if (!readable(err))
            return false;
        if (!damage.empty()) {
            corrupt(err, damage);
            return false;
        }
        if (structureChecked)
            return true;
        if (!guard(err, false, [&] { tree->verify(); }))
            return false;
        structureChecked = true;
        return true;
    }
    uint32_t position(bool ok) { return ok && tree->valid() ? tree->current().recno : 0; }
    // False (CorruptIndex) while the file carries the mark of an unfinished change.
    bool readable(Error& err) const
    {
        if (!interrupted)
            return true;
        corrupt(err, "eine Änderung wurde unterbrochen, der Index muss neu aufgebaut werden");
        return false;
    }
};

namespace
{

std::string upperAscii(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string baseName(const std::string& path)
{
    return upperAscii(std::filesystem::path(path).stem().string());
}

bool hasExtension(const std::string& path, const char* ext)
{
    return upperAscii(std::filesystem::path(path).extension().string()) == ext;
}

} // namespace

std::string IndexImpl::encode(const Value& v) const
{
    switch (keyType) {
    case Type::Character: {
        std::string s = v.type == Type::Character ? v.str : std::string();
        s.resize(size_t(keyLen), ' ');
        return s;
    }
    case Type::Numeric:
        if (format == IndexFormat::CDX)
            return detail::cdxDoubleKey(v.num);
        return detail::ntxNumberKey(v.num, keyLen, keyDec);
    case Type::Date:
        if (format == IndexFormat::CDX)
            return detail::cdxDoubleKey(double(v.date));
        return dtos(v.date);
    case Type::Logical: {
        std::string s(v.log ? "T" : "F");
        s.resize(size_t(keyLen), ' ');
        return s;
    }
    }
    return {};
}

Index::Index() : impl_(std::make_unique<IndexImpl>()) {}

Index::~Index()
{
    if (impl_ && impl_->tree && !impl_->readOnly) {
        Error ignored;
        flush(ignored);
    }
}

namespace
{

// Big-endian form of up to 8 key bytes from `off` on, so that integers order as the bytes do;
// inverted for a descending order.
uint64_t keyChunk(const char* key, size_t off, size_t keyLen, bool descending)
{
    uint64_t v = 0;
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
    struct Item {
        uint64_t chunk;
        uint32_t slot;
    };
    // The bytes every key shares at its beginning (a year, a common letter) order nothing.
    size_t shared = n > 0 ? keyLen : 0;
    for (size_t i = 1; i < n && shared > 0; ++i)
        shared = size_t(std::mismatch(keys, keys + shared, keys + i * keyLen).first - keys);
    std::vector<Item> items(n);
    const size_t start = std::min(shared, keyLen > 0 ? keyLen - 1 : 0);
    for (size_t i = 0; i < n; ++i)
        items[i] = Item{keyChunk(keys + i * keyLen, start, keyLen, descending), uint32_t(i)};
    const auto less = [](const Item& a, const Item& b) {
        return a.chunk != b.chunk ? a.chunk < b.chunk : a.slot < b.slot;
    };
    struct Run {
        size_t from, to, off;
    };
    std::vector<Run> runs{{0, n, start}};
    while (!runs.empty()) {
        const Run r = runs.back();
        runs.pop_back();
        std::sort(items.begin() + long(r.from), items.begin() + long(r.to), less);
        const size_t nextOff = r.off + 8;
        if (nextOff >= keyLen)
            continue;
        for (size_t i = r.from; i < r.to;) {
            size_t j = i + 1;
            while (j < r.to && items[j].chunk == items[i].chunk)
                ++j;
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
    std::unique_ptr<Index> idx;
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
        if (m.keyType == Type::Character && m.key->fieldSlices(fields, p.slices)) {
            int total = 0;
            for (const Expression::FieldSlice& f : p.slices) {
                p.sliceLengths.push_back(fields[size_t(f.field)].length);
                total += p.sliceLengths.back();
            }
            if (total != m.keyLen)
                p.slices.clear();
            for (int c = 0; c < 256; ++c)
                p.upper[c] = sys::toUpperCp(static_cast<unsigned char>(c), m.key->codePage());
        }
        pending[b].idx = std::move(idx);
        pending[b].keys.reserve(size_t(source.recordCount()) * size_t(m.keyLen));
        pending[b].recnos.reserve(source.recordCount());
    }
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
    const uint32_t count = anyPending ? source.recordCount() : 0;
    for (uint32_t r = 1; r <= count; ++r) {
        const RecordView& rec = source.at(r);
        Error readErr;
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
            Error e2;
            bool take = true;
            if (m.cond)
                take = m.cond->isTrue(rec, &e2);
            if (take && !e2 && !p.slices.empty() && p.appendFieldBytes(rec, size_t(m.keyLen))) {
                p.recnos.push_back(r);
            } else if (take && !e2) {
                const std::string key = m.encode(m.key->evaluate(rec, &e2));
                p.keys.append(key.data(), std::min(key.size(), size_t(m.keyLen)));
                p.keys.resize(p.recnos.size() * size_t(m.keyLen) + size_t(m.keyLen),
                              m.keyType == Type::Character || m.keyType == Type::Logical ? ' '
                                                                                         : '\0');
                p.recnos.push_back(r);
            }
            if (e2) {
                errors[b] = e2;
                p.idx.reset();
                continue;
            }
            any = true;
        }
        if (!any)
            break;
        if (progress && !progress(r)) {
            for (size_t b = 0; b < builds.size(); ++b) {
                if (!pending[b].idx)
                    continue;
                pending[b].idx.reset();
                errors[b].set(ErrorCode::Cancelled,
                              "Die Indizierung von \"" + builds[b].path + "\" wurde abgebrochen");
                std::error_code ec;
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
        sorted.keys = p.keys.data();
        sorted.recnos = p.recnos.data();
        sorted.keyLen = size_t(m.keyLen);
        sorted.order = sortKeys(p.keys.data(), sorted.keyLen, p.recnos.size(), options.descending);
        if (options.unique) {
            // The first record of each key value stays: equal keys stand in record order.
            size_t kept = 0;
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
                m.tree = NtxTree::create(path, h, sorted);
            } else {
                m.tag = m.tag.substr(0, 10);
                detail::CdxTagHeader h;
                h.keyLen = uint16_t(m.keyLen);
                h.options =
                    uint8_t(0x60 | (options.unique ? 1 : 0) | (options.forExpr.empty() ? 0 : 8));
                h.descending = options.descending;
                h.keyExpr = options.keyExpr;
                h.forExpr = options.forExpr;
                uint32_t tagOff = 0;
                const bool binary = m.keyType == Type::Numeric || m.keyType == Type::Date;
                m.cdxFile = CdxTree::createFile(path, m.tag, h, sorted, binary, tagOff);
                m.tree = std::make_unique<CdxTree>(
                    m.cdxFile, CdxTree::readTagHeader(*m.cdxFile, tagOff), binary);
            }
        } catch (const std::exception& e) {
            errors[b].set(ErrorCode::WriteFailed,
                          "Die Indexdatei \"" + path +
                              "\" kann nicht geschrieben werden: " + e.what());
            p.idx.reset();
            std::error_code ec;
            std::filesystem::remove(path, ec);
            continue;
        }
        // The keys are written: their memory goes before the next file is sorted.
        std::string().swap(p.keys);
        std::vector<uint32_t>().swap(p.recnos);
        out[b] = std::move(p.idx);
    }
    return out;
}

namespace
{

// Builds the Index object for one opened tree; compiles its expressions against the fields.
std::unique_ptr<Index> finishOpen(std::unique_ptr<Index> idx, IndexImpl& m,
                                  const std::vector<FieldInfo>& fields, CodePage cp, Error& err)
{
    m.key = Expression::compile(m.keyText, fields, cp, err);
    if (!m.key) {
        err.message = "Der Schlüssel der Indexdatei \"" + m.path +
                      "\" passt nicht zur Tabelle: " + err.message;
        return nullptr;
    }
    if (!m.forText.empty()) {
        m.cond = Expression::compile(m.forText, fields, cp, err);
        if (!m.cond) {
            err.message = "Die FOR-Bedingung der Indexdatei \"" + m.path +
                          "\" passt nicht zur Tabelle: " + err.message;
            return nullptr;
        }
    }
    m.keyType = m.key->resultType();
    m.keyLen = m.tree->keyLength();
    m.interrupted = m.tree->changeMarkFound();
    if (m.format == IndexFormat::CDX && (m.keyType == Type::Numeric || m.keyType == Type::Date) &&
        m.keyLen != 8) {
        err.set(ErrorCode::Unsupported,
                "Die Indexdatei \"" + m.path + "\" hat ein unbekanntes Schlüsselformat");
        return nullptr;
    }
    return idx;
}

bool looksLikeNtx(const std::string& path)
{
    if (hasExtension(path, ".NTX"))
        return true;
    if (hasExtension(path, ".CDX"))
        return false;
    detail::RawFile f;
    if (!f.open(path, false, true) || f.size() < 1024)
        return false;
    unsigned char b[16];
    f.read(0, b, 16);
    const unsigned itemSize = b[12] | b[13] << 8, keySize = b[14] | b[15] << 8;
    return itemSize == keySize + 8;
}

} // namespace

std::unique_ptr<Index> Index::open(const std::string& path, const std::vector<FieldInfo>& fields,
                                   CodePage cp, Error& err, const std::string& tag, bool readOnly)
{
    err.clear();
    if (!std::filesystem::exists(path)) {
        err.set(ErrorCode::FileNotFound, "Die Indexdatei \"" + path + "\" ist nicht vorhanden");
        return nullptr;
    }
    auto idx = std::unique_ptr<Index>(new Index());
    IndexImpl& m = *idx->impl_;
    m.path = path;
    m.readOnly = readOnly;
    try {
        if (looksLikeNtx(path)) {
            m.format = IndexFormat::NTX;
            auto t = NtxTree::open(path, readOnly);
            const auto& h = t->header();
            m.keyText = h.keyExpr;
            m.forText = h.forExpr;
            m.unique = h.unique;
            m.descending = h.descending;
            m.keyDec = h.keyDec;
            m.tag = h.tagName.empty() ? baseName(path) : upperAscii(h.tagName);
            m.tree = std::move(t);
        } else {
            m.format = IndexFormat::CDX;
            m.cdxFile = CdxTree::openFile(path, readOnly);
            const auto tags = CdxTree::readDirectory(m.cdxFile);
            if (tags.empty()) {
                err.set(ErrorCode::CorruptIndex,
                        "Die Indexdatei \"" + path + "\" enthält keinen Schlüssel");
                return nullptr;
            }
            size_t pick = 0;
            const std::string want = upperAscii(tag.empty() ? baseName(path) : tag);
            bool hit = false;
            for (size_t i = 0; i < tags.size(); ++i)
                if (tags[i].first == want) {
                    pick = i;
                    hit = true;
                }
            if (!hit && !tag.empty()) {
                err.set(ErrorCode::NoSuchField,
                        "Die Indexdatei \"" + path + "\" hat keinen Schlüssel \"" + tag + "\"");
                return nullptr;
            }
            const auto h = CdxTree::readTagHeader(*m.cdxFile, tags[pick].second);
            m.tag = tags[pick].first;
            m.keyText = h.keyExpr;
            m.forText = h.forExpr;
            m.unique = (h.options & 1) != 0;
            m.descending = h.descending;
            // The key type decides the trailing byte of the leaf compression: compile first.
            Error e2;
            auto probe = Expression::compile(h.keyExpr, fields, cp, e2);
            const bool binary = probe && (probe->resultType() == Type::Numeric ||
                                          probe->resultType() == Type::Date);
            m.tree = std::make_unique<CdxTree>(m.cdxFile, h, binary);
        }
    } catch (const CorruptPage& e) {
        err.set(ErrorCode::CorruptIndex,
                "Die Indexdatei \"" + path + "\" ist beschädigt: " + e.what());
        return nullptr;
    } catch (const IoFailure& e) {
        err.set(ErrorCode::OpenFailed,
                "Die Indexdatei \"" + path + "\" kann nicht geöffnet werden: " + e.what());
        return nullptr;
    }
    return finishOpen(std::move(idx), m, fields, cp, err);
}

std::vector<std::unique_ptr<Index>> Index::openTags(const std::string& path,
                                                    const std::vector<FieldInfo>& fields,
                                                    CodePage cp, Error& err, bool readOnly)
{
    std::vector<std::unique_ptr<Index>> out;
    err.clear();
    if (looksLikeNtx(path)) {
        auto one = open(path, fields, cp, err, {}, readOnly);
        if (one)
            out.push_back(std::move(one));
        return out;
    }
    try {
        auto f = CdxTree::openFile(path, readOnly);
        for (const auto& [name, off] : CdxTree::readDirectory(f)) {
            auto idx = std::unique_ptr<Index>(new Index());
            IndexImpl& m = *idx->impl_;
            m.path = path;
            m.readOnly = readOnly;
            m.format = IndexFormat::CDX;
            m.cdxFile = f;
            const auto h = CdxTree::readTagHeader(*f, off);
            m.tag = name;
            m.keyText = h.keyExpr;
            m.forText = h.forExpr;
            m.unique = (h.options & 1) != 0;
            m.descending = h.descending;
            Error e2;
            auto probe = Expression::compile(h.keyExpr, fields, cp, e2);
            const bool binary = probe && (probe->resultType() == Type::Numeric ||
                                          probe->resultType() == Type::Date);
            m.tree = std::make_unique<CdxTree>(f, h, binary);
            auto done = finishOpen(std::move(idx), m, fields, cp, err);
            if (!done) {
                out.clear();
                return out;
            }
            out.push_back(std::move(done));
        }
    } catch (const CorruptPage& e) {
        out.clear();
        err.set(ErrorCode::CorruptIndex,
                "Die Indexdatei \"" + path + "\" ist beschädigt: " + e.what());
    } catch (const IoFailure& e) {
        out.clear();
        err.set(ErrorCode::OpenFailed,
                "Die Indexdatei \"" + path + "\" kann nicht geöffnet werden: " + e.what());
    }
    return out;
}

std::vector<std::string> Index::tagNames(const std::string& path, Error& err)
{
    err.clear();
    std::vector<std::string> names;
    try {
        if (looksLikeNtx(path)) {
            auto t = NtxTree::open(path, true);
            names.push_back(t->header().tagName.empty() ? baseName(path)
                                                        : upperAscii(t->header().tagName));
        } else {
            auto f = CdxTree::openFile(path, true);
            for (const auto& [name, off] : CdxTree::readDirectory(f))
                names.push_back(name);
        }
    } catch (const CorruptPage& e) {
        err.set(ErrorCode::CorruptIndex,
                "Die Indexdatei \"" + path + "\" ist beschädigt: " + e.what());
        names.clear();
    } catch (const IoFailure& e) {
        err.set(ErrorCode::OpenFailed,
                "Die Indexdatei \"" + path + "\" kann nicht geöffnet werden: " + e.what());
        names.clear();
    }
    return names;
}

IndexFormat Index::format() const
{
    return impl_->format;
}
const std::string& Index::path() const
{
    return impl_->path;
}
std::string Index::tagName() const
{
    return impl_->tag;
}
std::string Index::keyExpression() const
{
    return impl_->keyText;
}
std::string Index::forExpression() const
{
    return impl_->forText;
}
bool Index::descending() const
{
    return impl_->descending;
}
bool Index::unique() const
{
    return impl_->unique;
}
Type Index::keyType() const
{
    return impl_->keyType;
}
int Index::keyLength() const
{
    return impl_->keyLen;
}
IndexOptions Index::options() const
{
    IndexOptions o;
    o.keyExpr = keyExpression();
    o.forExpr = forExpression();
    o.descending = descending();
    o.unique = unique();
    o.tagName = tagName();
    return o;
}

std::string Index::keyOf(const RecordView& rec, Error* err) const
{
    return impl_->encode(impl_->key->evaluate(rec, err));
}

bool Index::accepts(const RecordView& rec, Error* err) const
{
    return !impl_->cond || impl_->cond->isTrue(rec, err);
}

std::string Index::encode(const Value& v) const
{
    return impl_->encode(v);
}

bool Index::insert(std::string_view key, uint32_t recno, Error& err)
{
    IndexImpl& m = *impl_;
    if (m.readOnly) {
        err.set(ErrorCode::AccessDenied,
                "Die Indexdatei \"" + m.path + "\" ist nur zum Lesen geöffnet");
        return false;
    }
    if (!m.changeable(err))
        return false;
    std::string k(key);
    k.resize(size_t(m.keyLen),
             m.keyType == Type::Character || m.keyType == Type::Logical ? ' ' : '\0');
    m.found = false;
    return m.guard(err, true, [&] {
        if (m.unique && m.tree->seekGE(k) && m.tree->current().key == k) {
            m.tree->resetCursor();
            return;
        }
        m.tree->insert(k, recno);
    });
}

bool Index::remove(std::string_view key, uint32_t recno, Error& err)
{
    IndexImpl& m = *impl_;
    if (m.readOnly) {
        err.set(ErrorCode::AccessDenied,
                "Die Indexdatei \"" + m.path + "\" ist nur zum Lesen geöffnet");
        return false;
    }
    if (!m.changeable(err))
        return false;
    std::string k(key);
    k.resize(size_t(m.keyLen),
             m.keyType == Type::Character || m.keyType == Type::Logical ? ' ' : '\0');
    bool removed = false;
    m.found = false;
    const bool ok = m.guard(err, true, [&] { removed = m.tree->remove(k, recno); });
    return ok && removed;
}

uint32_t Index::first(Error& err)
{
    if (!impl_->readable(err))
        return 0;
    bool ok = false;
    impl_->guard(err, false, [&] { ok = impl_->tree->first(); });
    return impl_->position(ok);
}

uint32_t Index::last(Error& err)
{
    if (!impl_->readable(err))
        return 0;
    bool ok = false;
    impl_->guard(err, false, [&] { ok = impl_->tree->last(); });
    return impl_->position(ok);
}

uint32_t Index::next(Error& err)
{
    if (!impl_->readable(err))
        return 0;
    bool ok = false;
    impl_->guard(err, false, [&] { ok = impl_->tree->next(); });
    return impl_->position(ok);
}

uint32_t Index::prev(Error& err)
{
    if (!impl_->readable(err))
        return 0;
    bool ok = false;
    impl_->guard(err, false, [&] { ok = impl_->tree->prev(); });
    return impl_->position(ok);
}

uint32_t Index::seek(std::string_view key, bool soft, Error& err)
{
    IndexImpl& m = *impl_;
    m.found = false;
    if (!m.readable(err))
        return 0;
    std::string k(key.substr(0, size_t(m.keyLen)));
    bool ok = false;
    if (!m.guard(err, false, [&] { ok = m.tree->seekGE(k); }))
        return 0;
    m.found = ok && detail::compareKeys(m.tree->current().key, k, false) == 0;
    if (m.found)
        return m.tree->current().recno;
    if (!soft)
        m.tree->resetCursor();
    return 0;
}

uint32_t Index::seek(const Value& v, bool soft, Error& err)
{
    IndexImpl& m = *impl_;
    if (m.keyType == Type::Character) {
        if (v.type != Type::Character) {
            err.set(ErrorCode::TypeMismatch,
                    "Der Suchbegriff passt nicht zum Schlüssel von \"" + m.path + "\"");
            return 0;
        }
        return seek(std::string_view(v.str), soft, err);
    }
    if (v.type != m.keyType) {
        err.set(ErrorCode::TypeMismatch,
                "Der Suchbegriff passt nicht zum Schlüssel von \"" + m.path + "\"");
        return 0;
    }
    return seek(std::string_view(m.encode(v)), soft, err);
}

bool Index::seekExact(std::string_view key, uint32_t recno, Error& err)
{
    IndexImpl& m = *impl_;
    if (!m.readable(err))
        return false;
    std::string k(key);
    k.resize(size_t(m.keyLen),
             m.keyType == Type::Character || m.keyType == Type::Logical ? ' ' : '\0');
    bool ok = false;
    if (!m.guard(err, false, [&] { ok = m.tree->seekPair(k, recno); }))
        return false;
    if (ok && m.tree->current().key == k && m.tree->current().recno == recno)
        return true;
    // Equal keys out of record order (foreign files): look through them.
    if (!m.guard(err, false, [&] {
            const uint64_t budget = m.tree->pageBudget() * 512 + 16;
            uint64_t steps = 0;
            for (ok = m.tree->seekGE(k); ok && m.tree->current().key == k; ok = m.tree->next()) {
                if (m.tree->current().recno == recno)
                    return;
                if (++steps > budget)
                    throw CorruptPage("Schleife beim Durchlaufen gleicher Schlüssel");
            }
            ok = false;
        }))
        return false;
    if (!ok)
        m.tree->resetCursor();
    return ok;
}

uint32_t Index::current() const
{
    return impl_->tree->valid() ? impl_->tree->current().recno : 0;
}
std::string Index::currentKey() const
{
    return impl_->tree->valid() ? impl_->tree->current().key : std::string();
}
bool Index::eof() const
{
    return !impl_->tree->valid();
}
bool Index::found() const
{
    return impl_->found;
}

uint64_t Index::keyCount(Error& err)
{
    uint64_t n = 0;
    IndexImpl& m = *impl_;
    if (!m.readable(err))
        return 0;
    if (!m.guard(err, false, [&] {
            const uint64_t budget = m.tree->pageBudget() * 512 + 16;
            for (bool ok = m.tree->first(); ok; ok = m.tree->next())
                if (++n > budget)
                    throw CorruptPage("mehr Schlüssel als Platz in der Datei (Schleife?)");
        }))
        return 0;
    m.tree->resetCursor();
    return n;
}

bool Index::check(Error& err)
{
    IndexImpl& m = *impl_;
    if (!m.readable(err))
        return false;
    return m.guard(err, false, [&] {
        m.tree->verifyFreePages();
        const uint64_t budget = m.tree->pageBudget() * 512 + 16;
        uint64_t n = 0;
        std::string prevKey;
        uint32_t prevRec = 0;
        for (bool ok = m.tree->first(); ok; ok = m.tree->next()) {
            const Entry& e = m.tree->current();
            if (n > 0) {
                const int c = detail::compareKeys(prevKey, e.key, m.descending);
                if (c > 0)
                    throw CorruptPage("Schlüssel in falscher Reihenfolge");
                if (c == 0 && m.unique)
                    throw CorruptPage("doppelter Schlüssel in eindeutigem Index");
                (void)prevRec;
            }
            if (e.key.size() != size_t(m.keyLen) || e.recno == 0)
                throw CorruptPage("unmöglicher Eintrag");
            prevKey = e.key;
            prevRec = e.recno;
            if (++n > budget)
                throw CorruptPage("mehr Schlüssel als Platz in der Datei (Schleife?)");
        }
        m.tree->resetCursor();
    });
}

void Index::invalidateCache()
{
    IndexImpl& m = *impl_;
    Error ignored;
    m.guard(ignored, false, [&] { m.tree->dropCache(); });
    // Read under the update lock: a mark that this object did not set was left by a writer
    // that ended in the middle of its change.
    if (!m.marking && m.tree->changeMarkFound())
        m.interrupted = true;
}

bool Index::flush(Error& err)
{
    IndexImpl& m = *impl_;
    if (m.readOnly)
        return true;
    return m.guard(err, true, [&] { m.tree->flush(); });
}

bool Index::beginChange(bool undoable, Error& err)
{
    IndexImpl& m = *impl_;
    if (m.readOnly || m.marking)
        return true;
    if (!m.readable(err))
        return false;
    const bool ok = m.guard(err, true, [&] {
        if (undoable)
            m.tree->beginUndo();
        m.tree->setChangeMark(true);
    });
    if (ok) {
        m.marking = true;
        return true;
    }
    if (undoable) {
        Error ignored;
        m.guard(ignored, true, [&] { m.tree->undoChanges(); });
    }
    return false;
}

bool Index::clearChangeMark(Error& err)
{
    IndexImpl& m = *impl_;
    if (!m.marking)
        return true;
    return m.guard(err, true, [&] { m.tree->setChangeMark(false); });
}

void Index::endChange()
{
    IndexImpl& m = *impl_;
    if (!m.marking)
        return;
    // The mark is off the file only when clearChangeMark wrote it: otherwise it stays, and the
    // next open rebuilds the file.
    m.tree->endUndo();
    m.marking = false;
}

bool Index::undoChange(Error& err)
{
    IndexImpl& m = *impl_;
    if (!m.marking)
        return true;
    m.marking = false;
    if (!m.guard(err, true, [&] { m.tree->undoChanges(); })) {
        m.interrupted = true;
        return false;
    }
    m.interrupted = m.tree->changeMarkFound();
    return !m.interrupted;
}

bool Index::interrupted() const
{
    return impl_->interrupted;
}

bool Index::changeInterrupted(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const LockRange update{kUpdateLockOffset, 1};
    bool marked = false;
    // A writer holds the update lock for as long as its mark is set: when the lock can be had,
    // nobody is changing the file.
    if (ofdLockTimed(fd, update, LockKind::Read, updateLockWaitMs())) {
        unsigned char b = 0;
        marked = io::pread(fd, &b, 1, off_t(detail::kChangeMarkOffset)) == 1 && b != 0;
        ofdUnlock(fd, update);
    }
    ::close(fd);
    return marked;
}

} // namespace xbase
