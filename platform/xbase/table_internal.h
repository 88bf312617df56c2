// Internal: what the parts of Table share (included by the table*.cpp files only).
//
// Table's members are defined in one file per concern: table.cpp (create, open, close and the
// process-wide switches), table_records.cpp (record i/o and the read-ahead window),
// table_fields.cpp (field values), table_append.cpp (append and its undo), table_locks.cpp
// (record and file locks), table_indexes.cpp (index upkeep and order), table_position.cpp
// (filter, locate, go, skip, seek) and table_whole.cpp (pack, zap, copy, sort, append from).
// This header holds the small helpers and record views more than one of them needs; every
// helper here is a pure function of its arguments, so no part keeps state behind another's back.
#pragma once

#include "platform/system/codepage.h"
#include "platform/xbase/bytes.h"
#include "platform/xbase/data_file.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/table.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xbase
{

// One change made to an attached index, kept so that it can be taken back.
struct Table::IndexChange {
    Index* index;
    std::string key;
    uint32_t recno;
    bool inserted; // false: removed
};

// An attached index file (or one tag of a compound file; its file's owner takes the locks).
struct Table::IndexSlot {
    std::unique_ptr<Index> index;
    bool cursorValid = false;
    // The record count and the file's change counter at which the index was last found to keep
    // up with the table (Table::keepsUp); the answer stands while both stay.
    bool keptUp = false;
    uint32_t keptUpCount = 0;
    uint32_t keptUpStamp = 0;
};

namespace table_internal
{

constexpr int kAppendLockWaitMs = 2000;

inline int indexLockWait()
{
    return updateLockWaitMs();
}
inline int appendLockWait()
{
    return std::min(indexLockWait(), kAppendLockWaitMs);
}

} // namespace table_internal

inline auto Table::indexLockGuard()
{
    return HeldLock([this, passing = std::uncaught_exceptions()] {
        if (std::uncaught_exceptions() > passing)
            abandonIndexWork();
    });
}

inline auto Table::heldRewriteLocks(std::vector<int>& fds)
{
    return HeldLock([&fds] { releaseRewriteLocks(fds); });
}

namespace table_internal
{

inline std::string busyText(const std::string& path)
{
    return "Die Tabelle " + path + " wird von einem anderen Programm benutzt.";
}

constexpr size_t kWindowSize = 256 * 1024;

using detail::preadAll;
using detail::pwriteAll;

inline std::string upper(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

inline std::string rtrim(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

inline std::string trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\0'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0'))
        --e;
    return std::string(s.substr(b, e - b));
}

// A refused value in double quotes, for the messages that name it.
inline std::string inQuotes(std::string_view s)
{
    std::string r;
    r.reserve(s.size() + 2);
    r += '"';
    r.append(s);
    r += '"';
    return r;
}

inline bool isMemoField(const FieldInfo& f)
{
    return f.type == 'M' || f.type == 'G' || f.type == 'P' || (f.type == 'B' && f.length == 10);
}

inline bool isNumericField(const FieldInfo& f)
{
    return f.type == 'N' || f.type == 'F' || f.type == 'I' || f.type == 'Y' ||
           (f.type == 'B' && f.length == 8);
}

inline int32_t rdLe32(const char* p)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return int32_t(v);
}

inline int64_t rdLe64(const char* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return int64_t(v);
}

inline void wrLe32(char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = char(v & 0xFF);
        v >>= 8;
    }
}

inline void wrLe64(char* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i) {
        p[i] = char(v & 0xFF);
        v >>= 8;
    }
}

