// Table: attached indexes, their locks, their upkeep and the controlling order (see table.h).
//
// Index files are locked in the order of their identity on disk, so that two processes never
// wait for each other, and their cached nodes are dropped under the lock. Every record change
// reaches all attached indexes or none: a failing index change takes back the ones made before.
// Each move of the change of the index files (begin, commit, write the pages, clear the marks,
// end; roll back or abandon after a failure) is one loop over the files' owners (indexOwners),
// each file once, whatever number of its tags the table attached.
#include "platform/xbase/data_file.h"
#include "platform/xbase/table_internal.h"

namespace xbase
{

using namespace table_internal;

Index* Table::index(int n) const
{
    if (n < 1 || n > int(indexes_.size()))
        return nullptr;
    return indexes_[size_t(n - 1)]->index.get();
}

// Brings every attached index from the keys of `oldRec` (nullptr: the record is new) to those
// of `newRec` (nullptr: the record goes away). The index locks are held by the caller. On a
// failure the changes made so far are taken back; `done` lists what was changed, so that a
// caller whose next step fails can take them back too.
bool Table::applyIndexChanges(const std::string* oldRec, const std::string* newRec, uint32_t recno,
                              std::vector<IndexChange>& done, Error& err)
{
    for (auto& s : indexes_) {
        s->cursorValid = false;
        if (!changeKeys(*s->index, oldRec, newRec, recno, done, err)) {
            undoIndexChanges(done);
            return false;
        }
    }
    return true;
}

namespace
{
// A record image's key in an index, and whether the index takes the record at all.
struct KeyEntry {
    std::string key;
    bool in = false;
};

KeyEntry keyEntry(const Table& t, const Index& ix, const std::string* rec, uint32_t recno)
{
    if (!rec)
        return {};
    const BufferView v(t, *rec, recno);
    return {ix.keyOf(v), ix.accepts(v)};
}

// Whether an index must change when a record goes from `before` to `now`.
bool keyChanges(const KeyEntry& before, const KeyEntry& now)
{
    return now.in != before.in || (now.in && now.key != before.key);
}
} // namespace

// The same for one index; what it changed is added to `done` (nothing is taken back here).
bool Table::changeKeys(Index& ix, const std::string* oldRec, const std::string* newRec,
                       uint32_t recno, std::vector<IndexChange>& done, Error& err)
{
    const KeyEntry now = keyEntry(*this, ix, newRec, recno);
    const KeyEntry before = keyEntry(*this, ix, oldRec, recno);
    const bool nin = now.in, oin = before.in;
    const std::string &nk = now.key, &okey = before.key;
    if (oldRec && newRec && !keyChanges(before, now))
        return true;
    if (oin) {
        Error e;
        if (failAt("index.remove")) {
            e.set(ErrorCode::WriteFailed, "Schreibfehler in der Indexdatei " + ix.path() + ".");
        } else if (ix.remove(okey, recno, e)) {
            done.push_back({&ix, okey, recno, false});
        }
        if (e) {
            err = e;
            return false;
        }
    }
    if (nin) {
        if (failAt("index.insert")) {
            err.set(ErrorCode::WriteFailed, "Schreibfehler in der Indexdatei " + ix.path() + ".");
            return false;
        }
        if (!ix.insert(nk, recno, err))
            return false;
        done.push_back({&ix, nk, recno, true});
    }
    return true;
}

// Sets aside, for a shared change of one record from `oldRec` (nullptr: new) to `newRec`, every
// index file in which no key of the record changes (the tags of one file go together): the change
// then locks, journals and writes only the others, and the files set aside stay free for other
// workstations. restoreIndexes puts them back in their places.
Table::SetAsideIndexes Table::setAsideUnchangedIndexes(const std::string* oldRec,
                                                       const std::string& newRec, uint32_t recno)
{
    const IndexOwners owners = indexOwners();
    const auto ownerOf = [&](const Index& ix) {
        return size_t(std::find_if(owners->begin(), owners->end(),
                                   [&](const IndexOwner& o) { return o.sameFile(ix); }) -
                      owners->begin());
    };
    std::vector<bool> changing(owners->size(), false);
    for (const auto& s : indexes_) {
        const KeyEntry now = keyEntry(*this, *s->index, &newRec, recno);
        const KeyEntry before = keyEntry(*this, *s->index, oldRec, recno);
        if (!oldRec || keyChanges(before, now))
            changing[ownerOf(*s->index)] = true;
    }
    SetAsideIndexes aside;
    std::vector<std::unique_ptr<IndexSlot>> kept;
    for (size_t k = 0; k < indexes_.size(); ++k) {
        if (changing[ownerOf(*indexes_[k]->index)]) {
            kept.push_back(std::move(indexes_[k]));
        } else {
            indexes_[k]->cursorValid = false;
            aside.emplace_back(k, std::move(indexes_[k]));
        }
    }
    indexes_ = std::move(kept);
    return aside;
}

void Table::restoreIndexes(SetAsideIndexes& aside)
{
    // Ascending places: each goes where it stood among those before it.
    for (auto& [at, slot] : aside)
        indexes_.insert(indexes_.begin() + std::ptrdiff_t(at), std::move(slot));
    aside.clear();
}

void Table::undoIndexChanges(std::vector<IndexChange>& done)
{
    indexCache_.forget(); // after a failure the nodes are read again
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        Error e;
        if (it->inserted)
            it->index->remove(it->key, it->recno, e);
        else
            it->index->insert(it->key, it->recno, e);
    }
    done.clear();
}

