// Index front end: expressions, key encoding, opening, the cursor, checks and the error
// boundary around the CDX and NTX trees (see index.h). Builds are in index_build.cpp, the marks
// and journals of changes in index_change.cpp.
#include "platform/xbase/index_impl.h"

#include "platform/xbase/fault.h"

#include <algorithm>
#include <cstring>

namespace xbase
{

using detail::CdxFile;
using detail::CdxTree;
using detail::CorruptPage;
using detail::Entry;
using detail::IoFailure;
using detail::NtxTree;

namespace
{

// Only the path's side is upper-cased, so `ext` must be given in capitals and with its dot; a path
// without an extension yields an empty text and matches neither ".NTX" nor ".CDX".
bool hasExtension(const std::string& path, const char* ext)
{
    return upperAscii(std::filesystem::path(path).extension().string()) == ext;
}

} // namespace

// Turns a value into the bytes a key has in this index. Text and logical keys come out exactly
// keyLen bytes long: with keyLen 5, "AB" gets three blanks and "ABCDEFG" is cut to "ABCDE".
// Numbers and dates depend on the file format as well, so keyType, keyLen, keyDec and format must
// be set before the first call.
std::string IndexImpl::encode(const Value& v) const
{
    switch (keyType) {
    case Type::Character: {
        // A value of another type becomes an all-blank key here, not an error. The seek that takes
        // a Value tests the type before it gets this far; other callers have to see to it
        // themselves.
        std::string s = v.type == Type::Character ? v.str : std::string();
        s.resize(size_t(keyLen), ' ');
        return s;
    }
    case Type::Numeric:
        if (format == IndexFormat::CDX)
            return detail::cdxDoubleKey(v.num);
        return detail::ntxNumberKey(v.num, keyLen, keyDec);
    case Type::Date:
        // In a CDX file a date is stored as a number, through the same double encoding as numeric
        // keys. That is why finishOpen holds both types to the same key length.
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

// The tree is still null when opening gave up early, and an index opened for reading has nothing
// to write, so both are passed over. A destructor cannot report a failure: whoever needs to know
// that the changes reached the file calls flush before letting the object go.
Index::~Index()
{
    if (impl_ && impl_->tree && !impl_->readOnly) {
        Error ignored;
        (void)flush(ignored); // a table that wrote flushed its indexes and looked at the result
    }
}

namespace
{

// Builds the Index object for one opened tree; compiles its expressions against the fields.
std::unique_ptr<Index> finishOpen(std::unique_ptr<Index> idx, IndexImpl& m,
                                  const std::vector<FieldInfo>& fields, CodePage cp, Error& err)
{
    // The caller has already filled in path, format, both expression texts and the tree. A failed
    // compile leaves its reason in err.message, which is then wrapped in a sentence naming the
    // index file.
    m.key = Expression::compile(m.keyText, fields, cp, err);
    if (!m.key) {
        err.message = "Der Schlüssel der Indexdatei \"" + m.path +
                      "\" passt nicht zur Tabelle: " + err.message;
        return nullptr;
    }
    // Without a FOR text cond stays null, and accepts takes that to mean that every record belongs
    // in the index.
    if (!m.forText.empty()) {
        m.cond = Expression::compile(m.forText, fields, cp, err);
        if (!m.cond) {
            err.message = "Die FOR-Bedingung der Indexdatei \"" + m.path +
                          "\" passt nicht zur Tabelle: " + err.message;
            return nullptr;
        }
    }
    // The key type comes from the expression compiled against the table's fields, the length from
    // the tree. The two sources can disagree, which the test below looks for.
    m.keyType = m.key->resultType();
    m.keyLen = m.tree->keyLength();
    m.interrupted = m.tree->owner().markFound();
    // Keys encoded as doubles are eight bytes long, so a CDX tag with a numeric or date expression
    // and any other length could not be searched with the keys encode makes. NTX is left out
    // because its number keys are built to keyLen.
    if (m.format == IndexFormat::CDX && (m.keyType == Type::Numeric || m.keyType == Type::Date) &&
        m.keyLen != 8) {
        err.set(ErrorCode::Unsupported,
                "Die Indexdatei \"" + m.path + "\" hat ein unbekanntes Schlüsselformat");
        return nullptr;
    }
    return idx;
}

} // namespace

// The extension decides first, without touching the file; the content is looked at only for other
// extensions. A file that cannot be opened or is shorter than 1024 bytes counts as not NTX, so
// open goes on to the CDX branch with it.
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
    // Both sizes are 16-bit numbers with the low byte first. Bytes 12 to 15 of 18, 0, 10, 0 give
    // an item size of 18 and a key size of 10; 18 is 10 + 8, so the file is taken for NTX.
    const unsigned itemSize = b[12] | b[13] << 8, keySize = b[14] | b[15] << 8;
    return itemSize == keySize + 8;
}

// The range to lock depends on the kind of file, so a path with neither known extension is opened
// and read here just to find that out.
LockRange Index::updateLock(const std::string& path)
{
    return indexUpdateLock(looksLikeNtx(path) ? LockScheme::Clipper : LockScheme::FoxPro);
}

// Fills the IndexImpl from the NTX header or from one tag of a CDX file, then leaves the compiling
// of the expressions to finishOpen. `tag` matters only for CDX; the NTX branch does not look at
// it. A null result comes with the reason in `err`.
std::unique_ptr<Index> Index::open(const std::string& path, const std::vector<FieldInfo>& fields,
                                   CodePage cp, Error& err, const std::string& tag, bool readOnly,
                                   int readLockWaitMs)
{
    err.clear();
    if (!std::filesystem::exists(path)) {
        err.set(ErrorCode::FileNotFound, "Die Indexdatei \"" + path + "\" ist nicht vorhanden");
        return nullptr;
    }
    auto idx = std::unique_ptr<Index>(new Index());
    // This reference stays good after idx is moved into finishOpen below: the move hands over
    // ownership, the object itself stays where it is.
    IndexImpl& m = *idx->impl_;
    m.path = path;
    m.readOnly = readOnly;
    // The page and file code reports trouble by throwing. The handlers below turn damage, a
    // refused lock and a failed read into `err` and a null result; the half-built index is
    // released on the way out.
    try {
        if (looksLikeNtx(path)) {
            m.format = IndexFormat::NTX;
            auto t = NtxTree::open(path, readOnly, readLockWaitMs);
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
            m.cdxFile = CdxTree::openFile(path, readOnly, readLockWaitMs);
            const auto tags = CdxTree::readDirectory(m.cdxFile);
            if (tags.empty()) {
                err.set(ErrorCode::CorruptIndex,
                        "Die Indexdatei \"" + path + "\" enthält keinen Schlüssel");
                return nullptr;
            }
            // With no tag asked for, the one named like the file is preferred and the first of the
            // directory stands in when there is none. The loop does not stop at a hit, so of two
            // tags with the same name the later one is taken.
            size_t pick = 0;
            const std::string want = upperAscii(tag.empty() ? baseName(path) : tag);
            bool hit = false;
            for (size_t i = 0; i < tags.size(); ++i)
                if (tags[i].first == want) {
                    pick = i;
                    hit = true;
                }
            // Only a tag the caller named must exist; a missing default falls back to entry 0,
            // which is there because an empty directory was turned away above.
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
            // The error of this trial compile is dropped on purpose: finishOpen compiles the same
            // text again and reports into `err`. Until then a key that does not compile is simply
            // treated as not binary.
            auto probe = Expression::compile(h.keyExpr, fields, cp, e2);
            const bool binary = probe && (probe->resultType() == Type::Numeric ||
                                          probe->resultType() == Type::Date);
            m.tree = std::make_unique<CdxTree>(m.cdxFile, h, binary);
        }
    } catch (const CorruptPage& e) {
        err.set(ErrorCode::CorruptIndex,
                "Die Indexdatei \"" + path + "\" ist beschädigt: " + e.what());
        return nullptr;
    } catch (const detail::LockRefused&) {
        m.lockFailed(err);
        return nullptr;
    } catch (const IoFailure& e) {
        err.set(ErrorCode::OpenFailed,
                "Die Indexdatei \"" + path + "\" kann nicht geöffnet werden: " + e.what());
        err.deniedFile = e.deniedFile;
        return nullptr;
    }
    auto done = finishOpen(std::move(idx), m, fields, cp, err);
    // A negative wait means that no lock is given back here. `done` is null when an expression did
    // not fit the table, hence the test before it is used.
    if (done && readLockWaitMs >= 0)
        done->impl_->file().unlock(); // read: the lock taken for it goes back
    return done;
}

// Opens all tags of a file or none: a failure at any tag empties the list and leaves the reason in
// `err`. The CDX tags share one open file, while each gets its own tree and so its own cursor.
// Unlike open, a directory without tags is no error here and gives an empty list.
std::vector<std::unique_ptr<Index>> Index::openTags(const std::string& path,
                                                    const std::vector<FieldInfo>& fields,
                                                    CodePage cp, Error& err, bool readOnly,
                                                    int readLockWaitMs)
{
    std::vector<std::unique_ptr<Index>> out;
    err.clear();
    if (looksLikeNtx(path)) {
        // An NTX file yields at most one index. The lock wait is passed on, so open itself gives
        // the lock back.
        auto one = open(path, fields, cp, err, {}, readOnly, readLockWaitMs);
        if (one)
            out.push_back(std::move(one));
        return out;
    }
    try {
        auto f = CdxTree::openFile(path, readOnly, readLockWaitMs);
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
        // Given back once, after the last tag, since all trees use the same file: the header of a
        // later tag would otherwise be read after the lock was gone.
        if (readLockWaitMs >= 0)
            f->file.unlock(); // read: the lock taken for it goes back
    } catch (const CorruptPage& e) {
        out.clear();
        err.set(ErrorCode::CorruptIndex,
                "Die Indexdatei \"" + path + "\" ist beschädigt: " + e.what());
    } catch (const detail::LockRefused&) {
        out.clear();
        // The message is written out here because each IndexImpl lives only inside the loop, so
        // there is none left to call lockFailed on.
        err.set(ErrorCode::LockFailed, "Die Indexdatei " + path + " kann nicht gesperrt werden.");
    } catch (const IoFailure& e) {
        out.clear();
        err.set(ErrorCode::OpenFailed,
                "Die Indexdatei \"" + path + "\" kann nicht geöffnet werden: " + e.what());
        err.deniedFile = e.deniedFile;
    }
    return out;
}

// Keeps the order describe found the tags in. When describe fails it returns an empty list, so an
// empty result has to be read together with `err`.
std::vector<std::string> Index::tagNames(const std::string& path, Error& err)
{
    std::vector<std::string> names;
    for (const IndexOptions& o : describe(path, err))
        names.push_back(o.tagName);
    return names;
}

// Reads headers only and compiles nothing, so it needs no field list and also describes an index
// whose expressions do not fit the table at hand. The file is opened for reading; on failure
// whatever was gathered so far is thrown away.
std::vector<IndexOptions> Index::describe(const std::string& path, Error& err)
{
    err.clear();
    std::vector<IndexOptions> out;
    try {
        if (looksLikeNtx(path)) {
            const auto t = NtxTree::open(path, true);
            const auto& h = t->header();
            // The values are matched to the members of IndexOptions by position. Descending comes
            // before unique, and swapping the two flags would still compile.
            out.push_back({h.keyExpr, h.forExpr, h.descending, h.unique,
                           h.tagName.empty() ? baseName(path) : upperAscii(h.tagName)});
        } else {
            const auto f = CdxTree::openFile(path, true);
            for (const auto& [name, off] : CdxTree::readDirectory(f)) {
                const auto h = CdxTree::readTagHeader(*f, off);
                out.push_back({h.keyExpr, h.forExpr, h.descending, (h.options & 1) != 0, name});
            }
        }
    } catch (const CorruptPage& e) {
        err.set(ErrorCode::CorruptIndex,
                "Die Indexdatei \"" + path + "\" ist beschädigt: " + e.what());
        out.clear();
    } catch (const IoFailure& e) {
        err.set(ErrorCode::OpenFailed,
                "Die Indexdatei \"" + path + "\" kann nicht geöffnet werden: " + e.what());
        err.deniedFile = e.deniedFile;
        out.clear();
    }
    return out;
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
// Gives the same five values as the entry of describe for this tag, taken from the open index
// without reading the file again.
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

// Does not look at the FOR condition; that is what accepts is for. Whatever evaluate returns is
// encoded even when it reported an error, so `err` must be looked at before the key is used.
std::string Index::keyOf(const RecordView& rec, Error* err) const
{
    return impl_->encode(impl_->key->evaluate(rec, err));
}

bool Index::accepts(const RecordView& rec, Error* err) const
{
    return !impl_->cond || impl_->cond->isTrue(rec, err);
}

// Gives a key in the form insert, remove and seekExact work with.
std::string Index::encode(const Value& v) const
{
    return impl_->encode(v);
}

// Adds one pair of key and record number. A read-only index and one that changeable turns down are
// refused before the tree is touched. The second argument of guard is true here and in remove, the
// two calls that change the tree, and false for the calls that only read.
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
    // Brings the key to full length: text and logical keys are filled with blanks as encode does,
    // the others with zero bytes, and a longer key is cut. The comparisons with stored keys below
    // and in seekExact need this full width.
    k.resize(size_t(m.keyLen),
             m.keyType == Type::Character || m.keyType == Type::Logical ? ' ' : '\0');
    m.found = false;
    return m.guard(err, true, [&] {
        // A fault step that imitates running out of memory inside the guard, so that a test takes
        // the same way out as a real failure would.
        if (failAt("memory.index"))
            throw std::bad_alloc();
        // In a unique index the first record with a key keeps it. With "A" already entered for
        // record 3, inserting "A" for record 7 adds nothing and is not reported as an error. The
        // look-up moved the cursor, so it is reset before leaving.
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
    // False covers both a failure and a pair that was not in the tree. The latter is to be
    // expected in a unique index, where insert passes over a record whose key was already taken.
    return ok && removed;
}

uint32_t Index::first(Error& err)
{
    if (!impl_->readable(err))
        return 0;
    // Stays false when the tree throws before the assignment, so position is then told that there
    // is no entry. The same pattern serves last, next and prev, and the caller tells an end from a
    // failure by `err`.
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

// Goes on from wherever the last call left the cursor. In a descending index this runs from
// greater to smaller keys, the order check also expects.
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

// Returns the record number only for a hit. A soft miss also returns 0 but leaves the cursor on
// the entry seekGE found: with "A" for record 3 and "C" for record 5 in ascending order, a soft
// seek for "B" returns 0, found() is false and current() gives 5. A hard miss resets the cursor.
uint32_t Index::seek(std::string_view key, bool soft, Error& err)
{
    IndexImpl& m = *impl_;
    // Cleared before anything can fail, so that an early return does not leave the hit of an
    // earlier search standing.
    m.found = false;
    if (!m.readable(err))
        return 0;
    // The key is cut to keyLen but, unlike in insert, not padded: a short search text stays short.
    std::string k(key.substr(0, size_t(m.keyLen)));
    bool ok = false;
    if (!m.guard(err, false, [&] { ok = m.tree->seekGE(k); }))
        return 0;
    // Only equality is asked for, so the direction of the index has no part in it and false is
    // passed even for a descending one.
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
        // Text goes in as it is and not through encode, which would fill it up with blanks: at
        // keyLen 10, "Mei" would turn into "Mei" and seven blanks and no longer be the beginning
        // of "Meier".
        return seek(std::string_view(v.str), soft, err);
    }
    if (v.type != m.keyType) {
        err.set(ErrorCode::TypeMismatch,
                "Der Suchbegriff passt nicht zum Schlüssel von \"" + m.path + "\"");
        return 0;
    }
    // The view points into the temporary string encode returns. That string lives until the end of
    // this full expression, so it outlasts the call.
    return seek(std::string_view(m.encode(v)), soft, err);
}

// Puts the cursor on the entry with exactly this key and record number. It first asks the tree for
// the pair directly and, if that does not lead there, walks through all entries with the same key.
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
            // The limit keeps pages that link back in a circle from holding the walk forever. A
            // page budget of 4 allows 4 * 512 + 16 = 2064 steps; step 2065 is reported as damage.
            const uint64_t budget = m.tree->pageBudget() * 512 + 16;
            uint64_t steps = 0;
            for (ok = m.tree->seekGE(k); ok && m.tree->current().key == k; ok = m.tree->next()) {
                // Returning here leaves ok true with the cursor on the pair.
                if (m.tree->current().recno == recno)
                    return;
                if (++steps > budget)
                    throw CorruptPage("Schleife beim Durchlaufen gleicher Schlüssel");
            }
            // The loop can also end on an entry with a different key, where ok is still true; that
            // must not pass for a hit.
            ok = false;
        }))
        return false;
    if (!ok)
        m.tree->resetCursor();
    return ok;
}