// The memo block a record points to: 10 digits (blanks = none) or, in Visual FoxPro, a 4-byte
// number. False for anything else (a damaged pointer).
inline bool memoPointer(const char* p, int length, uint32_t& block)
{
    block = 0;
    if (length == 4) {
        block = uint32_t(rdLe32(p));
        return true;
    }
    uint64_t v = 0;
    bool digits = false;
    for (int i = 0; i < length; ++i) {
        const char c = p[i];
        if (c == ' ' || c == '\0') {
            if (digits && i + 1 < length && p[i + 1] != ' ' && p[i + 1] != '\0')
                return false; // blank between digits
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        digits = true;
        v = v * 10 + uint64_t(c - '0');
        if (v > 0xFFFFFFFFull)
            return false;
    }
    block = uint32_t(v);
    return true;
}

inline std::string today(int& y, int& m, int& d)
{
    const std::time_t now = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&now, &tmv);
    y = tmv.tm_year + 1900;
    m = tmv.tm_mon + 1;
    d = tmv.tm_mday;
    return {};
}

// A blank record of the table's layout: blanks, binary fields zero.
std::string blankRecord(const DbfHeader& h);

// Text forms of logical and numeric values, as putString and seek accept them.
inline bool parseLogical(std::string_view s, bool& out)
{
    std::string t = upper(trim(s));
    if (t.size() == 3 && t.front() == '.' && t.back() == '.')
        t = t.substr(1, 1);
    if (t == "T" || t == "Y" || t == "J" || t == "TRUE" || t == "1") {
        out = true;
        return true;
    }
    if (t == "F" || t == "N" || t == "FALSE" || t == "0" || t.empty()) {
        out = false;
        return true;
    }
    return false;
}