Table::IndexOwners Table::indexOwners() const
{
    KeptOwners& kept = keptOwners_;
    const auto builtFrom = [](const std::unique_ptr<IndexSlot>& s,
                              const std::pair<const Index*, const detail::SharedIndexFile*>& b) {
        return b.first == s->index.get() && b.second == IndexOwner::fileOf(*s->index);
    };
    if (kept.owners && kept.builtFrom.size() == indexes_.size() &&
        std::equal(indexes_.begin(), indexes_.end(), kept.builtFrom.begin(), builtFrom))
        return kept.owners;
    auto owners = std::make_shared<std::vector<IndexOwner>>();
    owners->reserve(indexes_.size());
    kept.builtFrom.clear();
    for (const auto& s : indexes_) {
        kept.builtFrom.emplace_back(s->index.get(), IndexOwner::fileOf(*s->index));
        const auto same = std::find_if(owners->begin(), owners->end(),
                                       [&](const IndexOwner& o) { return o.sameFile(*s->index); });
        if (same == owners->end())
            owners->emplace_back(*s->index);
        else
            same->add(*s->index);
    }
    kept.owners = owners;
    return owners;
}

bool Table::indexLocksHeld() const
{
    if (mode_ != ShareMode::Shared)
        return false;
    // A batch holds them from its start until its end has written its records (a table without
    // an index file holds its batch all the same).
    if (batchOpen_ || !backlog_.empty())
        return true;
    const IndexOwners owners = indexOwners();
    return std::any_of(owners->begin(), owners->end(),
                       [](const IndexOwner& o) { return o.locked(); });
}

// Whether the changes of this open are journaled (index_journal.h): those of a shared table, a
// record at a time or a batch under the file lock at once (commitBatchChanges). An exclusive
// table keeps its marks from the first change until flush() has written every page, without a
// journal: nobody else has the files open, and a writer that ends in between leaves them to be
// rebuilt at the next open.
bool Table::journaledChanges() const
{
    return mode_ == ShareMode::Shared;
}

// Begins a change of every attached index file before the table writes a record whose keys
// change: a journaled one keeps the change in memory until commitIndexChanges; any other sets
// its mark at once. When a file cannot begin, a journaled change is taken back in every file
// (in reverse); the marks of an exclusive table stay until its flush, since the changes of
// records before this one may still wait in the files' caches.
bool Table::beginIndexChanges(Error& err)
{
    const bool journaled = journaledChanges();
    const IndexOwners owners = indexOwners();
    for (IndexOwner& o : *owners)
        if (!o.begin(journaled, err)) {
            if (journaled)
                rollBackIndexFiles(*owners);
            return false;
        }
    return true;
}

// A journaled change, once its keys changed in memory and before the record is written: every
// index file writes the journal of its change (naming record `recno` with its image `former`
// before the change, nullptr for a new record), its mark and its pages (commitIndexFiles).
bool Table::commitIndexChanges(uint32_t recno, const std::string* former, Error& err)
{
    std::vector<Index::ChangedRecord> named(1);
    named[0].recno = recno;
    named[0].existed = former != nullptr;
    if (former)
        named[0].former = *former;
    return commitIndexFiles(named, err);
}

// The bytes of the former images the batch's journals name: those of the records it changed.
// A record the batch appended is named without an image (commitBatchChanges), so a batch of
// appends ends at kBatchRows, however wide its records.
size_t Table::journalImageBytes() const
{
    const size_t changed =
        backlog_.size() > batchAdded_.size() ? backlog_.size() - batchAdded_.size() : 0;
    return changed * hdr_.recordLength;
}

