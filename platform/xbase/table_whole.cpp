// Table: operations on the whole table: pack, zap, copy and sort (see table.h); the append from
// another table is in table_append_from.cpp.
//
// Pack and zap need the table opened exclusively. Pack builds the new table, memo and index
// files under temporary names and swaps them in only when all are complete; a failing swap puts
// the old files back. The swap record beside the table (file_swap.h) names every file of the
// run, so that a pack cut off at any step is undone (or finished) by the next open.
#include "platform/xbase/data_file.h"
#include "platform/xbase/durable_names.h"
#include "platform/xbase/file_swap.h"
#include "platform/xbase/table_internal.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

namespace xbase
{

using namespace table_internal;

namespace
{

// The files of one pack run: the new files under temporary names beside the old ones, and the
// swap that puts them in place. Until commit() every temporary file is removed again; a swap
// that fails halfway puts the old files back under their names. The swap record follows every
// step, for the next open after a run that was cut off.
class PackFiles
{
  public:
    struct Pair {
        std::string target, temp, backup;
        bool linked = false; // the old file has its second name
        bool aside = false;  // ... and lost its own (no hard links)
        bool moved = false;  // the new file stands under the name
    };
    explicit PackFiles(std::string tag) : tag_(std::move(tag)) {}
    ~PackFiles()
    {
        if (!committed_) {
            bool clean = true;
            for (const auto& p : pairs_) {
                std::remove(p.temp.c_str());
                // An old file that is not back under its name keeps its second name (and the
                // record that names it) for the next open; a mere second link goes.
                const bool displaced = p.linked && (p.aside || p.moved);
                if (p.linked && !displaced)
                    std::remove(p.backup.c_str());
                clean = clean && !displaced;
            }
            // A swap that could not be put back fully is left to the next open.
            if (clean)
                record_.remove();
        }
    }
    // Writes the swap record beside `table` before the first temporary file is made; the
    // record may name the index files `indexFiles` besides the table's own files.
    bool begin(const std::string& table, SwapIndexFiles indexFiles, Error& err)
    {
        return record_.create(table, err, SwapSubject::TableFiles, std::move(indexFiles));
    }
    // Adds the file `target` to the run: its new file's temporary name (the run's tag and the
    // target's name; an index file's with "I_" before it), written into the record.
    std::string add(const std::string& target, bool index, Error& err)
    {
        const std::filesystem::path t(target);
        const std::string name = t.filename().string();
        Pair p;
        p.target = target;
        p.temp = (t.parent_path() / (tag_ + (index ? "I_" : "") + name)).string();
        p.backup = (t.parent_path() / (tag_ + name + ".BAK")).string();
        pairs_.push_back(p);
        if (!writeRecord(SwapRecord::Stage::Building, err))
            return {};
        return pairs_.back().temp;
    }
    // The swap (the table is the first file added). The table's own name is away while the
    // other files change theirs and comes back last, with the new table: nobody, this program
    // or another, opens the table with some of its files new and some old. The other old files
    // stay reachable under a second name (hard link, else a rename) until every new file stands
    // under its name; then the second names go.
    bool swap(Error& err)
    {
        if (!writeRecord(SwapRecord::Stage::Swapping, err))
            return false;
        for (size_t i = 0; i < pairs_.size(); ++i)
            if (!putAside(pairs_[i], i == 0, err))
                return rollBack();
        // The old files' second names reach the disk before a new file takes a name: a power
        // cut that kept a new file's name and lost an old file's second name would lose it.
        if (!syncFolder(std::filesystem::path(pairs_[0].target).parent_path().string())) {
            err.set(ErrorCode::WriteFailed, "Der Ordner der Datei " + pairs_[0].target +
                                                " kann nicht auf den Datenträger gebracht werden.");
            return rollBack();
        }
        for (size_t i = 1; i <= pairs_.size(); ++i) {
            Pair& p = pairs_[i % pairs_.size()];
            if (failAt("pack.rename") || ::rename(p.temp.c_str(), p.target.c_str()) != 0) {
                err.set(ErrorCode::WriteFailed,
                        "Die Datei " + p.target + " kann nicht ersetzt werden.");
                return rollBack();
            }
            p.moved = true;
        }
        committed_ = true;
        // Every new file stands: from here on the run is finished, never undone.
        if (!writeRecord(SwapRecord::Stage::Done, err)) {
            committed_ = false;
            return rollBack();
        }
        for (auto& p : pairs_)
            if (!failAt("pack.cleanup"))
                std::remove(p.backup.c_str());
        record_.remove();
        return true;
    }

