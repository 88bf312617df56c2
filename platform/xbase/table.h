// An open DBF table: header, records, memo file, locks and the attached index files.
//
// One Table object is one open of a table file (shared or exclusive). It keeps one record in a
// buffer: reading a field reads the buffer, writing a field changes the buffer, and the buffer
// goes to the file (and every attached index is brought up to date) before the table moves to
// another record, before a lock is released, on flush() and on close(). Text crosses the table's
// edge as UTF-8; inside, fields stay in the table's code page (header byte 29), as the index
// keys and expressions need them.
//
// Shared tables: writes need the current record locked (lockRecord) or the file locked
// (lockFile); appendBlank (and appendRecord, with the fields its caller set first) takes the
// append lock, the index locks and the new record's lock before the record becomes visible, then
// writes the record, the index keys and the header count, and keeps the new record locked, as
// the xBase drivers do. Index files are changed only under their update lock, with the cached
// nodes read anew when another process wrote the file since (its change counter tells), so
// several processes may append and replace at the same time. The lock offsets are listed in
// file_lock.h.
//
// A writer that dies costs the others nothing: every change of a shared index file writes the
// journal of its change beside the file before anything of it reaches the file
// (index_journal.h). Whoever next takes the index locks (writer or reader of a table open for
// writing; an exclusive open at openIndex) and finds the mark of the dead writer's change puts
// the index pages back from the journal and brings the keys of the record it names in line with
// that record as the file holds it, and goes on; only an index without a journal it can trust
// stays refused (CorruptIndex) until it is rebuilt.
//
// All or nothing: a changed record goes to the file only after every index lock is held; when
// a lock or an index change fails, the record file and the indexes keep their former state, the
// change stays pending in the buffer and the call reports the failure (a retry may succeed). A
// failed append leaves the record count as it was. Pack builds the new table, memo and index
// files under temporary names and swaps them in only when all are complete.
//
// Positioning follows the controlling order (setOrder; 0 = record numbers) and skips records
// that the filter (setFilter) or the "hide deleted records" switch hides. Past the last visible
// record eof() is true and recno() is recordCount() + 1 with a blank buffer; before the first,
// bof() is true.
//
// Nothing here throws; every failing call returns false (or an empty value) and describes the
// fault in an Error with a German text. A damaged file never makes the table write outside the
// records it has checked.
#pragma once