// The journaled change of a shared batch, before its records are written: every index file
// writes the journal naming each record of the batch (a record it added without an image, any
// other with the image the file holds of it), brings it to the disk, then its mark and its pages
// (commitIndexFiles). A batch's records stand behind the count on the disk until its count is
// synced: a power cut that kept a mark and lost the journal would leave them there with no
// journal that names them, and the file could only be rebuilt, around them.
bool Table::commitBatchChanges(Error& err)
{
    std::vector<Index::ChangedRecord> named;
    named.reserve(backlog_.size() + batchAdded_.size());
    for (const uint32_t recno : batchAdded_)
        named.push_back({recno, false, {}});
    const uint32_t rl = hdr_.recordLength;
    for (const auto& [recno, at] : backlog_)
        if (!batchAdded_.count(recno))
            named.push_back({recno, true, backlogOnFile_.substr(at, rl)});
    batchAdded_.clear();
    // Every file ends its keeping of writes here; one the batch did not change writes nothing.
    return commitIndexFiles(named, err, true);
}

// Every file's journal and stamp, then its pages brought to the disk, file after file; the first
// failure stops (the caller takes the change back in every file). The records come after this:
// a record reaches the table only once every index file carries the mark and the journal that
// name it, and a power cut that keeps the record keeps every file's mark and pages. Until the
// record's fate is final every file that shows the change keeps its mark (flushIndexesAndUnlock).
bool Table::commitIndexFiles(const std::vector<Index::ChangedRecord>& named, Error& err,
                             bool syncJournals)
{
    const IndexOwners owners = indexOwners();
    for (IndexOwner& o : *owners)
        if (!o.commit(named, err, syncJournals) || !o.writePages(err))
            return false;
    return true;
}

// Every running change goes back as the file was at its begin, the last file first.
bool Table::rollBackIndexFiles(std::vector<IndexOwner>& owners)
{
    bool restored = true;
    for (auto o = owners.rbegin(); o != owners.rend(); ++o) {
        Error ignored;
        restored = o->rollback(ignored) && restored;
    }
    return restored;
}

// Takes back a change of the index files whose table writes failed, and gives up the index
// locks: `putBack` (when given) first puts the table back as it was; then a journaled change goes
// back as the files were at beginIndexChanges (undoIndexFiles, the table brought to the disk
// before any mark goes), any other is taken back in the cache and written, so that the marks go.
void Table::takeBackIndexChanges(std::vector<IndexChange>& done,
                                 const std::function<bool()>& putBack)
{
    if (journaledChanges()) {
        done.clear();
        undoIndexFiles(putBack);
        unlockIndexes();
        return;
    }
    if (putBack)
        putBack();
    undoIndexChanges(done);
    Error ignored;
    (void)flushIndexesAndUnlock(ignored); // the change being taken back has already failed
}

// After every changed page is written: clears the marks. An exclusive file whose mark could not
// be cleared keeps it for the next flush. A shared change is final once its records are on the
// disk (flushIndexesAndUnlock): a file whose mark cannot be cleared keeps it beside its journal
// (abandoned), and the next writer, this open's included, finds every page as the change wrote
// it and brings the keys in line with the records as they stand, which they are already; it is
// never taken back from here.
bool Table::endIndexChanges(Error& err)
{
    const bool shared = mode_ == ShareMode::Shared;
    const IndexOwners owners = indexOwners();
    bool ok = true;
    for (IndexOwner& o : *owners) {
        const bool cleared = o.clearMark(err);
        if (cleared)
            o.end();
        else if (shared)
            o.abandon();
        ok = cleared && ok;
    }
    return ok;
}

// Puts every shared index file back as it was at beginIndexChanges and forgets the changes not
// written. `putBack` (when given) restores the record under the same locks, and the record as it
// was reaches the disk before any file goes back: until then every file that shows the change
// still carries its mark (its pages were written, never its clearing). When it cannot, a
// journaled file keeps its mark and journal, from which the next writer brings its keys in line
// with the record as it stands; a file without a journal keeps (or gets again) its mark, so that
// it is rebuilt instead of trusted. A file whose roll-back fails keeps its mark and journal too.
void Table::undoIndexFiles(const std::function<bool()>& putBack)
{
    indexCache_.forget();
    const bool journaled = journaledChanges();
    Error ignored;
    bool restored = !putBack || (putBack() && (!journaled || syncRecords(ignored)));
    const IndexOwners owners = indexOwners();
    for (auto& s : indexes_)
        s->cursorValid = false;
    if (!restored && journaled) {
        for (IndexOwner& o : *owners)
            o.abandon();
        return;
    }
    restored = rollBackIndexFiles(*owners) && restored;
    if (!restored && !journaled)
        for (IndexOwner& o : *owners) {
            Error ignored;
            if (o.begin(false, ignored))
                o.end();
        }
}