// Record number 0 stands for no entry. After a soft seek that missed, this is the entry the cursor
// was left on, so it need not carry the key that was sought.
uint32_t Index::current() const
{
    return impl_->tree->valid() ? impl_->tree->current().recno : 0;
}
std::string Index::currentKey() const
{
    return impl_->tree->valid() ? impl_->tree->current().key : std::string();
}
// Says only that the cursor stands on no entry, whichever way it got there.
bool Index::eof() const
{
    return !impl_->tree->valid();
}
bool Index::found() const
{
    return impl_->found;
}

uint32_t Index::changeCount() const
{
    return impl_->tree->changeCount();
}

// Counts by walking through all entries, so the cost grows with the index, and the position of the
// cursor is lost. A failure also gives 0; `err` tells it from an empty index.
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

bool Index::checkTree(Error& err)
{
    IndexImpl& m = *impl_;
    return m.readable(err) && m.guard(err, false, [&] { m.tree->verify(); });
}

// Checks the free pages, then walks the entries in index order and compares each with the one
// before. The first contradiction is thrown as CorruptPage and ends the check, so one call reports
// one fault of the index.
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
                // A positive result means that the previous key belongs after this one: in an
                // ascending index "A", "C", "B" fails at the third entry. The descending flag
                // turns the comparison round for indexes that run the other way.
                const int c = detail::compareKeys(prevKey, e.key, m.descending);
                if (c > 0)
                    throw CorruptPage("Schlüssel in falscher Reihenfolge");
                // Equal neighbours are damage only in a unique index. Their record order is not
                // tested, since seekExact copes with equal keys in any order.
                if (c == 0 && m.unique)
                    throw CorruptPage("doppelter Schlüssel in eindeutigem Index");
                (void)prevRec;
            }
            // Record 0 cannot be a real entry, because the cursor calls return 0 for having found
            // none.
            if (e.key.size() != size_t(m.keyLen) || e.recno == 0)
                throw CorruptPage("unmöglicher Eintrag");
            // A copy is kept because `e` refers to the tree's current entry, which the next step
            // replaces.
            prevKey = e.key;
            prevRec = e.recno;
            // The order test alone would not end a circle of pages holding one and the same key,
            // since equal keys pass it in an index that is not unique. The count does.
            if (++n > budget)
                throw CorruptPage("mehr Schlüssel als Platz in der Datei (Schleife?)");
        }
        // After a passed check the cursor stands nowhere, so the caller has to place it again with
        // first, last or a seek.
        m.tree->resetCursor();
    });
}

} // namespace xbase
