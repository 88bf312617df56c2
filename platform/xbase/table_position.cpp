// Table: filter, locate and moving through the table: go, skip, top, bottom, seek (see table.h).
//
// Movement follows the controlling order and skips what the filter and the "hide deleted" switch
// hide. The pending change of the record is written before the table moves. Past the last
// visible record eof() is true and the buffer is blank; before the first, bof() is true.
#include "platform/xbase/table_internal.h"

namespace xbase
{

using namespace table_internal;

bool Table::setFilter(std::string_view expression, Error& err)
{
    if (trim(expression).empty()) {
        filter_.reset();
        return true;
    }
    auto e = Expression::compile(expression, fields_, cp_, err);
    if (!e)
        return false;
    if (e->resultType() != Type::Logical)
        return fail(&err, ErrorCode::TypeMismatch,
                    "Die Filterbedingung ergibt keinen logischen Wert.");
    filter_ = std::move(e);
    return true;
}

bool Table::locate(std::string_view condition, Error& err)
{
    found_ = false;
    auto e = Expression::compile(condition, fields_, cp_, err);
    if (!e)
        return false;
    if (e->resultType() != Type::Logical)
        return fail(&err, ErrorCode::TypeMismatch,
                    "Die Suchbedingung ergibt keinen logischen Wert.");
    locate_ = std::move(e);
    if (!goTop(&err))
        return false;
    while (!eof_ && !locate_->isTrue(*this))
        if (!skip(1, &err))
            return false;
    found_ = !eof_;
    return found_;
}

bool Table::continueLocate(Error& err)
{
    found_ = false;
    if (!locate_)
        return fail(&err, ErrorCode::Syntax, "Es wurde noch nicht gesucht.");
    do {
        if (!skip(1, &err))
            return false;
    } while (!eof_ && !locate_->isTrue(*this));
    found_ = !eof_;
    return found_;
}

bool Table::visible()
{
    if (hideDeleted_ && !rec_.empty() && rec_[0] == '*')
        return false;
    return !filter_ || filter_->isTrue(*this);
}

namespace
{

// Whether an index entry agrees with the record it points to: the record belongs in the order
// (FOR condition) and its key is the entry's key. An expression that cannot be evaluated is not
// held against the index.
bool entryAgrees(const Index& ix, const RecordView& rec, const std::string& entryKey)
{
    Error e;
    const bool belongs = ix.accepts(rec, &e);
    const std::string key = ix.keyOf(rec, &e);
    return e || (belongs && key == entryKey);
}

// The record of the entry after (dir > 0) or before (dir < 0) the entry (key, recno), whether
// that entry is still in the index or not (another workstation changed the record meanwhile, or
// the record is not in this order). Equal keys stand in record-number order, so the place
// is found by the key and then by the record number; a walk that goes on from here never comes
// back to an entry it has passed.
uint32_t neighbourOf(Index& ix, const std::string& key, uint32_t recno, int dir, Error& e)
{
    // The place of the pair (key, recno) in the order of keys and record numbers.
    const auto findPlace = [&] {
        ix.seek(key, true, e);
        while (!e && !ix.eof() && ix.currentKey() == key && ix.current() < recno)
            ix.next(e);
    };
    findPlace();
    if (e)
        return 0;
    bool onEntry = !ix.eof() && ix.currentKey() == key && ix.current() == recno;
    // Equal keys out of record order (a file written elsewhere): the entry is looked for among
    // all of them, so that the walk goes on from its own place and never comes back to it.
    if (!onEntry && !ix.eof() && ix.currentKey() == key) {
        onEntry = ix.seekExact(key, recno, e);
        if (!onEntry && !e)
            findPlace();
        if (e)
            return 0;
    }
    if (dir > 0)
        return onEntry ? ix.next(e) : ix.current();
    return ix.eof() ? ix.last(e) : ix.prev(e);
}

} // namespace

// Moves from index record `r` in direction `dir` to the first visible record. An entry whose key
// disagrees with its record is damage: the walk stops at the end with ErrorCode::CorruptIndex.
bool Table::positionFromIndex(uint32_t r, int dir, Error* err)
{
    IndexSlot& s = *indexes_[size_t(order_ - 1)];
    Index& ix = *s.index;
    Error e;
    while (r != 0) {
        if (r > count_)
            refreshCount();
        if (r <= count_) {
            if (!load(r, err))
                return false;
            const std::string key = ix.currentKey();
            if (!entryAgrees(ix, *this, key)) {
                s.cursorValid = false;
                loadEof();
                return fail(err, ErrorCode::CorruptIndex,
                            "Die Indexdatei " + ix.path() + " passt nicht zur Tabelle (Satz " +
                                std::to_string(r) + ").");
            }
            if (visible()) {
                s.cursorValid = true;
                bof_ = false;
                return true;
            }
        }
        r = dir > 0 ? ix.next(e) : ix.prev(e);
        if (e) {
            if (err)
                *err = e;
            loadEof();
            return false;
        }
    }
    s.cursorValid = false;
    return false;
}

bool Table::goTop(Error* err)
{
    return goEnd(1, err);
}

bool Table::goBottom(Error* err)
{
    return goEnd(-1, err);
}

// First (dir > 0) or last (dir < 0) visible record, in index order when an order is set.
bool Table::goEnd(int dir, Error* err)
{
    const auto indexLocks = indexLockGuard();
    Error e;
    if (fd_ < 0)
        return fail(err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!flushRecord(e)) {
        if (err)
            *err = e;
        return false;
    }
    refreshCount();
    bof_ = false;
    if (order_ > 0) {
        if (!lockIndexes(false, e)) {
            if (err)
                *err = e;
            return false;
        }
        if (!indexesKeepUp(&e)) {
            unlockIndexes();
            if (err)
                *err = e;
            loadEof();
            bof_ = true;
            return false;
        }
        Index& ix = *indexes_[size_t(order_ - 1)]->index;
        const uint32_t r = dir > 0 ? ix.first(e) : ix.last(e);
        const bool ok = !e && positionFromIndex(r, dir, &e);
        unlockIndexes();
        if (e && err)
            *err = e;
        if (!ok) {
            loadEof();
            bof_ = true;
        }
        return !e;
    }
    for (uint32_t i = 0; i < count_; ++i) {
        const uint32_t r = dir > 0 ? i + 1 : count_ - i;
        if (!load(r, err))
            return false;
        if (visible())
            return true;
    }
    loadEof();
    bof_ = true;
    return true;
}

// The pending change of the record goes to the file before the table moves; a failure is
// reported in `err` (when given) and the table stays where it is.
bool Table::writePending(Error* err)
{
    Error e;
    if (flushRecord(e))
        return true;
    if (err)
        *err = e;
    return false;
}

bool Table::go(uint32_t recno, Error* err)
{
    if (fd_ < 0)
        return fail(err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!writePending(err))
        return false;
    for (auto& s : indexes_)
        s->cursorValid = false;
    bof_ = false;
    if (recno > count_)
        refreshCount();
    if (recno < 1 || recno > count_) {
        loadEof();
        return recno == count_ + 1;
    }
    return load(recno, err);
}

bool Table::skipVisible(int dir, Error* err)
{
    const auto indexLocks = indexLockGuard();
    if (order_ == 0) {
        if (eof_ && dir < 0)
            return goBottom(err);
        if (eof_)
            return true;
        uint32_t r = recno_;
        for (;;) {
            if (dir > 0) {
                if (r >= count_)
                    refreshCount();
                if (r >= count_) {
                    loadEof();
                    return true;
                }
                ++r;
            } else {
                if (r <= 1) {
                    // Before the first record: stay on the first visible one.
                    const bool ok = goTop(err);
                    bof_ = true;
                    return ok;
                }
                --r;
            }
            if (!load(r, err))
                return false;
            if (visible())
                return true;
        }
    }
    if (eof_ && dir < 0)
        return goBottom(err);
    if (eof_)
        return true;
    IndexSlot& s = *indexes_[size_t(order_ - 1)];
    Index& ix = *s.index;
    Error e;
    const bool shared = mode_ == ShareMode::Shared;
    if (shared && !lockIndexes(false, e)) {
        if (err)
            *err = e;
        return false;
    }
    uint32_t r = 0;
    if (s.cursorValid && ix.current() == recno_) {
        r = dir > 0 ? ix.next(e) : ix.prev(e);
    } else {
        // The cursor was dropped (a shared table gives up its index locks between moves) or
        // the table came here otherwise (go, another order): find the entry again. A record
        // reached through the index carries its entry's key (positionFromIndex checks it), so
        // the record's key and number name that entry; a change this table wrote moved the
        // entry with it.
        r = neighbourOf(ix, ix.keyOf(*this), recno_, dir, e);
    }
    const bool moved = !e && positionFromIndex(r, dir, &e);
    if (shared)
        unlockIndexes();
    if (e) {
        if (err)
            *err = e;
        return false;
    }
    if (!moved) {
        if (dir > 0) {
            loadEof();
        } else {
            const bool ok = goTop(err);
            bof_ = true;
            return ok;
        }
    }
    return true;
}

bool Table::skip(long n, Error* err)
{
    if (fd_ < 0)
        return fail(err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!writePending(err))
        return false;
    if (n == 0) {
        if (!eof_)
            return load(recno_, err);
        return true;
    }
    bof_ = false;
    const int dir = n > 0 ? 1 : -1;
    for (long k = 0; k < (n > 0 ? n : -n); ++k) {
        if (!skipVisible(dir, err))
            return false;
        if ((dir > 0 && eof_) || (dir < 0 && bof_))
            break;
    }
    return true;
}

bool Table::seekEncoded(const std::string& key, bool prefix, bool soft, Error* err)
{
    const auto indexLocks = indexLockGuard();
    IndexSlot& s = *indexes_[size_t(order_ - 1)];
    Index& ix = *s.index;
    Error e;
    if (!lockIndexes(false, e)) {
        if (err)
            *err = e;
        return false;
    }
    if (!indexesKeepUp(&e)) {
        unlockIndexes();
        if (err)
            *err = e;
        loadEof();
        return false;
    }
    ix.seek(key, true, e);
    bool positioned = false;
    if (!e) {
        const uint32_t r = ix.current();
        positioned = positionFromIndex(r, 1, &e);
    }
    found_ = false;
    if (positioned) {
        const std::string ck = ix.currentKey();
        found_ = prefix ? ck.compare(0, key.size(), key) == 0 : ck == key;
    }
    unlockIndexes();
    if (e) {
        if (err)
            *err = e;
        loadEof();
        return false;
    }
    if (!positioned || (!found_ && !soft))
        loadEof();
    return found_;
}

// The controlling index for a seek, once the pending change is written; nullptr (and `err`) when
// the table is closed, has no order or the change cannot be written.
Index* Table::seekOrder(Error* err)
{
    found_ = false;
    if (fd_ < 0) {
        fail(err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
        return nullptr;
    }
    if (order_ == 0) {
        fail(err, ErrorCode::CorruptIndex, "Suchen braucht eine Indexreihenfolge.");
        return nullptr;
    }
    if (!writePending(err))
        return nullptr;
    refreshCount();
    return indexes_[size_t(order_ - 1)]->index.get();
}

bool Table::seek(std::string_view utf8Key, bool soft, Error* err)
{
    Index* const order = seekOrder(err);
    if (!order)
        return false;
    Index& ix = *order;
    switch (ix.keyType()) {
    case Type::Character: {
        std::string raw = sys::fromUtf8(utf8Key, cp_);
        if (int(raw.size()) > ix.keyLength())
            raw.resize(size_t(ix.keyLength()));
        return seekEncoded(raw, true, soft, err);
    }
    case Type::Numeric: {
        double v = 0;
        parseNumberText(utf8Key, v);
        return seekEncoded(ix.encode(Value::numeric(v)), false, soft, err);
    }
    case Type::Date:
        return seekEncoded(ix.encode(Value::dateValue(julianFromDbfDate(trim(utf8Key)))), false,
                           soft, err);
    case Type::Logical: {
        bool b = false;
        parseLogical(utf8Key, b);
        return seekEncoded(ix.encode(Value::logical(b)), false, soft, err);
    }
    }
    return false;
}

bool Table::seekValue(const Value& key, bool soft, Error* err)
{
    Index* const order = seekOrder(err);
    if (!order)
        return false;
    Index& ix = *order;
    if (key.type == Type::Character && ix.keyType() == Type::Character) {
        std::string raw = key.str;
        if (int(raw.size()) > ix.keyLength())
            raw.resize(size_t(ix.keyLength()));
        return seekEncoded(raw, true, soft, err);
    }
    if (key.type != ix.keyType())
        return fail(err, ErrorCode::TypeMismatch, "Der Suchbegriff passt nicht zum Typ des Index.");
    return seekEncoded(ix.encode(key), false, soft, err);
}

} // namespace xbase