// Ends the change of the index files of a shared table once the records it is for are written,
// and gives up the index locks: the pages of every file are on the disk already
// (commitIndexFiles); the records follow them there, and only then do the marks go. The records
// reach the disk also when no index file changed (no key moved, or the table has none): a save,
// an append or a batch reports success only once what it wrote is there. When the records
// cannot be brought to the disk, the files are put back as they were before the change
// (undoIndexFiles, with `putBack` for the record) and nothing the change did stays in the cache,
// so that a retry starts afresh. Past that point the change is final (endIndexChanges).
bool Table::flushIndexesAndUnlock(Error& err, const std::function<bool()>& putBack)
{
    bool ok = true;
    if (mode_ == ShareMode::Shared) {
        const IndexOwners owners = indexOwners();
        for (IndexOwner& o : *owners)
            if (!o.writePages(err)) {
                ok = false;
                break;
            }
        const bool marked = std::any_of(owners->begin(), owners->end(),
                                        [](const IndexOwner& o) { return o.marked(); });
        ok = ok && (!(marked || tableUnsynced_) || syncRecords(err));
        if (!ok) {
            undoIndexFiles(putBack);
        } else {
            // The change is on the disk; a mark that cannot be cleared stays for the next flush.
            Error ignored;
            (void)endIndexChanges(ignored);
        }
    }
    if (!ok)
        indexCache_.forget();
    unlockIndexes();
    return ok;
}

bool Table::openIndexLocked(const std::string& path, Error& err)
{
    // On a shared table the file is read under its update lock, which its owner takes for the
    // reading: another workstation may be in the middle of changing it.
    auto tags = Index::openTags(path, fields_, cp_, err, readOnly_,
                                mode_ == ShareMode::Shared ? indexLockWait() : -1);
    if (tags.empty()) {
        if (!err)
            err.set(ErrorCode::CorruptIndex, "Die Indexdatei " + path + " enthält keinen Index.");
        return false;
    }
    for (auto& t : tags) {
        auto slot = std::make_unique<IndexSlot>();
        slot->index = std::move(t);
        indexes_.push_back(std::move(slot));
    }
    // A shared table puts a dead writer's change right under the index locks (lockIndexes); an
    // exclusive one has them already.
    if (mode_ == ShareMode::Exclusive && !readOnly_)
        recoverIndexes();
    return true;
}

bool Table::openIndex(const std::string& path, Error& err)
{
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!flushRecord(err) || !endBatch(err))
        return false;
    std::error_code ec;
    for (const auto& s : indexes_)
        if (std::filesystem::equivalent(s->index->path(), path, ec))
            return true; // attached already; a second copy would change the file twice
    return openIndexLocked(path, err);
}

bool Table::createIndex(const std::string& path, IndexFormat format, const IndexOptions& options,
                        const IndexProgress& progress, Error& err)
{
    std::vector<Error> errors;
    const bool ok = createIndexes({IndexBuild{path, format, options}}, progress, errors);
    err = errors.front();
    return ok;
}

