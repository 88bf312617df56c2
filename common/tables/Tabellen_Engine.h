// What the table functions of the data path need of the table engine, as one small interface.
//
// `Db` is one open DBF table; `Engine` opens and creates them. The real engine sits on
// platform/xbase; tests may wrap it to inject failures (a refused lock, an append that fails, a
// creation that fails) and so prove that every failure leaves the data intact.
//
// Field values cross this interface as QString (text, trimmed of nothing), bool (logical),
// double (number) and QDate (date; a null QDate is the empty date).
#pragma once

#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Kontext.h"
#include "platform/system/codepage.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tables
{

class Db
{
  public:
    virtual ~Db() = default;

    virtual bool isOpen() const = 0;
    // Closes the table. A table that holds locks gives them up as unlockAll() does, and an
    // exclusive open writes what waited for its close: false (lastError()) when that could not
    // be written. A close after reading only has nothing to write.
    //
    // close(), unlockAll() and flush() are the calls where a change can reach the disk: a
    // caller that wrote must look at their result. They are not virtual themselves, so that the
    // compiler holds every call of unlockAll() and flush() to that (a [[nodiscard]] on a virtual
    // call is not checked by every compiler); engines and test tables override doClose(),
    // doUnlockAll() and doFlush(). A caller that only read closes with closeUnchanged().
    [[nodiscard]] bool close() { return doClose(); }
    // Closes a table that this caller only read, or whose changes it has seen reach the disk
    // at a checked unlock or flush: nothing waits for this close, so there is nothing to report.
    // A caller whose change may wait for the close (an exclusive open that wrote) calls close().
    void closeUnchanged() { (void)doClose(); }
    // What an open table holds of its file's records that the next open of the same file can
    // use (see closeKeepingRecords); opaque outside the engine.
    class KeptRecords
    {
      public:
        virtual ~KeptRecords() = default;
    };
    // Closes the table as close() does and puts into `kept` what it holds of the records, for a
    // run that opens the same file again soon after (Engine::reopen); null when there is nothing.
    // False, as close() is, when what waited for the close could not be written (lastError()):
    // then nothing is handed over.
    [[nodiscard]] virtual bool closeKeepingRecords(std::unique_ptr<KeptRecords>& kept)
    {
        kept.reset();
        return close();
    }
    virtual QString path() const = 0;
    virtual QString lastError() const = 0;
    // For a run that renames the table's files (table and memo) to `path` while this exclusive
    // open holds them: the open goes by that name from here on, its hold unbroken; what waited
    // is written first, and the index files it had attached are given up. False (lastError())
    // when that cannot be done: the caller closes it and opens the new name. An engine that
    // cannot follow a rename answers false.
    [[nodiscard]] virtual bool renamedTo(const QString& path)
    {
        (void)path;
        return false;
    }

    virtual Structure structure() const = 0;
    // The code page the table's text fields are stored in (its header's mark, else what the
    // open assumed). By default CP850, the code page the program creates its tables in.
    virtual sys::CodePage codePage() const { return sys::CodePage::Oem850; }
    virtual bool hasField(const QString& name) const = 0;
    virtual uint32_t recordCount() = 0;

    // Positioning in natural order; deleted records are visible here (callers test deleted()).
    virtual bool goTo(uint32_t recno) = 0;
    virtual uint32_t recno() const = 0;
    virtual bool deleted() = 0;
    // While the object readPass() gives lives, a pass that goes from record to record in natural
    // order and writes nothing (reading every record's numbers once) reads neighbouring records
    // in windows, not one system call per record. Each record read is as the file held it at
    // most one window earlier in the pass; a read after the pass reads afresh. Null from an
    // engine that reads record by record.
    class Pass
    {
      public:
        virtual ~Pass() = default;
    };
    [[nodiscard]] virtual std::unique_ptr<Pass> readPass() { return nullptr; }

    virtual QString str(const QString& field) = 0; // as stored, with trailing blanks
    [[nodiscard]] virtual bool putStr(const QString& field, const QString& value) = 0;
    virtual bool log(const QString& field) = 0;
    [[nodiscard]] virtual bool putLog(const QString& field, bool value) = 0;
    virtual double num(const QString& field) = 0;
    [[nodiscard]] virtual bool putNum(const QString& field, double value) = 0;
    virtual QDate date(const QString& field) = 0;
    [[nodiscard]] virtual bool putDate(const QString& field, const QDate& value) = 0;
    // The field's characters as the file holds them, trimmed: for a date field its eight
    // characters also when they name no date (date() gives the null date then), so that a reader
    // of another program's table can tell an empty date from one it cannot read. By default str().
    virtual QString storedText(const QString& field) { return str(field).trimmed(); }
    // The text of the memo field `field` of the current record, for a window that shows the
    // note to be read and changed. False when the note cannot be read as it was written (cut
    // off, lost, damaged): lastError() says why, and `out` holds what could be read of it, which
    // str() gives as well. By default str().
    virtual bool memo(const QString& field, QString& out)
    {
        out = str(field);
        return true;
    }

    // Reads by position, for runs that read the same fields of many records: `fieldPos` gives
    // the position once (-1 when the table has no such field), the reads then skip the name.
    // The values are those of the reads by name; by default they go through the name.
    virtual int fieldPos(const QString& field) const;
    virtual QString strAt(int pos);
    // Appends strAt(pos) to `out`: a run that joins the texts of many records saves a string
    // per field.
    virtual void appendStrAt(int pos, QString& out);
    virtual bool logAt(int pos);
    virtual double numAt(int pos);
    virtual QDate dateAt(int pos);

    virtual bool lockFile() = 0;
    virtual bool lockRecord() = 0; // the current record
    // True when the lock last refused was refused for a cause that waiting does not end (an
    // index file that no workstation can put right, a write that failed), not because another
    // workstation holds it: asking to try again would lead nowhere.
    virtual bool lockRefusedForGood() const { return false; }
    // The cause of the lock last refused (or of the lookup through an order last refused) when
    // waiting may end it but no other workstation of this program holds what was to be locked
    // (another program's record lock that keeps an index file from its rebuild): a sentence that
    // names it. Empty for a lock another workstation holds and for one refused for good.
    virtual QString lockRefusedCause() const { return {}; }
    // Gives up every lock. False (lastError()) when records or index pages that waited for the
    // unlock could not be written: those records read as the file holds them.
    [[nodiscard]] bool unlockAll() { return doUnlockAll(); }
    // Appends a blank record and stands on it.
    [[nodiscard]] virtual bool appendBlank() = 0;
    // Takes back the record just appended (still current and held): it goes away, or, when
    // others appended behind it, is marked as deleted. The default marks it as deleted.
    [[nodiscard]] virtual bool discardAppended() { return deleteRecord() && flush(); }
    // Marks the current record as deleted (a pack removes it).
    [[nodiscard]] virtual bool deleteRecord() = 0;
    // Writes the current record (and under a record lock the index keys it moves).
    [[nodiscard]] bool flush() { return doFlush(); }

    // Exclusive opens only: removes records marked as deleted (records renumbered).
    [[nodiscard]] virtual bool pack() = 0;
    // The same, and the numeric field `linkField`, whose value names a record of this table by
    // its number, follows the renumbering in the same swap: each kept record's link names the
    // new number of the record it named, 0 where that one was packed out. Runs that pack a
    // table of the data path go through tables::packen (Tabellen_Packen.h), which names the link
    // field of the tables that have one.
    [[nodiscard]] virtual bool packLinked(const QString& linkField) = 0;

    // Builds an index file (replacing one that exists) for `keyExpr`; `progress` is called once
    // per record indexed with a running count.
    virtual bool createIndex(const QString& path, const QString& keyExpr,
                             const std::function<void(uint32_t)>& progress) = 0;
    // The same for a file built under a temporary name: the order inside it is named `order`
    // (a CDX file's tag), as if the file had been built under that order's name. An engine that
    // keeps no name inside its files builds it as createIndex does.
    virtual bool createIndexAs(const QString& path, const QString& order, const QString& keyExpr,
                               const std::function<void(uint32_t)>& progress)
    {
        (void)order;
        return createIndex(path, keyExpr, progress);
    }
    // One file of createIndexes: what to build, and (filled in) whether it was built and why not.
    struct IndexJob {
        QString path;
        QString keyExpr;
        // The order inside the file (a CDX file's tag) when it is built under a temporary name;
        // empty: the file's own name.
        QString order;
        bool built = false;
        QString error; // the engine's reason when it was not built (may be empty)
        // The file this user may not write (the index file, or what the engine keeps beside
        // it), when that is why it was not built.
        QString deniedFile{};
    };
    // Builds the index files of `jobs` as createIndex builds each. `starting(i)` is called as the
    // work on job i begins, `progress` once per record read with a running count. An engine that
    // can reads the records once for all files: it calls starting(0) before that pass and the
    // others after it, and the count runs once over the records. True when every file was built.
    virtual bool createIndexes(std::vector<IndexJob>& jobs,
                               const std::function<void(size_t)>& starting,
                               const std::function<void(uint32_t)>& progress);
    // Attaches an existing index file; returns its order number (1, 2, ...) or 0 on failure.
    virtual int attachIndex(const QString& path) = 0;
    // Marks the index file `path` of this table (not attached) as in the middle of a change,
    // for a run that changes its key field without keeping the file current and builds it anew
    // at its end: until createIndex builds it anew, every open refuses the file and the start's
    // index check rebuilds it. False when the mark could not be written; the default cannot.
    [[nodiscard]] virtual bool markIndexStale(const QString& path)
    {
        (void)path;
        return false;
    }
    virtual bool setOrder(int order) = 0; // 0 = natural order
    // Seeks in the controlling order; a shorter text key finds the first key that begins with
    // it. Stands on the found record, or at the end (eof) when none. False also when the index
    // cannot be read (a damaged index): then lastError() says why, and it is empty after a seek
    // that only found nothing.
    virtual bool seek(const QString& key) = 0;
    // The index file that the last seek found lagging behind its table (an older copy of the
    // file put back, records appended by a program that does not keep it: it lacks the keys of
    // the table's last records, so a seek through it would miss them); that seek failed.
    // Empty when it found none. An engine that cannot tell answers empty.
    virtual QString indexBehind() const { return {}; }
    virtual bool skip() = 0; // next record in the controlling order; false on a fault
    virtual bool eof() const = 0;

  protected:
    // What close(), unlockAll() and flush() do.
    virtual bool doClose() = 0;
    virtual bool doUnlockAll() = 0;
    virtual bool doFlush() = 0;
};

enum class Share { Shared, Exclusive };

class Engine
{
  public:
    virtual ~Engine() = default;
    // Opens the table file `path` (with ".DBF"). Null and lastError() set on failure.
    virtual std::unique_ptr<Db> open(const QString& path, Share share, bool readOnly = false) = 0;
    // open() of a table closed by Db::closeKeepingRecords: the new open uses `kept` where it
    // still shows the file's records, and drops it otherwise. The same table, checks and locks
    // as open(); an engine that keeps nothing opens as open() does.
    virtual std::unique_ptr<Db> reopen(const QString& path, Share share,
                                       std::unique_ptr<Db::KeptRecords> kept)
    {
        kept.reset();
        return open(path, share);
    }
    // Creates (replacing) the table `path` (with ".DBF") from a structure list with the default
    // driver; `ansi` marks the table as ANSI (CP1252), else OEM (CP850). The files of a table that
    // stands are emptied, unless another open holds it: for a table of the run's own (a copy, an
    // export the user named) or one the user asked to have made anew.
    [[nodiscard]] virtual bool create(const QString& path, const Structure& structure,
                                      bool ansi) = 0;
    // As create(), but only where no file of the table stands: a table or memo file at its name
    // is never emptied (refused, lastError() names it), and a table whose files another
    // workstation's run is replacing now is refused as such. For every place that looks for a
    // shared table and makes it when it is missing.
    [[nodiscard]] virtual bool createNew(const QString& path, const Structure& structure, bool ansi)
    {
        return create(path, structure, ansi);
    }
    // Appends every record of `srcPath` that is not marked as deleted to the open table `dst`,
    // fields matched by name. A value of another kind than its field is taken only as the field
    // can hold it, and no value changes on its way in (a number rounded or too wide, a text or
    // note cut), else nothing is appended (the engine's rule; lastError() names the record and
    // the field); the fields named in `selbst`
    // stay blank instead: their caller converts their values itself (common/grading/Feldwerte.h).
    // Returns the number of records appended, -1 on failure.
    [[nodiscard]] virtual long long appendFrom(Db& dst, const QString& srcPath,
                                               const QStringList& selbst = {}) = 0;
    // The same for a caller that looks at the values of the fields `geprueft` itself, record by
    // record, and takes out each record whose value would not arrive as written: their values
    // are taken as the fields hold them. Every other value that would change refuses the append
    // before its first record (lastError() names the record and the field).
    [[nodiscard]] virtual long long appendFromChecked(Db& dst, const QString& srcPath,
                                                      const QStringList& selbst,
                                                      const QStringList& geprueft)
    {
        (void)geprueft;
        return appendFrom(dst, srcPath, selbst);
    }
    // Writes the records of `srcPath` that are not marked as deleted, sorted by `fields` (in
    // order), into the new table `dstPath`, with its memo file.
    [[nodiscard]] virtual bool sortTo(const QString& srcPath, const QString& dstPath,
                                      const QStringList& fields) = 0;
    // The same two, read through the open table `src` (which may hold the table exclusively
    // for the whole run). An engine without them goes through the file name.
    [[nodiscard]] virtual long long appendFrom(Db& dst, Db& src)
    {
        return appendFrom(dst, src.path());
    }
    [[nodiscard]] virtual bool sortTo(Db& src, const QString& dstPath, const QStringList& fields)
    {
        return sortTo(src.path(), dstPath, fields);
    }
    // The values of the records of `src` that appendFrom would change on their way into `dst`
    // (a number rounded or too wide, a text or note cut to its field's width), each as "Satz N,
    // Feld F: „alt“ wird „neu“", in record order, at most `limit`. False (lastError()) when
    // `src` cannot be read or holds a value no field of `dst` can take. An engine that changes
    // no value lists none.
    [[nodiscard]] virtual bool valueChanges(Db& dst, Db& src, QStringList& out, int limit)
    {
        (void)dst;
        (void)src;
        (void)limit;
        out.clear();
        return true;
    }
    // appendFrom through the open table `src`, taking the values valueChanges lists as changed
    // (the caller asked the user first).
    [[nodiscard]] virtual long long appendChanged(Db& dst, Db& src) { return appendFrom(dst, src); }
    // True when the index file `path` was left by a writer that ended in the middle of a change
    // that no journal beside it can put right (the index may disagree with its table and must be
    // rebuilt before use; a change that its journal puts right is put right by the next open
    // that writes or reads the index). An engine that cannot tell answers false.
    virtual bool indexInterrupted(const QString& path)
    {
        (void)path;
        return false;
    }
    // True when the index file `index` disagrees with the records of the table `table` (a key
    // that is not its record's, a record without its key; the engine's key-against-record
    // check), after a change that a writer left half done is put right from its journal. A
    // table or index that cannot be opened alone answers false: it is not checked. An engine
    // that cannot tell answers false.
    virtual bool indexDisagrees(const QString& table, const QString& index)
    {
        (void)table;
        (void)index;
        return false;
    }
    // The files of `indexes` (index files of the table `table`) for which indexDisagrees holds,
    // in their order. An engine that can reads the table's records once for all of them.
    virtual QStringList indexesDisagreeing(const QString& table, const QStringList& indexes)
    {
        QStringList out;
        for (const QString& index : indexes)
            if (indexDisagrees(table, index))
                out << index;
        return out;
    }
    // Removes the index file `path` with whatever the engine keeps beside it for that file.
    virtual bool removeIndexFile(const QString& path);
    // True when another program holds the table file `path` for itself (an exclusive open of
    // another workstation: a re-index, a pack, a reorganisation). An engine that cannot tell
    // answers false.
    virtual bool heldElsewhere(const QString& path)
    {
        (void)path;
        return false;
    }
    virtual QString lastError() const = 0;
    // The file that the last failure found this user may not open or write (lastError() then
    // names it and says what to do); empty otherwise.
    virtual QString deniedFile() const { return {}; }
};

} // namespace tables