#include "platform/xbase/dbf_format.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/index.h"
#include "platform/xbase/index_records.h"
#include "platform/xbase/memo_file.h"
#include "platform/xbase/value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xbase
{

enum class ShareMode { Shared, Exclusive };

// What one open decides about the records and locks of a table where the file leaves it open.
// Each open carries its own, so that two opens in one process (two runs, two drivers) never
// change each other's.
struct OpenOptions {
    // The lock scheme of a table whose header does not name its driver (version 0x03).
    LockScheme lockScheme = LockScheme::FoxPro;
    // Whether records marked as deleted are hidden from positioning (off, as in xBase).
    bool hideDeleted = false;
    // The code page of a table whose header carries no code-page mark (byte 29 = 0).
    CodePage codePage = CodePage::Ansi1252;
    // The index files beyond those of the table's own stem that its definition opens (bare
    // names): a swap record beside the table may name these besides the table's own files.
    std::vector<std::string> indexFiles;
    // Whether an exclusive open that may not write records (read-only) still puts a header
    // right that counts more records than the file holds (dbf_tail.h): for the tables of the
    // program's own data path, not for a file it only reads from elsewhere. An exclusive open
    // for writing always does.
    bool putCountRight = false;
};

// The mapping of an exclusive open's records, handed from one open of a table to the next open
// of the same file (Table::takeRecordMap, Table::offerRecordMap): a run that closes a table and
// opens it again soon after finds the pages mapped already instead of mapping and faulting them
// in anew. Unmapped when dropped.
class RecordMap
{
  public:
    RecordMap(const RecordMap&) = delete;
    RecordMap& operator=(const RecordMap&) = delete;
    ~RecordMap();

  private:
    friend class Table;
    RecordMap(const char* at, size_t length, size_t populated, uint64_t dev, uint64_t ino)
        : at_(at), length_(length), populated_(populated), dev_(dev), ino_(ino)
    {
    }
    const char* at_;
    size_t length_, populated_;
    uint64_t dev_, ino_;
};

class Table final : public RecordView
{
  public:
    Table();
    ~Table() override;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // How long a writer waits for the update lock of the index and memo files (default 30000 ms)
    // and for the append lock: as long as its holder makes progress (its writes change the
    // table's, memo's or index files' sizes or times), at most the index wait; refused after
    // 2000 ms (never more than the index wait) in which the holder changed nothing. A value <= 0
    // restores the defaults. Tests make it short.
    static void setLockTimeout(int ms);
    static int lockTimeout();

    // ---- files ----
    // Opens `path` (the .DBF). The memo file (.FPT or .DBT beside it, any letter case) opens
    // with it. An exclusive open (read-only or not) fails with AccessDenied while another open
    // holds the table, and the reverse. Field names are converted from the table's code page.
    // `options` hold for this open (and the reopen after a pack).
    bool open(const std::string& path, ShareMode mode, bool readOnly, Error& err,
              const OpenOptions& options = {});
    // Whether create() makes the table only where none stands, or replaces the files of a table
    // that stands (only where the user asked for that, and never under another open).
    enum class CreateMode { New, Replace };
    // Creates an empty table (and its memo file when a field needs one). FoxPro2 and
    // VisualFoxPro write .FPT memos, DBase3Memo .DBT memos. The files are made under a hold of
    // the table's name (SwapHold) that every run replacing its files respects; while such a run
    // holds it, create() is refused (AccessDenied, beingReplacedText). New makes every file only
    // where nothing stands: a table or memo file at its name is never opened for writing, let
    // alone emptied; the create is refused with ErrorCode::Exists naming it. Replace empties the
    // files that stand, unless another open holds the table.
    static bool create(const std::string& path, const std::vector<FieldInfo>& fields,
                       TableFormat format, CodePage cp, Error& err,
                       CreateMode mode = CreateMode::New);
    // Writes what waited for the close (an exclusive open syncs its memo, table and index files
    // here) and closes: false (err) when that could not be written.
    [[nodiscard]] bool close(Error* err = nullptr);
    // Closes a table this caller only read, or whose changes it has seen reach the disk at a
    // checked flush or unlock: nothing waits for this close, so there is nothing to report.
    void closeUnchanged() { (void)close(); }
    // For a run that renames the table's files (table and memo) to `path` while this exclusive
    // open holds them: the open goes by that name from here on, its hold unbroken, so that
    // nobody opens the table between the run's renames and its next steps. What waited is
    // written first, and the index files it had attached are given up (written first too). False
    // (err) when it is no exclusive open, what waited cannot be written or `path` does not lead
    // to the file it holds (the open as it was, under its old name), or when the memo file
    // cannot be opened beside the new name (the table is closed then).
    [[nodiscard]] bool renamedTo(const std::string& path, Error& err);
    // The mapping of the records for the next open of the same file, null when there is none;
    // the table maps them anew when it reads them again. Its close() then leaves them mapped.
    std::unique_ptr<RecordMap> takeRecordMap();
    // For the next open(): an exclusive open of the file that `map` maps uses it when it covers
    // the records (it shows the file as written, by anyone, since); otherwise it is dropped.
    void offerRecordMap(std::unique_ptr<RecordMap> map) { offeredMap_ = std::move(map); }
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    ShareMode shareMode() const { return mode_; }
    bool readOnly() const { return readOnly_; }
    uint8_t version() const { return hdr_.version; }
    TableFormat format() const;
    CodePage codePage() const { return cp_; }
    LockScheme lockScheme() const { return scheme_; }
    // The memo file's path, empty when the table has none.
    std::string memoPath() const { return memo_.isOpen() ? memo_.path() : std::string(); }
    // Last update date from the header as "YYYYMMDD".
    std::string lastUpdate() const;
    // What this open put right in the file (German, for the user: a count set to the records on
    // file, the rest of a cut record kept aside); empty when it found nothing to put right.
    const std::string& openNotice() const { return openNotice_; }

    // Reads the header of a DBF file without opening it as a table and without any lock, so that
    // a file others hold open can be probed: version byte, code-page mark, field list.
    static bool readHeader(const std::string& path, DbfHeader& out, Error& err);
    // Whether another open holds the table file `path` for itself (an exclusive open: a rebuild
    // of its index files, a pack, a reorganisation); false when nobody does or it cannot be read.
    static bool heldElsewhere(const std::string& path);

    // An empty table of the same structure, format and code page.
    bool copyStructure(const std::string& path, Error& err) const;

    // ---- structure ----
    const std::vector<FieldInfo>& fields() const { return fields_; }
    int fieldCount() const { return int(fields_.size()); }
    int fieldIndex(std::string_view name) const; // case-insensitive; -1 when missing

    // ---- position ----
    uint32_t recordCount(); // shared tables re-read the header
    uint32_t recno() const override { return recno_; }
    bool goTop(Error* err = nullptr);
    bool goBottom(Error* err = nullptr);
    bool go(uint32_t recno, Error* err = nullptr); // by number, whatever filter and order say
    bool skip(long n = 1, Error* err = nullptr);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    void setHideDeleted(bool hide) { hideDeleted_ = hide; }
    bool hideDeleted() const { return hideDeleted_; }
    // A filter condition (xBase expression, UTF-8); empty text clears it. The position is not
    // changed; call goTop() afterwards.
    bool setFilter(std::string_view expression, Error& err);
    std::string filter() const { return filter_ ? filter_->text() : std::string(); }
    // LOCATE: the first visible record (in the controlling order) for which the condition
    // holds; not found = eof(). continueLocate() goes on after the current record.
    bool locate(std::string_view condition, Error& err);
    bool continueLocate(Error& err);
    // While it lives, a shared table reads runs of neighbouring records in windows, as an
    // exclusive one does: for one pass from top to bottom that writes nothing (a query, an
    // export). Each record read is the record as the file held it when its window was read, at
    // most one window earlier in the pass. The window goes with the pass, so no later read sees
    // it.
    class ScanAhead
    {
      public:
        explicit ScanAhead(Table& table) : table_(table) { table_.scanAhead_ = true; }
        ~ScanAhead()
        {
            table_.scanAhead_ = false;
            table_.window_.clear();
        }
        ScanAhead(const ScanAhead&) = delete;
        ScanAhead& operator=(const ScanAhead&) = delete;

      private:
        Table& table_;
    };

    // ---- reading the current record ----
    // C padded as stored, M the memo text, N/F/I/Y/B as trimmed number text, D as "YYYYMMDD"
    // (empty for an empty date), L as "T" or "F", T as "YYYYMMDDhhmmss". UTF-8.
    std::string getString(int field) const;
    std::string getString(std::string_view name) const;
    std::string getTrimmed(std::string_view name) const; // right-trimmed getString
    double getDouble(int field) const;
    double getDouble(std::string_view name) const;
    bool getBool(int field) const;
    bool getBool(std::string_view name) const;
    std::string getDate(int field) const; // "YYYYMMDD", "" when empty
    std::string getDate(std::string_view name) const;
    int32_t getJulian(int field) const; // 0 when empty
    // The memo text; a memo that cannot be read gives false with CorruptMemo, and `utf8` holds
    // what could be read of it (a cut note's rest).
    bool getMemo(int field, std::string& utf8, Error& err) const;
    // Raw field bytes as stored in the record.
    std::string rawField(int field) const;
    // The same bytes without a copy; valid until the table moves or the record changes.
    std::string_view rawBytes(int field) const
    {
        return std::string_view(rec_).substr(size_t(offsets_[size_t(field)]),
                                             size_t(fields_[size_t(field)].length));
    }

    // ---- writing the current record ----
    // Type checks: C takes text up to its length (longer text is an error unless the excess is
    // blanks); N/F take numbers (or number text), right-aligned with their decimals; D takes
    // "YYYYMMDD" (or "" / blanks for the empty date); L takes true/false ("T", "F", "Y", "N");
    // M takes any text. A number that does not fit is ValueTooLong.
    [[nodiscard]] bool putString(int field, std::string_view utf8, Error& err);
    [[nodiscard]] bool putString(std::string_view name, std::string_view utf8, Error& err);
    [[nodiscard]] bool putDouble(int field, double v, Error& err);
    [[nodiscard]] bool putDouble(std::string_view name, double v, Error& err);
    [[nodiscard]] bool putBool(int field, bool v, Error& err);
    [[nodiscard]] bool putBool(std::string_view name, bool v, Error& err);
    [[nodiscard]] bool putDate(int field, std::string_view yyyymmdd, Error& err);
    [[nodiscard]] bool putDate(std::string_view name, std::string_view yyyymmdd, Error& err);
    [[nodiscard]] bool putJulian(int field, int32_t julian, Error& err);
    // Raw code-page value (used when copying between tables of the same code page).
    [[nodiscard]] bool putValue(int field, const Value& v, Error& err);

    [[nodiscard]] bool appendBlank(Error& err);
    // Appends a record whose fields `fill` sets first, through the put functions, before anything
    // is locked or written (but memo text): a shared table then writes the record with its keys
    // in one change of each index file, where appendBlank writes blank keys that the record's
    // first flush replaces. Afterwards the table stands on the new record as after appendBlank
    // (kept locked when shared). While `fill` runs, the field functions work on the new record
    // and moving, locking and flushing are refused. When `fill` fails nothing is appended (memo
    // text it wrote stays unused in the memo file) and the table stands where it stood.
    [[nodiscard]] bool appendRecord(const std::function<bool(Error&)>& fill, Error& err);
    // Takes back the record this object appended last while it still stands on it and holds it
    // (file lock, its record lock, or an exclusive open): its index keys are removed and the
    // record count shrinks again (a record whose keys had not reached the index files yet, as
    // under the file lock, goes without touching them, also when an index cannot be changed).
    // When another workstation appended after it, the record is marked as deleted instead. Memo
    // text written to it stays unused in the memo file.
    [[nodiscard]] bool discardAppended(Error& err);
    [[nodiscard]] bool deleteRecord(Error& err);
    [[nodiscard]] bool recall(Error& err);
    bool deleted() const override;
    [[nodiscard]] bool flush(Error& err);

    // ---- whole-table operations (pack and zap need an exclusive open) ----
    // Removes the records marked as deleted; the records that stay are renumbered. `linkField`,
    // when named, is a numeric field whose value names a record of this same table by its
    // number (a link from one record to another): the pack writes into every record it keeps
    // the new number of the record its link named, or 0 where that record was packed out, in
    // the same swap as the rest, so that no link ever names a record it did not name before
    // (a value that names no record of the table, 0 or past its end, is left as it is). A field
    // that is missing or not numeric refuses the pack (NoSuchField, TypeMismatch).
    [[nodiscard]] bool pack(Error& err, std::string_view linkField = {});
    [[nodiscard]] bool zap(Error& err);
    // Appends every visible record of `source`, copying fields of the same name (text converted
    // between the code pages; numbers, dates, logicals and memos by value). Deletion marks are
    // copied. A field of another type takes a value only as it can hold it: a text as the field
    // reads a typed one (a number, a date as JJJJMMTT, a logical word), a number into a logical
    // field when it is 0 or 1, anything into a text field as its text; a blank value stays blank.
    // Any other value refuses the whole import before a record is appended (TypeMismatch,
    // naming the record and the field). The fields named in `leftBlank` (upper case) are not
    // copied: their caller fills them itself.
    // No value changes on its way in: a value that its field would hold otherwise than the
    // source does (a number rounded or too wide, a text or note cut to the field's width, a text
    // that is not a number the field holds exactly; blanks cut from a text's end change nothing)
    // refuses the whole import before a record is appended (ValueTooLong, naming the record and
    // the field), unless `takeChanged` says the caller agreed to such changes (changedValues
    // lists them). The fields named in `takenAsHeld` take their values as they hold them: their
    // caller looks at each record's values itself and takes out a record whose value changed.
    [[nodiscard]] bool appendFrom(Table& source, Error& err,
                                  const std::vector<std::string>& leftBlank = {},
                                  bool takeChanged = false,
                                  const std::vector<std::string>& takenAsHeld = {});
    // A value appendFrom would change: the source record, the field, the value as the source
    // holds it and as the field would hold it (empty: the field cannot hold it at all).
    struct ValueChange {
        uint32_t recno = 0;
        std::string field, from, to;
    };
    // The values of the visible records of `source` that appendFrom would change, in record
    // order, at most `limit`; false when the source cannot be read or holds a value of another
    // type that its field cannot hold (TypeMismatch, as appendFrom refuses it).
    [[nodiscard]] bool changedValues(Table& source, std::vector<ValueChange>& out, Error& err,
                                     size_t limit, const std::vector<std::string>& leftBlank = {},
                                     const std::vector<std::string>& takenAsHeld = {});
    // A new table of the same structure with the visible records for which `filterExpr` holds
    // (empty = all), memos included.
    bool copyTo(const std::string& path, std::string_view filterExpr, Error& err);
    // A new table with the visible records in the order of `keyExpr`.
    bool sortTo(const std::string& path, std::string_view keyExpr, bool descending, Error& err);

    // ---- locks ----
    bool lockRecord(Error& err); // the current record; re-reads it unless held alone
    bool lockRecord(uint32_t recno, Error& err);
    bool lockFile(Error& err);
    [[nodiscard]] bool unlockRecord(uint32_t recno, Error* err = nullptr);
    [[nodiscard]] bool unlockAll(Error* err = nullptr); // flushes first
    bool isRecordLocked(uint32_t recno) const;          // by this object
    bool isFileLocked() const { return fileLocked_; }

    // ---- indexes ----
    // Attaches an existing index file (all tags of a CDX). The order does not change.
    bool openIndex(const std::string& path, Error& err);
    // Builds an index file from every record and attaches it as the controlling order. An index
    // file that exists already is rebuilt only while this object holds the table alone (an
    // exclusive open, or a shared open that no other open shares); otherwise AccessDenied. A
    // new file is claimed under its name first, so that two workstations never build into one.
    // A record that cannot be read fails the build.
    bool createIndex(const std::string& path, IndexFormat format, const IndexOptions& options,
                     const IndexProgress& progress, Error& err);
    // Builds the index files of `builds` as createIndex builds each, reading the records once
    // for all of them, and attaches them in turn (the last one built becomes the controlling
    // order). A file that fails gets its reason in errors[i] and leaves the others going;
    // `progress` is called once per record read. True when every file was built.
    bool createIndexes(const std::vector<IndexBuild>& builds, const IndexProgress& progress,
                       std::vector<Error>& errors);
    [[nodiscard]] bool closeIndexes(Error* err = nullptr);
    // Rebuilds every attached index from the records (tag options kept); needs the table alone
    // as createIndex does.
    bool reindex(Error& err, const IndexProgress& progress = {});
    // Checks every attached index: its structure (Index::check) and every key against the key
    // expression evaluated on its record (index_records.h). False (CorruptIndex, naming the file
    // and the records) at the first index that disagrees; `faults` gets that index's list. An
    // index left by a writer that ended in the middle of a change (Index::interrupted) fails too.
    // With the indexes sound, every record's notes are read: False (CorruptMemo) naming each note
    // that is lost or cut, that shares its note with another record or that starts inside
    // another record's note.
    bool check(Error& err, std::vector<KeyFault>* faults = nullptr);
    // check() for each attached index on its own, the records read once for all of them: true
    // at the place of every index that check() alone would refuse.
    std::vector<bool> checkEach();
    int indexCount() const { return int(indexes_.size()); }
    Index* index(int n) const; // 1-based, nullptr when out of range
    // 0 = record order; n = the n-th attached tag.
    bool setOrder(int n, Error* err = nullptr);
    // By tag name or file base name (case-insensitive).
    bool setOrder(std::string_view tag, Error* err = nullptr);
    int order() const { return order_; }
    // Seeks in the controlling order. A character key given shorter than the index key finds
    // the first key that begins with it. Not found: eof() (soft = false) or the next greater
    // key (soft = true). Returns whether a visible record with that key was found.
    //
    // A seek, and a move to the first or last record of an order (goTop, goBottom), first makes
    // sure that every attached index keeps up with the table: each must hold the key of the
    // table's last record (table_index_lag.cpp). One that lacks it lags behind (an older copy of
    // the file put back, records appended by a program that does not keep it): every key it holds
    // may be right, but it misses records, so the call fails with ErrorCode::IndexBehind, naming
    // the file (indexBehind() gives its path), instead of answering "not there". The answer
    // stands for this open while the record count and the file's change counter stay as they
    // were, so that repeated seeks pay for it once.
    bool seek(std::string_view utf8Key, bool soft = false, Error* err = nullptr);
    bool seekValue(const Value& key, bool soft = false, Error* err = nullptr);
    bool found() const { return found_; }
    // The path of the index file that the last seek or move found lagging behind the table;
    // empty when it found none.
    const std::string& indexBehind() const { return indexBehind_; }

    // ---- RecordView (raw code-page values of the current record) ----
    const std::vector<FieldInfo>& fieldInfos() const override { return fields_; }
    Value value(int fieldIndex) const override;

  private:
    friend class TableRecordSource;
    friend class BufferView;
    struct IndexSlot;

    struct IndexChange;
    bool openIndexLocked(const std::string& path, Error& err);
    bool loadStructure(Error& err);
    bool holdAlone(bool& upgraded, Error& err);
    void releaseAlone(bool upgraded);
    // Held alone: false (with the reason) while room for a record stands behind the count (a
    // writer died before its count, dbf_tail.h). A rebuild of the index files would leave such
    // records without keys for every program that counts the records by the file's size: it
    // waits for the count repair (putCountRight), which takes them in or keeps them aside.
    bool nothingBehindCount(Error& err);
    // Whether room for a record stands behind the count as last read (or the size cannot be
    // asked).
    bool roomBehindCount();
    // The update locks of every attached index file, taken for writing (waiting as a writer
    // waits) on descriptors of their own, for a rewrite of the files that relies on holding the
    // table alone (rebuild, pack, zap, a whole-file import into an exclusive open): a writer that
    // does not look at the open mark still waits for them. `fds` gets each descriptor once its
    // lock is held; releaseRewriteLocks gives them back (heldRewriteLocks, table_internal.h).
    bool takeRewriteLocks(std::vector<int>& fds, Error& err);
    static void releaseRewriteLocks(std::vector<int>& fds);
    static auto heldRewriteLocks(std::vector<int>& fds);
    bool applyIndexChanges(const std::string* oldRec, const std::string* newRec, uint32_t recno,
                           std::vector<IndexChange>& done, Error& err);
    bool changeKeys(Index& ix, const std::string* oldRec, const std::string* newRec, uint32_t recno,
                    std::vector<IndexChange>& done, Error& err);
    // Index files set aside while a shared change of one record leaves their keys as they are,
    // each with its place in indexes_.
    using SetAsideIndexes = std::vector<std::pair<size_t, std::unique_ptr<IndexSlot>>>;
    SetAsideIndexes setAsideUnchangedIndexes(const std::string* oldRec, const std::string& newRec,
                                             uint32_t recno);
    void restoreIndexes(SetAsideIndexes& aside);
    void undoIndexChanges(std::vector<IndexChange>& done);
    // The owners of the attached index files, each once with its tags, in the order the files
    // were attached: the one loop every move of an index change runs over (table_indexes.cpp).
    // The list is kept and built anew only when the attached tags, or the files they belong to,
    // are no longer those it was built from; a caller keeps the list it got even when a later
    // call builds another.
    using IndexOwners = std::shared_ptr<std::vector<IndexOwner>>;
    IndexOwners indexOwners() const;
    struct KeptOwners {
        std::vector<std::pair<const Index*, const detail::SharedIndexFile*>> builtFrom;
        IndexOwners owners;
    };
    mutable KeptOwners keptOwners_;
    // Whether the update locks of the index files are held (asked of their owners): taken by
    // lockIndexes and, outside a batch, not yet given back; a shared batch counts as holding them
    // until its end, also on a table without an index file.
    bool indexLocksHeld() const;
    bool journaledChanges() const;
    bool beginIndexChanges(Error& err);
    [[nodiscard]] bool commitIndexChanges(uint32_t recno, const std::string* former, Error& err);
    [[nodiscard]] bool commitBatchChanges(Error& err);
    [[nodiscard]] bool commitIndexFiles(const std::vector<Index::ChangedRecord>& named, Error& err,
                                        bool syncJournals = false);
    static bool rollBackIndexFiles(std::vector<IndexOwner>& owners);
    void takeBackIndexChanges(std::vector<IndexChange>& done,
                              const std::function<bool()>& putBack = {});
    void recoverIndexes();
    // True when another xBase program's record lock kept a marked file from its rebuild (it
    // stood through the wait, or was taken while the file was built).
    bool rebuildLeftIndexes();
    // Takes the append lock, waiting while its holder makes progress (ofdLockWhileProgressing
    // over progressStamp(): stall by stall of appendLockWait(), at most the index wait in all).
    // False with err (LockFailed, `refused`) when refused; when the holder changed nothing for a
    // whole stall, a sentence behind `refused` says so.
    bool takeAppendLock(Error* err, const std::string& refused);
    // A value that changes whenever anybody writes the table, its memo file or an attached index
    // file (their sizes and change times).
    uint64_t progressStamp() const;
    [[nodiscard]] bool endIndexChanges(Error& err);
    void undoIndexFiles(const std::function<bool()>& putBack);
    [[nodiscard]] bool flushIndexesAndUnlock(Error& err, const std::function<bool()>& putBack = {});
    [[nodiscard]] bool endBatch(Error& err);
    [[nodiscard]] bool writeBacklog(Error& err);
    void dropBacklog();
    // The memo blocks the changed record `now` no longer points at (`before` pointed there) wait
    // in `abandonedMemos_` until the record is on file; endAbandonedMemos then ends them off.
    void noteAbandonedMemos(const std::string& before, const std::string& now);
    void endAbandonedMemos();
    bool packInto(const std::string& tag, int linkField, Error& err);
    bool packedAlready();
    Value valueOf(std::string_view rec, int field) const;
    bool fail(Error* err, ErrorCode code, const std::string& why) const;
    bool readRecord(uint32_t recno, std::string& out, Error* err);
    std::vector<uint32_t> memoStarts() const;
    bool writeRecord(uint32_t recno, const std::string& rec, Error& err);
    bool load(uint32_t recno, Error* err);
    void loadEof();
    // Gives back the record locks and the file lock (the end of unlockAll).
    void releaseTableLocks();
    // Drops the change that cannot be written under the file lock (see unlockAll).
    void dropPendingChange();
    [[nodiscard]] bool flushRecord(Error& err);
    bool appendImage(std::string image, Error& err);
    bool writable(Error& err, bool needLock = true) const;
    bool visible();
    // `fileSize` (when given) gets the table file's size as seen for the count, 0 when the
    // count was not read anew. `endKnownAt` (not 0): a count at which the caller knows where
    // the file ends (right behind that record's end mark); when the header says it, the size
    // is taken from it instead of being asked.
    bool refreshCount(uint64_t* fileSize = nullptr, uint32_t endKnownAt = 0);
    [[nodiscard]] bool writeHeaderCounters(Error& err);
    // Every write to the table's file (a record, the header, the end mark, a shortening) goes
    // through these: it waits for the next syncRecords (tableUnsynced_).
    bool putBytes(const void* data, size_t n, off_t pos);
    bool cutFile(off_t size);
    // Brings the records and the header written so far to the disk: before the marks of the
    // index change they belong to go, before the files go back when they were put back, and
    // before a save, an append or a batch reports success.
    [[nodiscard]] bool syncRecords(Error& err);
    // Before the header's count goes from `counted` (the count on file) to count_: the records
    // appended behind `counted` reach the disk first where a power cut could keep some of them
    // and lose others (they do not lie in one sector of the disk). Nothing else is synced: the
    // count of a single record that lies in one sector, and a count that does not grow, cost
    // no sync.
    bool recordsBeforeCount(uint32_t counted, Error& err);
    // An exclusive open before its marks go and before its flush (and so its close) reports
    // success: the notes, the records and the header, and every index file's pages written since
    // the last sync reach the disk. Nothing when nothing was written.
    [[nodiscard]] bool syncHeldAlone(Error& err);
    // Before a record of a shared table is written: the notes it may point at are brought to the
    // disk (MemoFile::sync), so that no power cut keeps a record whose note it lost. Nothing
    // when no note was written since the last sync.
    bool notesOnDisk(Error& err);
    // Whether a record written now may point at notes (or at the memo header's pointer to the
    // next free block) that are not on the disk yet, on a table held alone: such records wait in
    // the backlog until the flush brings the notes to the disk once and then writes them, so
    // that no record or count reaches the disk before the memo header that keeps the blocks of
    // its notes from another program's next note (the shared append syncs the notes before each
    // record, notesOnDisk).
    bool notesWait() const;
    // Writes the records that wait (writeBacklog); when they cannot be written, the count goes
    // back before the first appended record that was taken back, so that no count names it.
    [[nodiscard]] bool writeWaiting(Error& err);
    // Cuts away whatever lies behind the records the count names and ends the file with its
    // end mark: records a writer wrote and never counted are never written over by a later
    // append nor counted by another program by the file's size.
    bool cutBehindCount(Error& err);
    // Before a recovery brings the records it brought the keys in line with to the disk: they
    // and the count are written again as the file shows them, and whatever lies behind the
    // count goes (cutBehindCount, under the append lock).
    bool settleAdopted(const std::vector<std::pair<uint32_t, std::string>>& records, Error& err);
    bool headerIsToday() const;
    [[nodiscard]] bool writeEndMark(Error& err);
    bool lockIndexes(bool write, Error& err);
    void unlockIndexes();
    // False (CorruptIndex) when an index file carries a change nobody could put right: what its
    // first change would say, asked before a run writes anything.
    bool indexesTakeChanges(Error& err) const;
    // Held by every scope that takes the index update locks: when an exception passes it, the
    // change in memory is abandoned (a mark and journal on file stay for the next writer, a batch
    // waiting under the file lock is dropped) and the locks are given back. A return leaves them
    // to the code, which gives them back on every path. table_internal.h.
    auto indexLockGuard();
    void abandonIndexWork() noexcept;
    bool rebuildIndexes(Error& err, const IndexProgress& progress);
    bool canRebuildIndexes(Error& err) const;
    bool skipVisible(int dir, Error* err);
    bool positionFromIndex(uint32_t r, int dir, Error* err);
    bool goEnd(int dir, Error* err);
    bool checkField(int field, Error& err) const;
    // Reads every record's notes; names each one that cannot be read (lost or cut) or that
    // overlaps another (table_memos.cpp).
    bool checkMemos(Error& err);
    // The note of `field` in the current record for a copy of the record (pack, sort, append
    // from another table): a lost note becomes an empty one, a cut one keeps what is left of
    // it (the copy gives it its end again; the check names such notes); any other note that
    // cannot be read fails.
    bool memoForCopy(int field, std::string& utf8, Error& err) const;
    bool putRaw(int field, std::string_view bytes, Error& err);
    // The value of field `from` of `src` into field `to` of another type, as appendFrom takes it
    // (written only with `write`); false (TypeMismatch) for a value the field cannot hold.
    bool takeOtherType(const Table& src, int from, int to, bool write, Error& err);
    // Whether the value of field `from` of the current record of `src` arrives in field `to` as
    // it is; otherwise false with `change` filled, or with `err` set when it cannot be read.
    bool valueArrives(Table& src, int from, int to, ValueChange& change, Error& err) const;
    // valueArrives for the note `text` (trimmed) of field `from` going into the number, date or
    // logical field `to`: a value of that type, as a text is taken (TypeMismatch in `err`
    // otherwise).
    bool noteArrives(const Table& src, int from, int to, const std::string& text,
                     ValueChange& change, Error& err) const;
    bool copyRecordsTo(Table& dst, const Expression* filter, Error& err);
    bool seekEncoded(const std::string& key, bool prefix, bool soft, Error* err);
    // Under the index locks: false (IndexBehind, or the failure of a read) when an attached index
    // lags behind the table (see seek); table_index_lag.cpp.
    bool indexesKeepUp(Error* err);
    bool keepsUp(IndexSlot& slot, Error& err);
    Index* seekOrder(Error* err);
    bool writePending(Error* err);

    int fd_ = -1;
    std::string path_;
    std::string openNotice_;
    bool holdsWriteMark_ = false; // the write lock on the open mark, through a writable descriptor
    ShareMode mode_ = ShareMode::Shared;
    bool readOnly_ = false;
    OpenOptions options_;
    DbfHeader hdr_;
    std::vector<FieldInfo> fields_; // visible fields
    std::vector<int> offsets_;      // record offsets of the visible fields
    CodePage cp_ = CodePage::Ansi1252;
    LockScheme scheme_ = LockScheme::FoxPro;
    MemoFile memo_;

    uint32_t count_ = 0;
    uint32_t recno_ = 0;
    bool eof_ = true, bof_ = true;
    std::string rec_, orig_;
    bool dirty_ = false;
    bool pendingInsert_ = false; // appended record whose keys are not in the indexes yet
    bool staging_ = false;       // appendRecord's fill runs: puts go to the new record's buffer
    bool headerDirty_ = false;   // exclusive: counters to write on flush
    // A write reached the table's file (putBytes, cutFile) since the last syncRecords, or that
    // sync failed (what it was to bring to the disk may be lost: the next one is owed all the
    // same).
    bool tableUnsynced_ = false;
    bool hideDeleted_ = false;
    bool found_ = false;
    std::unique_ptr<Expression> filter_;
    std::unique_ptr<Expression> locate_;

    bool fileLocked_ = false;
    // Whether the index nodes cached under this object's file lock stay at the next index lock:
    // no other process can change the table or its indexes until that lock goes. They stay from
    // the first index lock under the file lock until the file lock goes or a change fails.
    class IndexCacheHold
    {
      public:
        // At an index lock: whether the cached nodes stay; from now on they stay while the file
        // lock (`fileLocked`) holds.
        bool keepAt(bool fileLocked)
        {
            const bool keep = fileLocked && kept_;
            kept_ = fileLocked;
            return keep;
        }
        void forget() { kept_ = false; }

      private:
        bool kept_ = false;
    };
    IndexCacheHold indexCache_;
    // A batch of writes under the file lock: from the first record written under it, the index
    // update locks stay held and the index changes stay in memory; the records themselves wait
    // in `backlog_` as well. When the batch ends (endBatch: at the unlock, every few hundred
    // records and after a failure) they reach the files at once: on a shared table first each
    // index file's journal, naming every record of the batch with the image the file holds of
    // it (so that whoever finds the mark of a writer that died puts the files right from it, as
    // after a change outside a batch), then the records, the header count and the pages. The
    // records go in runs of adjacent records: a write per run, each record whole. They stand one
    // after the other in `backlogBytes_` in the order first written, so that records written in
    // ascending order go to the file straight from there; `backlogOnFile_` holds, at the same
    // places, each record as the file holds it. An exclusive table writes them before anything
    // reads the records past readRecord too. When the batch's records cannot be written, the
    // records not written are taken back (dropBacklog): the table and its index keys are those
    // of the file again, and the failure is reported by the end of the batch (or, when a reader
    // of the mapping met it, by the next unlock through `backlogFault_`).
    bool batchOpen_ = false;
    uint32_t batchRows_ = 0;
    static constexpr uint32_t kBatchRows = 1024; // records written before a batch ends
    // Records of a table held alone that wait for their notes (notesWait) go once this many
    // bytes of them wait.
    static constexpr size_t kWaitingBytes = size_t(8) << 20;
    // A shared batch ends before the former images its journals name pass this size, so that
    // every journal stays well below what a reader takes (kMaxJournalBytes).
    static constexpr size_t kBatchJournalBytes = 1u << 20;
    size_t journalImageBytes() const;
    // Shared: the records the batch appended (their keys are new, nothing to put back).
    std::set<uint32_t> batchAdded_;
    std::map<uint32_t, size_t> backlog_; // record number -> where it stands in backlogBytes_
    std::string backlogBytes_;
    std::string backlogOnFile_;
    std::vector<uint32_t> abandonedMemos_;
    Error backlogFault_;
    // Index keys that could not be brought back to the records on file: the change marks stay
    // on the index files, so that the next open rebuilds them.
    bool keepIndexMarks_ = false;
    // Under the file lock or an exclusive open: the file's size after this object's last append
    // (0: unknown), so that the next append needs neither a stat nor a read of the end mark.
    uint64_t sizeAfterAppend_ = 0;
    // Shared, outside the file lock: the count this object's last append wrote to the header
    // (0: none), found with the file ending right behind the record's end mark. While the header
    // still says so, nobody appended since and the file ends there (see refreshCount).
    uint32_t countAfterSharedAppend_ = 0;
    bool appendLockHeld_ = false;    // appendImage holds the append lock (it recovers under it)
    bool rebuildingIndexes_ = false; // lockIndexes runs again after rebuildLeftIndexes
    std::set<uint32_t> recordLocks_;

    std::vector<std::unique_ptr<IndexSlot>> indexes_;
    int order_ = 0;
    std::string indexBehind_; // see indexBehind()

    // Read-ahead window for record reads of exclusive tables, of shared ones under this object's
    // file lock, and of a pass under ScanAhead.
    bool scanAhead_ = false;
    std::string window_;
    uint64_t windowStart_ = 0;
    uint32_t lastRead_ = 0;

    // The records of an exclusive open mapped into memory for index builds and jumps
    // (recordMap), kept while the file stays the same and the records fit into the mapping.
    const char* recordMap(); // writes the backlog first
    const char* mapRecords();
    void unmapRecords();
    const char* map_ = nullptr;
    size_t mapLength_ = 0;
    size_t mapPopulated_ = 0; // bytes from the start whose pages recordMap mapped at once
    uint64_t mapDev_ = 0, mapIno_ = 0;
    bool mapRefused_ = false; // the file lies where it is not mapped
    // headerIsToday's local date (year, month, day) and the second it was worked out for.
    mutable int today_[3] = {};
    mutable long long todayAt_ = -1;
    std::unique_ptr<RecordMap> offeredMap_; // see offerRecordMap
};

} // namespace xbase