bool Table::createIndexes(const std::vector<IndexBuild>& builds, const IndexProgress& progress,
                          std::vector<Error>& errors)
{
    errors.assign(builds.size(), Error{});
    if (builds.empty())
        return true;
    const auto failAll = [&](const Error& why) {
        for (Error& e : errors)
            e = why;
        return false;
    };
    Error first;
    if (fd_ < 0)
        return failAll(Error{ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet."});
    if (!flush(first) || !endBatch(first))
        return failAll(first);
    // A file others may have open is rebuilt only while nobody else holds the table; a new file
    // is claimed under its name first.
    bool upgraded = false;
    bool held = false;
    std::vector<bool> claimed(builds.size(), false);
    std::vector<IndexBuild> go;
    std::vector<size_t> goFrom;
    for (size_t b = 0; b < builds.size(); ++b) {
        const std::string& path = builds[b].path;
        const int claim = createDataFile(path, O_RDWR | O_EXCL | O_CLOEXEC, path_);
        if (claim >= 0) {
            ::close(claim);
            claimed[b] = true;
        } else if (errno != EEXIST) {
            fail(&errors[b], ErrorCode::OpenFailed,
                 "Die Indexdatei " + path + " kann nicht angelegt werden: " + std::strerror(errno));
            continue;
        } else if (!held) {
            bool up = false;
            if (!holdAlone(up, errors[b]))
                continue;
            held = true;
            upgraded = up;
        }
        go.push_back(builds[b]);
        goFrom.push_back(b);
    }
    const HeldLock downgrade([this, upgraded] { releaseAlone(upgraded); });
    refreshCount();
    // Held alone, nothing is built around records behind the count.
    if (Error behind;
        (mode_ == ShareMode::Exclusive || held) && !go.empty() && !nothingBehindCount(behind)) {
        for (size_t i = 0; i < go.size(); ++i) {
            errors[goFrom[i]] = behind;
            if (claimed[goFrom[i]])
                std::remove(go[i].path.c_str());
        }
        return false;
    }
    // An index of a file built here that is attached already is replaced; when its build
    // fails, the file as it stands is attached again.
    std::vector<bool> wasAttached(go.size(), false);
    for (size_t k = 0; k < indexes_.size();) {
        bool rebuilt = false;
        for (size_t i = 0; i < go.size(); ++i) {
            std::error_code ec;
            if (std::filesystem::equivalent(indexes_[k]->index->path(), go[i].path, ec))
                rebuilt = wasAttached[i] = true;
        }
        if (rebuilt) {
            indexes_.erase(indexes_.begin() + long(k));
        } else {
            ++k;
        }
    }
    order_ = 0;
    TableRecordSource src(*this, true);
    std::vector<Error> goErrors;
    auto built = Index::replaceMany(go, fields_, cp_, src, progress, goErrors);
    bool all = go.size() == builds.size();
    for (size_t i = 0; i < go.size(); ++i) {
        const size_t b = goFrom[i];
        if (!built[i]) {
            errors[b] = goErrors[i];
            if (claimed[b])
                std::remove(go[i].path.c_str());
            all = false;
            Error ignored;
            if (!wasAttached[i] || !(built[i] = Index::open(go[i].path, fields_, cp_, ignored,
                                                            go[i].options.tagName, readOnly_)))
                continue;
        }
        auto slot = std::make_unique<IndexSlot>();
        slot->index = std::move(built[i]);
        indexes_.push_back(std::move(slot));
        order_ = int(indexes_.size());
    }
    if (order_ > 0) {
        Error e;
        goTop(&e);
    }
    return all;
}

bool Table::closeIndexes(Error* err)
{
    Error e;
    bool ok = flush(e) && endBatch(e);
    for (auto& s : indexes_) {
        if (!s->index->flush(e))
            ok = false;
    }
    indexes_.clear();
    order_ = 0;
    if (!ok && err)
        *err = e;
    return ok;
}

bool Table::canRebuildIndexes(Error& err) const
{
    // A file is rebuilt with one tag; a foreign compound file with several tags would lose the
    // others, so such a table is not packed, zapped or re-indexed here.
    for (size_t a = 0; a < indexes_.size(); ++a)
        for (size_t b = a + 1; b < indexes_.size(); ++b) {
            std::error_code ec;
            if (std::filesystem::equivalent(indexes_[a]->index->path(), indexes_[b]->index->path(),
                                            ec))
                return fail(&err, ErrorCode::Unsupported,
                            "Die Indexdatei " + indexes_[a]->index->path() +
                                " enthält mehrere Tags und kann hier nicht neu aufgebaut werden.");
        }
    return true;
}
bool Table::rebuildIndexes(Error& err, const IndexProgress& progress)
{
    refreshCount();
    std::vector<IndexBuild> builds;
    for (auto& s : indexes_) {
        const Index& old = *s->index;
        builds.push_back(IndexBuild{old.path(), old.format(), old.options()});
        s->index.reset();
    }
    // A build an exception cuts off leaves no slot without its index: the files stay for the
    // start's rebuild.
    const auto dropEmptySlots = [this] {
        for (size_t k = 0; k < indexes_.size();) {
            if (indexes_[k]->index) {
                ++k;
                continue;
            }
            indexes_.erase(indexes_.begin() + long(k));
            order_ = 0;
        }
    };
    TableRecordSource src(*this, true);
    std::vector<Error> errors;
    std::vector<std::unique_ptr<Index>> fresh;
    try {
        fresh = Index::replaceMany(builds, fields_, cp_, src, progress, errors);
    } catch (...) {
        dropEmptySlots();
        throw;
    }
    bool ok = true;
    for (size_t i = 0; i < fresh.size(); ++i) {
        if (!fresh[i]) {
            // The file stays as usable as it was (Index::replaceMany): the table keeps it, as
            // it stands, when it still opens.
            if (ok)
                err = errors[i];
            ok = false;
            Error ignored;
            fresh[i] = Index::open(builds[i].path, fields_, cp_, ignored, builds[i].options.tagName,
                                   readOnly_);
        }
        indexes_[i]->index = std::move(fresh[i]);
        indexes_[i]->cursorValid = false;
    }
    dropEmptySlots();
    return ok;
}

bool Table::reindex(Error& err, const IndexProgress& progress)
{
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!flush(err) || !endBatch(err))
        return false;
    if (!canRebuildIndexes(err))
        return false;
    // The files are rewritten in place: nobody else may have the table (and so its indexes) open.
    bool upgraded = false;
    if (!holdAlone(upgraded, err))
        return false;
    bool ok = false;
    {
        const HeldLock alone([this, upgraded] { releaseAlone(upgraded); });
        std::vector<int> rewrite;
        const auto rewriteHeld = heldRewriteLocks(rewrite);
        ok = nothingBehindCount(err) && takeRewriteLocks(rewrite, err) &&
             rebuildIndexes(err, progress);
    }
    Error e;
    goTop(&e);
    return ok;
}

bool Table::check(Error& err, std::vector<KeyFault>* faults)
{
    const auto indexLocks = indexLockGuard();
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!flushRecord(err))
        return false;
    // Shared: read under the index locks, so that no change of another workstation is half seen.
    if (!lockIndexes(false, err))
        return false;
    refreshCount();
    bool ok = true;
    for (auto& s : indexes_) {
        Index& ix = *s->index;
        s->cursorValid = false;
        std::vector<KeyFault> found;
        TableRecordSource src(*this);
        if (!ix.check(err) || !compareIndexWithRecords(ix, src, found, err)) {
            ok = false;
            break;
        }
        if (!found.empty()) {
            err.set(ErrorCode::CorruptIndex, "Die Indexdatei \"" + ix.path() +
                                                 "\" stimmt nicht mit der Tabelle überein: " +
                                                 describeKeyFaults(found) + ".");
            if (faults)
                *faults = std::move(found);
            ok = false;
            break;
        }
    }
    unlockIndexes();
    return ok && checkMemos(err);
}