  private:
    // Gives the old file of `p` its second name: moved away from its name when `hide`, else a
    // hard link beside it where the share has them.
    bool putAside(Pair& p, bool hide, Error& err)
    {
        if (failAt("pack.backup")) {
            err.set(ErrorCode::WriteFailed,
                    "Die Datei " + p.target + " kann nicht gesichert werden.");
            return false;
        }
        if (!hide && ::link(p.target.c_str(), p.backup.c_str()) == 0) {
            p.linked = true;
            return true;
        }
        if (::rename(p.target.c_str(), p.backup.c_str()) != 0) {
            err.set(ErrorCode::WriteFailed,
                    "Die Datei " + p.target +
                        " kann nicht gesichert werden: " + std::strerror(errno));
            return false;
        }
        p.linked = p.aside = true;
        return true;
    }
    // Puts every old file back; the table's own comes back last.
    bool rollBack()
    {
        for (size_t i = 1; i <= pairs_.size(); ++i) {
            Pair& p = pairs_[i % pairs_.size()];
            if (!p.linked)
                continue;
            // A second hard link of a file still under its name only goes away; a file that
            // was replaced or moved aside comes back.
            if (!failAt("pack.undo") &&
                (p.moved || p.aside ? ::rename(p.backup.c_str(), p.target.c_str()) == 0
                                    : std::remove(p.backup.c_str()) == 0))
                p.linked = p.moved = false;
        }
        return false;
    }
    bool writeRecord(SwapRecord::Stage stage, Error& err)
    {
        std::vector<SwapPair> pairs;
        for (const auto& p : pairs_)
            pairs.push_back({p.target, p.temp, p.backup, true});
        return record_.write(stage, pairs, err);
    }
    std::string tag_;
    std::vector<Pair> pairs_;
    SwapRecord record_;
    bool committed_ = false;
};

std::string uniqueTag()
{
    static std::atomic<unsigned> counter{0};
    return "~PK" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_";
}

} // namespace

bool Table::pack(Error& err, std::string_view linkField)
{
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (mode_ != ShareMode::Exclusive || readOnly_)
        return fail(&err, ErrorCode::AccessDenied,
                    "Die Tabelle " + path_ + " muss zum Packen exklusiv geöffnet sein.");
    const int link = linkField.empty() ? -1 : fieldIndex(linkField);
    if (!linkField.empty() && link < 0)
        return fail(&err, ErrorCode::NoSuchField,
                    "Die Tabelle " + path_ + " hat kein Feld " + std::string(linkField) + ".");
    if (link >= 0 && fields_[size_t(link)].type != 'N' && fields_[size_t(link)].type != 'F')
        return fail(&err, ErrorCode::TypeMismatch,
                    "Das Feld " + std::string(linkField) + " der Tabelle " + path_ +
                        " ist kein Zahlenfeld.");
    if (!canRebuildIndexes(err) || !flush(err) || !endBatch(err))
        return false;
    std::vector<int> rewrite;
    const auto rewriteHeld = heldRewriteLocks(rewrite);
    if (!takeRewriteLocks(rewrite, err))
        return false;
    if (packedAlready()) {
        // The files stay as they are; the header gets the date a new one would get.
        if (failAt("pack.write"))
            return fail(&err, ErrorCode::WriteFailed, "Packen von " + path_ + " abgebrochen.");
        if (!writeHeaderCounters(err))
            return false;
        Error e;
        goTop(&e);
        return true;
    }
    return packInto(uniqueTag(), link, err);
}

// Whether packInto would write the table's files with the bytes they hold: no record is marked
// as deleted, the file ends with the end mark right behind its records, no index is attached
// (those the pack builds anew), and with a memo file open, every memo pointer is empty as the
// pack writes an empty one and the memo file holds nothing but its header as created. The
// records are looked at in the mapping (or read in large pieces), not one by one.
bool Table::packedAlready()
{
    const uint32_t rl = hdr_.recordLength;
    const uint64_t end = hdr_.headerLength + uint64_t(count_) * rl;
    struct stat st {
    };
    char mark = 0;
    if (!indexes_.empty() || rl == 0 || io::fstat(fd_, &st) != 0 ||
        uint64_t(st.st_size) != end + 1 || !preadAll(fd_, &mark, 1, off_t(end)) || mark != 0x1A)
        return false;
    std::vector<size_t> memoFields;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (isMemoField(fields_[i]))
            memoFields.push_back(i);
    if (!memo_.isOpen())
        memoFields.clear(); // the pack leaves the pointers as they are
    else if (!memoFields.empty() && !memo_.isEmptyAsCreated())
        return false;
    for (const size_t i : memoFields)
        if (fields_[i].length != 4 && fields_[i].length != 10)
            return false;
    static constexpr char kNoBlock4[4] = {0, 0, 0, 0};
    static constexpr char kNoBlock10[] = "          ";
    const char* map = count_ > 0 ? recordMap() : nullptr;
    const uint32_t perRead = std::max<uint32_t>(1, uint32_t(kWindowSize / rl));
    std::string buf;
    for (uint32_t first = 1; first <= count_; first += perRead) {
        const uint32_t n = std::min(perRead, count_ - first + 1);
        const uint64_t at = hdr_.headerLength + uint64_t(first - 1) * rl;
        const char* recs = map ? map + at : nullptr;
        if (!recs) {
            buf.resize(size_t(n) * rl);
            if (!preadAll(fd_, buf.data(), buf.size(), off_t(at)))
                return false;
            recs = buf.data();
        }
        for (uint32_t k = 0; k < n; ++k) {
            const char* rec = recs + size_t(k) * rl;
            if (rec[0] == '*')
                return false;
            for (const size_t i : memoFields)
                if (std::memcmp(rec + offsets_[i], fields_[i].length == 4 ? kNoBlock4 : kNoBlock10,
                                fields_[i].length) != 0)
                    return false;
        }
    }
    return true;
}

// Builds the packed table, its memo file and its index files under temporary names, then swaps
// them in while this object keeps the new table locked. Any failure before the swap leaves the
// old files untouched; a failing swap puts them back.
bool Table::packInto(const std::string& tag, int linkField, Error& err)
{
    // The number each record has after the pack (0: packed out), for the links.
    std::vector<uint32_t> newNumber;
    std::string rec, buffer;
    if (linkField >= 0) {
        newNumber.assign(size_t(count_) + 1, 0);
        uint32_t next = 0;
        for (uint32_t r = 1; r <= count_; ++r) {
            if (!readRecord(r, rec, &err))
                return false;
            if (rec[0] != '*')
                newNumber[r] = ++next;
        }
    }
    // The link of the kept record `rec` made to name its record's new number.
    const auto relink = [&](std::string& rec) {
        const FieldInfo& f = fields_[size_t(linkField)];
        char* p = rec.data() + offsets_[size_t(linkField)];
        const double was = parseDbfNumber(std::string_view(p, size_t(f.length)));
        if (!(was >= 1 && was <= double(count_) && was == std::floor(was)))
            return; // names no record of the table: left as it is
        const uint32_t now = newNumber[size_t(was)];
        if (double(now) == was)
            return;
        std::string text;
        if (formatDbfNumber(double(now), f.length, f.decimals, text) &&
            int(text.size()) == f.length)
            std::memcpy(p, text.data(), text.size());
    };
    std::vector<int> memoFields;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (isMemoField(fields_[i]))
            memoFields.push_back(int(i));
    const bool withMemo = memo_.isOpen() && !memoFields.empty();
    PackFiles files(tag);
    SwapIndexFiles attached;
    for (const auto& s : indexes_)
        attached.push_back(std::filesystem::path(s->index->path()).filename().string());
    if (!files.begin(path_, std::move(attached), err))
        return false;
    const std::string tmpTable = files.add(path_, false, err);
    if (tmpTable.empty())
        return false;
    std::string tmpMemo;
    if (withMemo) {
        tmpMemo = files.add(memo_.path(), false, err);
        if (tmpMemo.empty())
            return false;
        // The new table finds its memo file by its own name.
        if (std::filesystem::path(tmpMemo).stem() != std::filesystem::path(tmpTable).stem())
            return fail(&err, ErrorCode::WriteFailed, "Packen: interner Namensfehler.");
    }
    const auto writeFail = [&](const std::string& what) {
        return fail(&err, ErrorCode::WriteFailed, "Packen von " + path_ + " abgebrochen: " + what);
    };

    // The new table file: the old header, the kept records, the end mark.
    std::string head(hdr_.headerLength, '\0');
    if (!preadAll(fd_, head.data(), head.size(), 0))
        return fail(&err, ErrorCode::ReadFailed,
                    "Der Kopf der Tabelle " + path_ + " kann nicht gelesen werden.");
    const int out = createDataFile(tmpTable, O_RDWR | O_EXCL | O_CLOEXEC, path_);
    if (out < 0)
        return writeFail(tmpTable + ": " + std::strerror(errno));
    struct CloseFd {
        int fd;
        ~CloseFd()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closeOut{out};
    MemoFile fresh;
    if (withMemo &&
        (!MemoFile::create(tmpMemo, memo_.kind(), err, memo_.blockSize()) ||
         !fresh.open(tmpMemo, memo_.kind(), false, false, err) || !fresh.beginAppends(err)))
        return false;

    uint64_t written = hdr_.headerLength;
    uint32_t kept = 0;
    const auto spill = [&]() {
        if (buffer.empty())
            return true;
        if (failAt("pack.write") || !pwriteAll(out, buffer.data(), buffer.size(), off_t(written)))
            return false;
        written += buffer.size();
        buffer.clear();
        return true;
    };
    for (uint32_t r = 1; r <= count_; ++r) {
        if (!readRecord(r, rec, &err))
            return false;
        if (rec[0] == '*')
            continue;
        for (int i : memoFields) {
            if (!withMemo)
                break;
            const FieldInfo& f = fields_[size_t(i)];
            char* p = rec.data() + offsets_[size_t(i)];
            uint32_t b = 0, nb = 0;
            std::string text;
            bool ok = memoPointer(p, f.length, b);
            if (!ok)
                err.set(ErrorCode::CorruptMemo, "Der Memoverweis ist beschädigt.");
            // A lost note (its pointer in the header or past the end) is gone: the pack
            // empties its pointer. A cut one keeps what is left of it, with its end again.
            ok = ok && memo_.readForCopy(b, text, err);
            if (ok && failAt("pack.memo")) {
                err.set(ErrorCode::WriteFailed, "Schreibfehler in der Memodatei.");
                ok = false;
            }
            if (!ok || !fresh.write(nb, text, err)) {
                err.message = "Packen abgebrochen, Satz " + std::to_string(r) + ": " + err.message;
                return false;
            }
            if (f.length == 4) {
                wrLe32(p, nb);
            } else if (nb == 0) {
                std::memset(p, ' ', 10);
            } else {
                char b10[16];
                std::snprintf(b10, sizeof b10, "%10u", nb);
                std::memcpy(p, b10, 10);
            }
        }
        if (linkField >= 0)
            relink(rec);
        buffer += rec;
        ++kept;
        if (buffer.size() >= kWindowSize && !spill())
            return writeFail(std::strerror(errno));
    }
    buffer += '\x1A';
    if (!spill())
        return writeFail(std::strerror(errno));
    DbfHeader h = hdr_;
    h.recordCount = kept;
    {
        int y, m, d;
        today(y, m, d);
        h.year = y;
        h.month = m;
        h.day = d;
    }
    unsigned char counters[12];
    encodeHeaderCounters(h, counters);
    std::memcpy(head.data() + 1, counters + 1, 7);
    if (failAt("pack.write") || !pwriteAll(out, head.data(), head.size(), 0))
        return writeFail(std::strerror(errno));
    if (withMemo && !fresh.finishAppends(err))
        return false;
    fresh.close();

    // The new table, held exclusively from here on (its lock goes over to this object), and its
    // index files built from it.
    Table packed;
    if (!packed.open(tmpTable, ShareMode::Exclusive, false, err, options_))
        return false;
    // Every index file built in one pass over the packed records, under its temporary name.
    std::vector<std::string> rebuilds;
    std::vector<IndexBuild> builds;
    for (auto& s : indexes_) {
        const Index& old = *s->index;
        IndexBuild b{{}, old.format(), old.options()};
        b.path = files.add(old.path(), true, err);
        if (b.path.empty())
            return false;
        if (failAt("pack.index"))
            return writeFail("Indexdatei " + old.path());
        rebuilds.push_back(old.path());
        builds.push_back(std::move(b));
    }
    if (!builds.empty()) {
        TableRecordSource src(packed, true);
        std::vector<Error> errors;
        auto built = Index::createMany(builds, packed.fields_, packed.cp_, src, {}, errors);
        for (size_t i = 0; i < built.size(); ++i)
            if (!built[i] || !built[i]->flush(errors[i])) {
                err = errors[i];
                return false;
            }
    }

    // The swap. This object still holds the old table; the new one is held by `packed`.
    if (!files.swap(err))
        return false;

    // This object takes over the open of the new table (and with it the exclusive lock).
    const int oldOrder = order_;
    indexes_.clear();
    order_ = 0;
    memo_.close();
    unmapRecords();
    ::close(fd_);
    fd_ = packed.fd_;
    packed.fd_ = -1;
    packed.unmapRecords();
    packed.memo_.close();
    window_.clear();
    sizeAfterAppend_ = 0;
    dirty_ = pendingInsert_ = headerDirty_ = false;
    const bool hide = hideDeleted_;
    if (!loadStructure(err))
        return false;
    hideDeleted_ = hide;
    bool ok = true;
    for (const auto& b : rebuilds)
        if (!openIndexLocked(b, err))
            ok = false;
    if (ok && oldOrder > 0 && oldOrder <= int(indexes_.size()))
        order_ = oldOrder;
    Error e;
    goTop(&e);
    return ok;
}

bool Table::zap(Error& err)
{
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (mode_ != ShareMode::Exclusive || readOnly_)
        return fail(&err, ErrorCode::AccessDenied,
                    "Die Tabelle " + path_ + " muss zum Leeren exklusiv geöffnet sein.");
    std::vector<int> rewrite;
    const auto rewriteHeld = heldRewriteLocks(rewrite);
    // The index files carry the mark of a change before the records go, so that a writer cut
    // off before their rebuild leaves them to be rebuilt, never pointing at records that are gone.
    if (!canRebuildIndexes(err) || !takeRewriteLocks(rewrite, err) || !beginIndexChanges(err))
        return false;
    dirty_ = pendingInsert_ = false;
    sizeAfterAppend_ = 0;
    backlog_.clear(); // the records go anyway
    abandonedMemos_.clear();
    backlogBytes_.clear();
    backlogOnFile_.clear();
    count_ = 0;
    window_.clear();
    if (!cutFile(off_t(hdr_.headerLength)) || !writeEndMark(err) || !writeHeaderCounters(err))
        return fail(&err, ErrorCode::WriteFailed,
                    "Die Tabelle " + path_ + " kann nicht geleert werden.");
    if (memo_.isOpen()) {
        const std::string mp = memo_.path();
        const MemoKind mk = memo_.kind();
        const uint32_t bs = memo_.blockSize();
        memo_.close();
        if (!MemoFile::create(mp, mk, err, bs) || !memo_.open(mp, mk, false, false, err))
            return false;
    }
    const bool ok = rebuildIndexes(err, {});
    loadEof();
    bof_ = true;
    return ok;
}

bool Table::copyRecordsTo(Table& dst, const Expression* filter, Error& err)
{
    std::vector<int> memoFields;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (isMemoField(fields_[i]))
            memoFields.push_back(int(i));
    if (!goTop(&err))
        return false;
    while (!eof_) {
        if (!filter || filter->isTrue(*this)) {
            if (!dst.appendBlank(err))
                return false;
            // Same structure: the record is copied as it stands, memos are written anew.
            dst.rec_ = rec_;
            dst.dirty_ = true;
            for (int i : memoFields) {
                const FieldInfo& f = fields_[size_t(i)];
                char* p = dst.rec_.data() + dst.offsets_[size_t(i)];
                if (f.length == 4)
                    wrLe32(p, 0);
                else
                    std::memset(p, ' ', 10);
                std::string text;
                if (!memoForCopy(i, text, err))
                    return false;
                if (!text.empty() && !dst.putString(i, text, err))
                    return false;
            }
        }
        if (!skip(1, &err))
            return false;
    }
    return dst.flush(err);
}

bool Table::copyTo(const std::string& path, std::string_view filterExpr, Error& err)
{
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!flush(err) || !endBatch(err))
        return false;
    std::unique_ptr<Expression> f;
    if (!trim(filterExpr).empty()) {
        f = Expression::compile(filterExpr, fields_, cp_, err);
        if (!f)
            return false;
    }
    if (!copyStructure(path, err))
        return false;
    Table dst;
    if (!dst.open(path, ShareMode::Exclusive, false, err, options_))
        return false;
    const uint32_t saved = recno_;
    const bool ok = copyRecordsTo(dst, f.get(), err) && dst.close(&err);
    Error e;
    go(saved, &e);
    return ok;
}

bool Table::sortTo(const std::string& path, std::string_view keyExpr, bool descending, Error& err)
{
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!flush(err) || !endBatch(err))
        return false;
    auto key = Expression::compile(keyExpr, fields_, cp_, err);
    if (!key)
        return false;
    struct Item {
        Value v;
        uint32_t recno;
    };
    std::vector<Item> items;
    const uint32_t saved = recno_;
    const int savedOrder = order_;
    order_ = 0;
    if (!goTop(&err)) {
        order_ = savedOrder;
        return false;
    }
    while (!eof_) {
        items.push_back({key->evaluate(*this), recno_});
        if (!skip(1, &err)) {
            order_ = savedOrder;
            return false;
        }
    }
    order_ = savedOrder;
    auto less = [](const Value& a, const Value& b) {
        switch (a.type) {
        case Type::Character:
            return a.str < b.str;
        case Type::Numeric:
            return a.num < b.num;
        case Type::Date:
            return a.date < b.date;
        case Type::Logical:
            return !a.log && b.log;
        }
        return false;
    };
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        return descending ? less(b.v, a.v) : less(a.v, b.v);
    });
    if (!copyStructure(path, err))
        return false;
    Table dst;
    if (!dst.open(path, ShareMode::Exclusive, false, err, options_))
        return false;
    std::vector<int> memoFields;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (isMemoField(fields_[i]))
            memoFields.push_back(int(i));
    for (const auto& it : items) {
        if (!load(it.recno, &err) || !dst.appendBlank(err))
            return false;
        dst.rec_ = rec_;
        dst.dirty_ = true;
        for (int i : memoFields) {
            char* p = dst.rec_.data() + dst.offsets_[size_t(i)];
            if (fields_[size_t(i)].length == 4)
                wrLe32(p, 0);
            else
                std::memset(p, ' ', 10);
            std::string text;
            if (!memoForCopy(i, text, err) || (!text.empty() && !dst.putString(i, text, err)))
                return false;
        }
    }
    const bool ok = dst.close(&err);
    Error e;
    go(saved, &e);
    return ok;
}

} // namespace xbase
