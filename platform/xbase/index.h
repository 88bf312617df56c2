// Index files of the xBase engine: FoxPro compound indexes (.CDX) and Clipper indexes (.NTX).
//
// An Index object is one order (one tag). The tables of this system keep one tag per CDX file,
// named after the file; a foreign CDX with several tags can be opened tag by tag (openTags) and
// the tag names listed (tagNames). All tags of one file opened through openTags share the file.
//
// Keys are stored as other xBase software stores them, so that files written here and elsewhere
// open in each other:
//   C  raw code-page bytes, padded with blanks to the key length (both formats)
//   N  CDX: 8-byte sortable IEEE double;   NTX: STR() text (negatives made to sort, as Clipper)
//   D  CDX: 8-byte sortable double of the Julian day;   NTX: DTOS text "yyyymmdd"
//   L  "T" / "F"
// Equal keys are kept in record-number order. A descending index stores its keys descending
// and marks this in the header.
//
// The object caches nodes in memory and writes changed nodes back on flush() (and on
// destruction; a journaled change not yet committed is dropped then). Open each file once per
// process (several tags of one file: openTags), since each open keeps its own cache and free-page
// list. On a shared table the table has each file's owner take its update lock (IndexOwner::lock,
// once for all tags of the file) and calls invalidateCache() after, so that nodes written by other
// workstations are read anew (the cached ones stay when the header shows that nobody else wrote),
// and writes the pages before it has the lock given back (IndexOwner::unlock).
//
// A node or header that cannot be right (offset outside the file, loop, impossible count)
// yields ErrorCode::CorruptIndex with a German message; nothing crashes or loops.
#pragma once