std::vector<bool> Table::checkEach()
{
    const auto indexLocks = indexLockGuard();
    std::vector<bool> disagree(indexes_.size(), true);
    Error err;
    if (fd_ < 0 || !flushRecord(err) || !lockIndexes(false, err))
        return disagree;
    refreshCount();
    std::vector<Index*> sound; // the indexes whose structure passed, with their places
    std::vector<size_t> at;
    for (size_t k = 0; k < indexes_.size(); ++k) {
        indexes_[k]->cursorValid = false;
        if (Error e; indexes_[k]->index->check(e)) {
            sound.push_back(indexes_[k]->index.get());
            at.push_back(k);
        }
    }
    std::vector<std::vector<KeyFault>> faults;
    std::vector<Error> errors;
    TableRecordSource src(*this, true);
    compareIndexesWithRecords(sound, src, faults, errors);
    for (size_t i = 0; i < sound.size(); ++i)
        disagree[at[i]] = bool(errors[i]) || !faults[i].empty();
    unlockIndexes();
    return disagree;
}

bool Table::setOrder(int n, Error* err)
{
    if (n < 0 || n > int(indexes_.size()))
        return fail(err, ErrorCode::CorruptIndex, "Diese Indexreihenfolge gibt es nicht.");
    if (!writePending(err))
        return false;
    order_ = n;
    for (auto& s : indexes_)
        s->cursorValid = false;
    return true;
}

bool Table::setOrder(std::string_view tag, Error* err)
{
    const std::string t = upper(trim(tag));
    if (t.empty())
        return setOrder(0, err);
    for (size_t k = 0; k < indexes_.size(); ++k) {
        const Index& ix = *indexes_[k]->index;
        if (upper(ix.tagName()) == t ||
            upper(std::filesystem::path(ix.path()).stem().string()) == t)
            return setOrder(int(k + 1), err);
    }
    return fail(err, ErrorCode::CorruptIndex,
                "Die Indexreihenfolge " + std::string(tag) + " gibt es nicht.");
}

} // namespace xbase