inline bool parseNumberText(std::string_view s, double& out)
{
    const std::string t = trim(s);
    if (t.empty()) {
        out = 0;
        return true;
    }
    std::string c = t;
    std::replace(c.begin(), c.end(), ',', '.');
    char* end = nullptr;
    out = std::strtod(c.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

} // namespace table_internal

// A record image seen as a RecordView (the original image of a changed record, or a record
// read for an index build). The image must outlive the view or be handed in anew with set().
class BufferView final : public RecordView
{
  public:
    BufferView(const Table& t, std::string_view rec, uint32_t recno)
        : t_(t), rec_(rec), recno_(recno)
    {
    }
    const std::vector<FieldInfo>& fieldInfos() const override { return t_.fields_; }
    Value value(int i) const override
    {
        noteRead(i);
        return t_.valueOf(rec_, i);
    }
    const char* fieldBytes(int i) const override
    {
        if (i < 0 || i >= int(t_.offsets_.size()) || rec_.size() < t_.hdr_.recordLength)
            return nullptr;
        noteRead(i);
        return rec_.data() + t_.offsets_[size_t(i)];
    }
    uint32_t recno() const override { return recno_; }
    bool deleted() const override { return !rec_.empty() && rec_[0] == '*'; }
    void set(std::string_view rec, uint32_t recno)
    {
        rec_ = rec;
        recno_ = recno;
    }
    // The bytes of the record that the fields read through this view cover: from the first of
    // them (-1 before any) to the end of the last.
    int readFrom() const { return readFrom_; }
    int readTo() const { return readTo_; }

  private:
    void noteRead(int i) const
    {
        if (i < 0 || i >= int(t_.offsets_.size()))
            return;
        const int from = t_.offsets_[size_t(i)];
        const int to = from + t_.fields_[size_t(i)].length;
        if (readFrom_ < 0 || from < readFrom_)
            readFrom_ = from;
        readTo_ = std::max(readTo_, to);
    }
    const Table& t_;
    std::string_view rec_;
    uint32_t recno_;
    mutable int readFrom_ = -1;
    mutable int readTo_ = 0;
};

// The table's records one by one, for an index build or a check; the first read failure is kept
// for failed() and the record reads as blanks. The records of a table opened exclusively are read
// through its memory mapping, so that only the bytes the key needs are fetched instead of every
// record being copied; otherwise, or when the mapping fails, records are read in chunks.
class TableRecordSource final : public RecordSource
{
  public:
    // `onePass`: every record is read, in order (an index build). Unless the table is mapped
    // whole already (a run that went over it before), such a pass reads the file in chunks:
    // the keys take a few bytes here and there of every record, and fetched through a fresh
    // mapping each of them waits for memory, while a chunk comes in one stream and its keys are
    // then read from the processor's cache (five index builds over 2.5 KB records took about a
    // third longer through the mapping).
    explicit TableRecordSource(Table& t, bool onePass = false)
        : t_(t), view_(t, {}, 0), map_(mapping(t, onePass))
    {
    }
    TableRecordSource(const TableRecordSource&) = delete;
    TableRecordSource& operator=(const TableRecordSource&) = delete;

    uint32_t recordCount() const override { return t_.count_; }
    const RecordView& at(uint32_t recno) override
    {
        const uint32_t rl = t_.hdr_.recordLength;
        if (recno >= 1 && recno <= t_.count_) {
            if (const char* rec = failAt("record.read") ? nullptr : record(recno)) {
                // The keys read the same fields of every record: those of a record some steps
                // ahead are fetched meanwhile, every cache line they cover.
                if (map_ && view_.readFrom() >= 0 && recno + kAhead <= t_.count_) {
                    const char* ahead = rec + uint64_t(kAhead) * rl;
                    for (int at = view_.readFrom(); at < view_.readTo(); at += 64)
                        __builtin_prefetch(ahead + at);
                    __builtin_prefetch(ahead + view_.readTo() - 1);
                }
                view_.set(std::string_view(rec, rl), recno);
                return view_;
            }
            if (!error_)
                error_.set(ErrorCode::ReadFailed, "Lesefehler in der Tabelle " + t_.path_ + ".");
            buf_.assign(rl, ' ');
        } else if (!t_.readRecord(recno, buf_, error_ ? nullptr : &error_)) {
            buf_.assign(rl, ' ');
        }
        view_.set(buf_, recno);
        return view_;
    }
    bool failed(Error& err) const override
    {
        if (!error_)
            return false;
        err = error_;
        return true;
    }

  private:
    // The records' mapping the source reads, or nullptr for reading chunks; either way the
    // records of a batch still waiting reach the file first (a failure there is reported by
    // the next unlock).
    static const char* mapping(Table& t, bool onePass)
    {
        const uint64_t end = t.hdr_.headerLength + uint64_t(t.count_) * t.hdr_.recordLength;
        if (!onePass || t.mapPopulated_ >= end)
            return t.recordMap();
        if (Error e; !t.writeBacklog(e))
            t.backlogFault_ = e;
        return nullptr;
    }

    // The bytes of record `recno` (1..count): from the mapping, else from a chunk of records
    // read at once, as a scan of the file reads them (a shared table is read without a lock
    // either way); nullptr when the read fails.
    const char* record(uint32_t recno)
    {
        const uint32_t rl = t_.hdr_.recordLength;
        if (map_)
            return map_ + t_.hdr_.headerLength + uint64_t(recno - 1) * rl;
        if (recno < chunkFirst_ || recno >= chunkFirst_ + chunkCount_) {
            chunkCount_ = std::min<uint32_t>(
                std::max<uint32_t>(uint32_t(table_internal::kWindowSize / rl), 1),
                t_.count_ - recno + 1);
            chunk_.resize(size_t(chunkCount_) * rl);
            chunkFirst_ = recno;
            if (!detail::preadAll(t_.fd_, chunk_.data(), chunk_.size(),
                                  off_t(t_.hdr_.headerLength + uint64_t(recno - 1) * rl))) {
                chunkCount_ = 0;
                return nullptr;
            }
        }
        return chunk_.data() + size_t(recno - chunkFirst_) * rl;
    }

    static constexpr uint32_t kAhead = 12;
    Table& t_;
    std::string buf_;
    std::string chunk_;
    uint32_t chunkFirst_ = 0, chunkCount_ = 0;
    BufferView view_;
    Error error_;
    const char* const map_;
};

} // namespace xbase