#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xbase
{

struct LockRange; // file_lock.h

enum class IndexFormat { CDX, NTX };

// What the table hands to an index build: every record, by record number 1..recordCount().
// The reference returned by at() needs to stay valid only until the next call.
class RecordSource
{
  public:
    virtual ~RecordSource() = default;
    virtual uint32_t recordCount() const = 0;
    virtual const RecordView& at(uint32_t recno) = 0;
    // True (with the reason) when a record handed out by at() could not be read; a build
    // fails then rather than index a blank record.
    virtual bool failed(Error& err) const
    {
        (void)err;
        return false;
    }
};

struct IndexOptions {
    std::string keyExpr; // UTF-8 expression text, e.g. "UPPER(NAME)"
    std::string forExpr; // empty = every record
    bool descending = false;
    bool unique = false; // only the first record of each key value is kept
    std::string tagName; // CDX tag name; empty = the file's base name in upper case
};

// Called once per record indexed during a build with the record number; false cancels the build
// (ErrorCode::Cancelled, the file is removed).
using IndexProgress = std::function<bool(uint32_t recno)>;

// One file of a build of several index files at once (Index::createMany).
struct IndexBuild {
    std::string path;
    IndexFormat format = IndexFormat::CDX;
    IndexOptions options;
};

class IndexImpl; // format-specific tree (internal)
class IndexOwner;
namespace detail
{
class SharedIndexFile; // the owner of an index file and of its changes (shared_index_file.h)
}

class Index
{
  public:
    // Builds a new index file (replacing an existing one) from all records of `source`.
    static std::unique_ptr<Index> create(const std::string& path, IndexFormat format,
                                         const IndexOptions& options,
                                         const std::vector<FieldInfo>& fields, CodePage cp,
                                         RecordSource& source, const IndexProgress& progress,
                                         Error& err);
    // Builds the files of `builds` in one pass over the records of `source`; each file comes out
    // byte for byte as create() writes it. The result holds one index per build, null where
    // that build failed, with the reason in errors[i] (as create() would give it); a failing
    // build leaves the others going. A record that cannot be read fails every build, and so does
    // a cancel (`progress`, called once per record read): their files are removed as create()
    // removes its file.
    static std::vector<std::unique_ptr<Index>> createMany(const std::vector<IndexBuild>& builds,
                                                          const std::vector<FieldInfo>& fields,
                                                          CodePage cp, RecordSource& source,
                                                          const IndexProgress& progress,
                                                          std::vector<Error>& errors);
    // Builds the files of `builds` anew as createMany does, each in the place of the index file
    // that stands at its path (one that is missing or empty is written as createMany writes it),
    // so that a writer killed at any step leaves the old file as it was, the whole new one, or
    // the file carrying the mark of a change in progress, which this engine rebuilds before it
    // trusts it (changeInterrupted): the new file is built beside the old one, under
    // replacementPath(), and renamed over it with the old one's group and rights. Where this user
    // may not rename over the old file (a folder with the sticky bit and a file of another owner)
    // or the name is a link, the file is rewritten in place under the mark and keeps its owner
    // (detail::rewriteTree). A file that could not be built or put in its place stays as usable
    // as it was, with the reason in errors[i]. The caller holds the table, and so these files,
    // alone.
    static std::vector<std::unique_ptr<Index>> replaceMany(const std::vector<IndexBuild>& builds,
                                                           const std::vector<FieldInfo>& fields,
                                                           CodePage cp, RecordSource& source,
                                                           const IndexProgress& progress,
                                                           std::vector<Error>& errors);
    // Builds the files of `builds` anew as createMany does, each written into the index file
    // that stands at its path, in place (detail::rewriteTree): the file keeps its name and its
    // identity on disk, so that every program that has it open goes on with it. For a file
    // others may have open: the caller holds its update lock and, so that the records stand
    // still, the table's append lock. A file that could not be built stays as usable as it was,
    // with the reason in errors[i].
    static std::vector<std::unique_ptr<Index>> rewriteInPlace(const std::vector<IndexBuild>& builds,
                                                              const std::vector<FieldInfo>& fields,
                                                              CodePage cp, RecordSource& source,
                                                              std::vector<Error>& errors);
    // This object goes on with `rebuilt` (its file built anew by rewriteInPlace): whoever holds
    // this index reads the new tree from now on; `rebuilt` keeps what this object held.
    void takeOver(Index& rebuilt);
    // The name replaceMany builds the new file of `path` under: "~RX_" and its name, beside it.
    static std::string replacementPath(const std::string& path);
    // Opens an existing index file; the format follows from the file (CDX or NTX contents). For a
    // CDX, `tag` selects the tag (case-insensitive); empty = the tag named after the file, else the
    // first tag. readOnly opens the file for reading only; `readLockWaitMs` as for openTags.
    static std::unique_ptr<Index> open(const std::string& path,
                                       const std::vector<FieldInfo>& fields, CodePage cp,
                                       Error& err, const std::string& tag = {},
                                       bool readOnly = false, int readLockWaitMs = -1);
    // Every tag of the file (one for NTX), sharing the open file. With `readLockWaitMs` >= 0 the
    // file is read under its update lock, taken for reading by its owner (waiting at most that
    // long; LockFailed otherwise) and given back before this returns: another workstation may be
    // in the middle of changing it.
    static std::vector<std::unique_ptr<Index>>
    openTags(const std::string& path, const std::vector<FieldInfo>& fields, CodePage cp, Error& err,
             bool readOnly = false, int readLockWaitMs = -1);
    static std::vector<std::string> tagNames(const std::string& path, Error& err);
    // What each order of the file holds as its header gives it (every tag of a CDX, the one order
    // of an NTX): tag name (an NTX without a stored name: the file's), key and FOR expression as
    // stored, descending and unique; read only, without compiling the expressions against any
    // table's fields. Empty, with err, when the file cannot be read.
    static std::vector<IndexOptions> describe(const std::string& path, Error& err);

    ~Index();
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;

    IndexFormat format() const;
    const std::string& path() const;
    std::string tagName() const;
    std::string keyExpression() const; // as stored in the file
    std::string forExpression() const; // empty when there is none
    bool descending() const;
    bool unique() const;
    Type keyType() const;
    int keyLength() const; // bytes of a stored key
    // What a build of this order takes to write the file anew (expressions, flags, tag name).
    IndexOptions options() const;

    // The key bytes of a record as stored in this index, and whether the record belongs in it
    // (FOR condition; true without one). Errors of evaluation go to err when given.
    std::string keyOf(const RecordView& rec, Error* err = nullptr) const;
    bool accepts(const RecordView& rec, Error* err = nullptr) const;
    // The stored key form of a value (C padded/cut to the key length; N, D, L encoded).
    std::string encode(const Value& v) const;

    // Changes. insert() of a key that a unique index already holds does nothing and returns
    // true. remove() returns false (err untouched) when the pair is not in the index. A changed
    // key is remove(old) + insert(new). After a change the cursor stands nowhere (eof); seek
    // again, e.g. with seekExact(). An index opened read-only refuses changes (AccessDenied).
    bool insert(std::string_view key, uint32_t recno, Error& err);
    bool remove(std::string_view key, uint32_t recno, Error& err);

    // Cursor in the order's direction (descending indexes run from the greatest key). Each call
    // returns the record number now under the cursor, 0 at the end / beginning (eof()).
    uint32_t first(Error& err);
    uint32_t last(Error& err);
    uint32_t next(Error& err);
    uint32_t prev(Error& err);
    // Positions on the first key (in order) that is >= `key` (<= for descending). For C keys a
    // key shorter than keyLength() matches every stored key that begins with it. Returns the
    // record number when the key was found; otherwise 0, and with soft the cursor stands on the
    // next key (current() gives its record, or 0 at the end).
    uint32_t seek(std::string_view key, bool soft, Error& err);
    uint32_t seek(const Value& v, bool soft, Error& err);
    // Positions on exactly (key, recno); false when the pair is missing.
    bool seekExact(std::string_view key, uint32_t recno, Error& err);
    uint32_t current() const;       // record number under the cursor, 0 = none
    std::string currentKey() const; // key bytes under the cursor
    bool eof() const;
    bool found() const; // the last seek matched

    // The file's change counter as last read (under the update lock: as the file holds it now):
    // every writer, of this engine and of the other drivers, raises it with each written change.
    uint32_t changeCount() const;

    // Number of keys (walks the leaves), and a full structure check used by tests and repair.
    uint64_t keyCount(Error& err);
    bool check(Error& err);
    // The check of the tree's structure that the first change of an open makes (inner keys
    // against their children, neighbour links, leaves on one level): false (CorruptIndex) when
    // the tree can lead a seek astray.
    bool checkTree(Error& err);

    void invalidateCache();
    [[nodiscard]] bool flush(Error& err);

    // The update lock of the file (shared by the tags of one compound file), taken and given back
    // by the file's owner: for writing (`write`) or reading, waiting at most `waitMs`; false
    // (LockFailed) when another holds it that long. unlockUpdate forgets a change still running
    // without a write (abandonChange) before it gives the lock back.
    bool lockUpdate(bool write, int waitMs, Error& err);
    void unlockUpdate();

    // The mark of a change in progress, a byte of the file's first header that other xBase
    // software leaves alone. A table sets it before it writes a record whose keys change and
    // clears it once the record and every changed page are written.
    //
    // A change of a shared file is journaled (`journaled`): beginChange keeps the changes in
    // memory; commitChange writes the journal beside the file (the former bytes of every range
    // the change overwrites and the record `recno` it is for, with its former image `record`,
    // nullptr for a new record; or the records of a batch) and then the mark, before the table
    // writes the records (nothing when the change alters nothing in this file); flush writes the
    // pages, clearChangeMark the mark, and endChange ends it (the journal, no longer followed
    // once the mark is off, stays until the next change writes over it or the file is closed,
    // which empties it under the update lock). undoChange puts the file
    // back as it was at beginChange and clears the mark; abandonChange leaves the mark and journal
    // of a committed change for whoever comes next (the record could not be put back), who puts the
    // file right from them. Without `journaled` (an exclusive table) beginChange empties the
    // journal and sets the mark at once, and undoChange forgets the changes not written while the
    // mark stays. False with err when a write fails.
    //
    // An index used on its own takes its update lock for writing at beginChange, when nobody took
    // it for it (lockUpdate), and gives it back when the change ends (endChange, undoChange,
    // abandonChange); a change it cannot lock for is refused (LockFailed) and writes nothing. A
    // change without `journaled` comes from a table that holds the file alone: it takes no lock.
    //
    // ChangedRecord: a record a journaled change is for, as its journal names it.
    struct ChangedRecord {
        uint32_t recno = 0;
        bool existed = false; // false: the change added it
        std::string former;   // its image before the change (existed)
    };
    bool beginChange(bool journaled, Error& err);
    [[nodiscard]] bool commitChange(uint32_t recno, const std::string* record, Error& err);
    [[nodiscard]] bool commitChange(const std::vector<ChangedRecord>& records, Error& err);
    bool clearChangeMark(Error& err);
    void endChange();
    bool undoChange(Error& err);
    void abandonChange();
    // A change of this tag runs (beginChange .. endChange, undoChange or abandonChange).
    bool changing() const;
    // True when the file carried the mark of a change that its writer never finished (seen at the
    // open or when the cache was read anew under the update lock): the index may disagree with
    // its table, so it refuses reads and changes (CorruptIndex) until it is put right
    // (restoreInterrupted) or rebuilt.
    bool interrupted() const;
    // False (CorruptIndex, named as a change refused) while interrupted(): what a change of this
    // tag would say before it writes anything.
    bool changeAllowed(Error& err) const;
    // Under the update lock held for writing: puts back the pages of the unfinished change from
    // the journal beside the file. The mark stays on until the caller has brought the keys of
    // the records `out` names from those of their former images in line with the records on
    // file, as a journaled change of its own (beginChange .. endChange; abandonChange when it
    // cannot).
    // False (CorruptIndex; the index stays interrupted) when the journal is missing, torn or
    // does not fit the file, or the file is open for reading only.
    bool restoreInterrupted(std::vector<ChangedRecord>& out, Error& err);
    // Whether the file at `path` carries the mark while nobody holds its update lock and no
    // journal beside it can put the change right: such a file is rebuilt before anyone uses it.
    // A file that is missing or cannot be read is not reported here.
    static bool changeInterrupted(const std::string& path);
    // The file beside the index file `path` that keeps the journal of its shared changes. It
    // belongs to the index file: removeFile removes both (a missing file counts as removed; a
    // symbolic link at `path` stays, with errno kLinkedFile).
    static std::string journalPath(const std::string& path);
    static bool removeFile(const std::string& path);
    // The update lock of the index file at `path`: the place its format's other writers lock
    // (file_lock.h), so that they and this engine exclude each other.
    static LockRange updateLock(const std::string& path);

  private:
    Index();
    // createMany, with the files of `inPlace` written into the index files that stand at their
    // paths (detail::rewriteTree) instead of new ones.
    static std::vector<std::unique_ptr<Index>>
    buildMany(const std::vector<IndexBuild>& builds, const std::vector<bool>& inPlace,
              const std::vector<FieldInfo>& fields, CodePage cp, RecordSource& source,
              const IndexProgress& progress, std::vector<Error>& errors);
    std::unique_ptr<IndexImpl> impl_;
    friend class IndexImpl;
    friend class IndexOwner;
};

// The tags of one index file that a table attached (one, or several of a compound file): they
// share the file's owner (detail::SharedIndexFile), so every move of a change is made once for the
// whole file, whichever of its tags changed. Index's own change methods above are these moves for
// a file used through one tag. A table runs its changes as one loop over its files' IndexOwners
// (table_indexes.cpp): lock all -> begin all -> commit all -> write all -> clear and end all;
// after a failure every file is rolled back (or abandoned) and unlocked.
class IndexOwner
{
  public:
    explicit IndexOwner(Index& tag);
    // Whether `tag` is a tag of this file (shares its owner); add() takes it in.
    bool sameFile(const Index& tag) const;
    // The owner of the file `tag` belongs to.
    static const detail::SharedIndexFile* fileOf(const Index& tag);
    void add(Index& tag);
    const std::vector<Index*>& tags() const { return tags_; }
    detail::SharedIndexFile& file() const { return *file_; }
    // The file's identity on disk (device, inode), asked once per open: a table locks its files
    // in this order, so that two processes never wait for each other.
    std::pair<uint64_t, uint64_t> identity() const;

    // Takes the update lock (Index::lockUpdate).
    bool lock(bool write, int waitMs, Error& err);
    // Gives the update lock back; a change still running is abandoned first, without a write.
    void unlock();
    // The update lock is held, for reading or writing (not: free, or the file held alone).
    bool locked() const;
    // A change of any of the tags runs (begin .. end, rollback or abandon).
    bool changing() const;
    // Any tag carries the mark of a change its writer never finished (Index::interrupted).
    bool interrupted() const;
    // The file carries the mark of a change, as last read or written (this change's, once
    // committed).
    bool marked() const;

    // The moves of one change of the file (see Index::beginChange and the methods after it);
    // false with err when a move fails.
    bool begin(bool journaled, Error& err);
    // `syncJournal`: the journal reaches the disk before the mark (SharedIndexFile::commit).
    [[nodiscard]] bool commit(const std::vector<Index::ChangedRecord>& records, Error& err,
                              bool syncJournal = false);
    // Every tag's changed nodes, then (a journaled change) the pages of the file, header last.
    [[nodiscard]] bool writePages(Error& err);
    bool clearMark(Error& err);
    // Brings every write a running change made to the file since its last sync to the disk (a
    // file held alone, before its mark goes); nothing when there was none.
    [[nodiscard]] bool syncWrites(Error& err);
    void end();
    // Back to the file as at begin (true when its mark is off again); abandon leaves the mark and
    // journal of a committed change for the next writer.
    bool rollback(Error& err);
    void abandon();
    // Puts back the pages of the unfinished change whose mark the file carries from its journal,
    // for every tag at once (Index::restoreInterrupted): the caller then brings the keys of every
    // tag in line with the records `out` names, as one change of the file.
    bool recover(std::vector<Index::ChangedRecord>& out, Error& err);

  private:
    IndexImpl& lead() const;
    std::vector<Index*> tags_;
    detail::SharedIndexFile* file_;
};

} // namespace xbase
