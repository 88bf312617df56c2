#include "table.h"

#include "platform/system/codepage.h"
#include "platform/xbase/bytes.h"
#include "platform/xbase/fault.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace xbase {

namespace {

std::atomic<bool> g_hideDeleted{false};
std::atomic<LockScheme> g_scheme{LockScheme::FoxPro};
std::atomic<CodePage> g_codePage{CodePage::Ansi1252};
constexpr int kAppendLockWaitMs = 2000;

int indexLockWait() { return updateLockWaitMs(); }
int appendLockWait() { return std::min(indexLockWait(), kAppendLockWaitMs); }

// Gives up a byte-range lock when the scope ends (when `active`).
struct ScopedUnlock {
    int fd;
    LockRange range;
    bool active;
    ~ScopedUnlock() {
        if (active)
            ofdUnlock(fd, range);
    }
};

std::string busyText(const std::string& path) {
    return "Die Tabelle " + path + " wird von einem anderen Programm benutzt.";
}

constexpr size_t kWindowSize = 256 * 1024;

using detail::preadAll;
using detail::pwriteAll;

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\0'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0'))
        --e;
    return std::string(s.substr(b, e - b));
}

bool isMemoField(const FieldInfo& f) {
    return f.type == 'M' || f.type == 'G' || f.type == 'P' || (f.type == 'B' && f.length == 10);
}

bool isNumericField(const FieldInfo& f) {
    return f.type == 'N' || f.type == 'F' || f.type == 'I' || f.type == 'Y' || (f.type == 'B' && f.length == 8);
}

int32_t rdLe32(const char* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return int32_t(v);
}

int64_t rdLe64(const char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return int64_t(v);
}

void wrLe32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) { p[i] = char(v & 0xFF); v >>= 8; }
}

void wrLe64(char* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) { p[i] = char(v & 0xFF); v >>= 8; }
}

// The memo block a record points to: 10 digits (blanks = none) or, in Visual FoxPro, a 4-byte
// number. False for anything else (a damaged pointer).
bool memoPointer(const char* p, int length, uint32_t& block) {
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

// Finds `base` + one of the extensions, trying the letter case of the table's own extension first.
std::string findCompanion(const std::string& dbfPath, const char* ext) {
    const std::filesystem::path p(dbfPath);
    const std::string stem = (p.parent_path() / p.stem()).string();
    const std::string dbfExt = p.extension().string();
    const bool lowerFirst = !dbfExt.empty() && std::islower(static_cast<unsigned char>(dbfExt.back()));
    std::string lo = ext, up = upper(ext);
    for (char& c : lo)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string first = stem + (lowerFirst ? lo : up), second = stem + (lowerFirst ? up : lo);
    std::error_code ec;
    if (std::filesystem::exists(first, ec))
        return first;
    if (std::filesystem::exists(second, ec))
        return second;
    return first;
}

std::string today(int& y, int& m, int& d) {
    const std::time_t now = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&now, &tmv);
    y = tmv.tm_year + 1900;
    m = tmv.tm_mon + 1;
    d = tmv.tm_mday;
    return {};
}

} // namespace

// A record image seen as a RecordView (the original image of a changed record, or a record
// read for an index build).
class BufferView final : public RecordView {
public:
    BufferView(const Table& t, const std::string& rec, uint32_t recno) : t_(t), rec_(rec), recno_(recno) {}
    const std::vector<FieldInfo>& fieldInfos() const override { return t_.fields_; }
    Value value(int i) const override { return t_.valueOf(rec_, i); }
    uint32_t recno() const override { return recno_; }
    bool deleted() const override { return !rec_.empty() && rec_[0] == '*'; }
    void setRecno(uint32_t r) { recno_ = r; }

private:
    const Table& t_;
    const std::string& rec_;
    uint32_t recno_;
};

class TableRecordSource final : public RecordSource {
public:
    explicit TableRecordSource(Table& t) : t_(t), view_(t, buf_, 0) {}
    uint32_t recordCount() const override { return t_.count_; }
    const RecordView& at(uint32_t recno) override {
        if (!t_.readRecord(recno, buf_, error_ ? nullptr : &error_))
            buf_.assign(t_.hdr_.recordLength, ' ');
        view_.setRecno(recno);
        return view_;
    }
    bool failed(Error& err) const override {
        if (!error_)
            return false;
        err = error_;
        return true;
    }

private:
    Table& t_;
    std::string buf_;
    BufferView view_;
    Error error_;
};

struct Table::IndexSlot {
    std::unique_ptr<Index> index;
    int lockFd = -1;         // shared by the tags of one file (the first slot owns it)
    bool ownsFd = false;
    bool cursorValid = false;
};

Table::Table() : hideDeleted_(g_hideDeleted.load()) {}

Table::~Table() { close(nullptr); }

void Table::setHideDeletedDefault(bool hide) { g_hideDeleted = hide; }
bool Table::hideDeletedDefault() { return g_hideDeleted; }
void Table::setDefaultLockScheme(LockScheme s) { g_scheme = s; }
LockScheme Table::defaultLockScheme() { return g_scheme; }
void Table::setDefaultCodePage(CodePage cp) { g_codePage = cp; }
CodePage Table::defaultCodePage() { return g_codePage; }
void Table::setLockTimeout(int ms) { setUpdateLockWaitMs(ms); }
int Table::lockTimeout() { return indexLockWait(); }

bool Table::fail(Error* err, ErrorCode code, const std::string& why) const {
    if (err)
        err->set(code, why);
    return false;
}

TableFormat Table::format() const {
    switch (hdr_.version) {
    case 0x83: case 0x8B: case 0x8E: return TableFormat::DBase3Memo;
    case 0xF5: case 0xFB: return TableFormat::FoxPro2;
    case 0x30: case 0x31: case 0x32: return TableFormat::VisualFoxPro;
    default: return TableFormat::DBase3;
    }
}

std::string Table::lastUpdate() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", hdr_.year, hdr_.month, hdr_.day);
    return buf;
}

// ---------------------------------------------------------------------------------------------
// create / open / close

bool Table::create(const std::string& path, const std::vector<FieldInfo>& fields, TableFormat format, CodePage cp,
                   Error& err) {
    DbfHeader h;
    if (!makeDbfHeader(fields, format, cp, h, err))
        return false;
    std::string bytes = buildDbfHeader(h);
    bytes += '\x1A';
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        err.set(errno == EACCES ? ErrorCode::AccessDenied : ErrorCode::OpenFailed,
                "Die Tabelle " + path + " kann nicht angelegt werden: " + std::strerror(errno));
        return false;
    }
    // A table that another program holds open is not replaced under it.
    if (ofdLockedByOther(fd, {kOpenMarkOffset, 1}, LockKind::Write)) {
        ::close(fd);
        err.set(ErrorCode::AccessDenied, "Die Tabelle " + path + " wird von einem anderen Programm benutzt.");
        return false;
    }
    const bool ok = ::ftruncate(fd, 0) == 0 && pwriteAll(fd, bytes.data(), bytes.size(), 0);
    ::close(fd);
    if (!ok) {
        err.set(ErrorCode::WriteFailed, "Die Tabelle " + path + " kann nicht geschrieben werden.");
        return false;
    }
    const MemoKind mk = h.memoKind();
    if (mk != MemoKind::None) {
        const std::filesystem::path p(path);
        const std::string ext = p.extension().string();
        const bool lower = !ext.empty() && std::islower(static_cast<unsigned char>(ext.back()));
        std::string memoExt = mk == MemoKind::Fpt ? ".FPT" : ".DBT";
        if (lower)
            for (char& c : memoExt)
                c = char(std::tolower(static_cast<unsigned char>(c)));
        if (!MemoFile::create((p.parent_path() / p.stem()).string() + memoExt, mk, err))
            return false;
    }
    return true;
}

bool Table::open(const std::string& path, ShareMode mode, bool readOnly, Error& err) {
    close(nullptr);
    path_ = path;
    mode_ = mode;
    readOnly_ = readOnly;
    // An exclusive open holds the write lock on the open mark, read-only or not, so that no
    // shared open can start while it counts, copies or swaps. A write lock needs a descriptor
    // opened for writing; the table's own read-only flag still keeps every write out.
    const bool exclusive = mode == ShareMode::Exclusive;
    fd_ = ::open(path.c_str(), (readOnly && !exclusive ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    bool writeMark = exclusive;
    if (fd_ < 0 && exclusive && readOnly && (errno == EACCES || errno == EROFS)) {
        // A file that nobody may write here: a read lock and a look for other opens is all
        // that can be had.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        writeMark = false;
    }
    if (fd_ < 0) {
        const int e = errno;
        if (e == ENOENT)
            return fail(&err, ErrorCode::FileNotFound, "Die Tabelle " + path + " ist nicht vorhanden.");
        return fail(&err, e == EACCES || e == EROFS ? ErrorCode::AccessDenied : ErrorCode::OpenFailed,
                    "Die Tabelle " + path + " kann nicht geöffnet werden: " + std::strerror(e));
    }
    if (!ofdLock(fd_, {kOpenMarkOffset, 1}, writeMark ? LockKind::Write : LockKind::Read, false) ||
        (exclusive && !writeMark && ofdLockedByOther(fd_, {kOpenMarkOffset, 1}, LockKind::Write))) {
        ::close(fd_);
        fd_ = -1;
        return fail(&err, ErrorCode::AccessDenied, busyText(path));
    }
    return loadStructure(err);
}

// Reads header, record count, fields and memo file of the open descriptor fd_; closes it on
// failure.
bool Table::loadStructure(Error& err) {
    const std::string& path = path_;
    const bool readOnly = readOnly_;
    const ShareMode mode = mode_;
    auto bail = [&](ErrorCode code, const std::string& why) {
        err.set(code, why);
        ::close(fd_);
        fd_ = -1;
        return false;
    };
    struct stat st {};
    if (fstat(fd_, &st) != 0)
        return bail(ErrorCode::ReadFailed, "Die Tabelle " + path + " kann nicht gelesen werden.");
    const uint64_t size = uint64_t(st.st_size);
    unsigned char fixed[kDbfFixedHeader] = {};
    const size_t fixedLen = size_t(std::min<uint64_t>(size, kDbfFixedHeader));
    if (fixedLen > 0 && !preadAll(fd_, fixed, fixedLen, 0))
        return bail(ErrorCode::ReadFailed, "Die Tabelle " + path + " kann nicht gelesen werden.");
    const uint32_t hl = fixedLen >= 10 ? (uint32_t(fixed[8]) | (uint32_t(fixed[9]) << 8)) : 0;
    std::string head(size_t(std::min<uint64_t>(size, std::max<uint32_t>(hl, kDbfFixedHeader))), '\0');
    if (!head.empty() && !preadAll(fd_, head.data(), head.size(), 0))
        return bail(ErrorCode::ReadFailed, "Die Tabelle " + path + " kann nicht gelesen werden.");
    if (!parseDbfHeader(reinterpret_cast<const unsigned char*>(head.data()), head.size(), hdr_, path, err)) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    // The size is taken again after the header was read: another workstation may have appended
    // meanwhile (record first, then the header's count), and the count must not outrun the size.
    if (fstat(fd_, &st) != 0)
        return bail(ErrorCode::ReadFailed, "Die Tabelle " + path + " kann nicht gelesen werden.");
    const uint64_t sizeNow = uint64_t(st.st_size);
    if (hdr_.headerLength > sizeNow)
        return bail(ErrorCode::CorruptHeader, "Der Kopf der Tabelle " + path + " ist beschädigt (Datei zu kurz).");
    const uint64_t present = (sizeNow - hdr_.headerLength) / hdr_.recordLength;
    count_ = hdr_.recordCount;
    if (count_ > present) {
        // A crash or a broken copy: the header counts records that are not there. Readers and
        // the exclusive owner see the records that exist; a shared writer must not go on.
        if (!readOnly && mode == ShareMode::Shared)
            return bail(ErrorCode::CorruptHeader,
                        "Die Tabelle " + path + " ist beschädigt: der Kopf nennt " + std::to_string(count_) +
                            " Sätze, die Datei enthält nur " + std::to_string(present) + ".");
        count_ = uint32_t(present);
        hdr_.recordCount = count_;
    }
    if (!readOnly && (hdr_.version == 0x8B || hdr_.version == 0x8E || hdr_.version == 0xCB || hdr_.version == 0x43 ||
                      hdr_.version == 0x63 || hdr_.version == 0xFB))
        return bail(ErrorCode::Unsupported,
                    "Die Tabelle " + path + " hat ein Format, das nur gelesen werden kann.");

    cp_ = codePageFromMark(hdr_.codePageMark, g_codePage.load());
    switch (hdr_.version) {
    case 0x83: scheme_ = LockScheme::Clipper; break;
    case 0xF5: case 0x30: case 0x31: case 0x32: scheme_ = LockScheme::FoxPro; break;
    default: scheme_ = g_scheme.load(); break;
    }
    fields_.clear();
    offsets_.clear();
    for (const auto& f : hdr_.fields) {
        if ((f.flags & 0x01) && f.info.type == '0')
            continue; // Visual FoxPro's hidden null-flags field
        // Names cross the table's edge as UTF-8, like its text: "MÜNDL_J_N" is 0xDC in CP1252.
        FieldInfo info = f.info;
        info.name = sys::toUtf8(sys::upperCp(info.name, cp_), cp_);
        fields_.push_back(std::move(info));
        offsets_.push_back(f.offset);
    }
    const MemoKind mk = hdr_.memoKind();
    if (mk != MemoKind::None && hdr_.hasMemoFields()) {
        const std::string mp = findCompanion(path, mk == MemoKind::Fpt ? ".fpt" : ".dbt");
        if (!memo_.open(mp, mk, readOnly, mode == ShareMode::Shared, err)) {
            if (err.code == ErrorCode::FileNotFound)
                err.message = "Die Memodatei " + mp + " zur Tabelle " + path + " fehlt.";
            ::close(fd_);
            fd_ = -1;
            return false;
        }
    }
    hideDeleted_ = g_hideDeleted.load();
    window_.clear();
    Error e;
    goTop(&e);
    return true;
}

bool Table::close(Error* err) {
    if (fd_ < 0)
        return true;
    Error e;
    bool ok = flush(e);
    (void)unlockAll(nullptr); // everything was flushed just above and its result is in `ok`
    for (auto& s : indexes_) {
        Error ie;
        if (s->index && !s->index->flush(ie) && ok) {
            ok = false;
            e = ie;
        }
        if (s->ownsFd && s->lockFd >= 0)
            ::close(s->lockFd);
    }
    indexes_.clear();
    order_ = 0;
    memo_.close();
    ::close(fd_);
    fd_ = -1;
    filter_.reset();
    locate_.reset();
    recordLocks_.clear();
    fileLocked_ = false;
    window_.clear();
    dirty_ = pendingInsert_ = headerDirty_ = false;
    if (!ok && err)
        *err = e;
    return ok;
}

bool Table::readHeader(const std::string& path, DbfHeader& out, Error& err) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        err.set(e == ENOENT ? ErrorCode::FileNotFound : ErrorCode::OpenFailed,
                "Die Tabelle " + path + " kann nicht geöffnet werden: " + std::strerror(e));
        return false;
    }
    std::string head(65536 + kDbfFixedHeader, '\0');
    ssize_t got = 0;
    for (;;) {
        const ssize_t r = ::pread(fd, head.data() + got, head.size() - size_t(got), got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += r;
    }
    ::close(fd);
    head.resize(size_t(std::max<ssize_t>(got, 0)));
    return parseDbfHeader(reinterpret_cast<const unsigned char*>(head.data()), head.size(), out, path, err);
}

bool Table::copyStructure(const std::string& path, Error& err) const {
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    return create(path, fields_, format(), cp_, err);
}

int Table::fieldIndex(std::string_view name) const {
    std::string n = trim(name);
    if (std::any_of(n.begin(), n.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        n = sys::toUtf8(sys::upperCp(sys::fromUtf8(n, cp_), cp_), cp_);
    else
        n = upper(n);
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name == n)
            return int(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// record i/o

bool Table::readRecord(uint32_t recno, std::string& out, Error* err) {
    const uint32_t rl = hdr_.recordLength;
    if (recno < 1 || recno > count_)
        return fail(err, ErrorCode::ReadFailed, "Satz " + std::to_string(recno) + " gibt es nicht.");
    const uint64_t pos = hdr_.headerLength + uint64_t(recno - 1) * rl;
    out.resize(rl);
    if (failAt("record.read"))
        return fail(err, ErrorCode::ReadFailed, "Lesefehler in der Tabelle " + path_ + ".");
    // The read-ahead window serves runs of neighbouring records (scans); a jump (seek, go) reads
    // the one record only.
    const bool sequential = recno == lastRead_ + 1 || (recno + 1 == lastRead_);
    lastRead_ = recno;
    const bool inWindow = !window_.empty() && pos >= windowStart_ && pos + rl <= windowStart_ + window_.size();
    if (mode_ == ShareMode::Exclusive && (sequential || inWindow)) {
        if (!inWindow || pos < windowStart_ || pos + rl > windowStart_ + window_.size()) {
            const uint64_t end = hdr_.headerLength + uint64_t(count_) * rl;
            const uint64_t want = std::min<uint64_t>(std::max<uint64_t>(kWindowSize / rl, 1) * rl, end - pos);
            window_.resize(size_t(want));
            if (!preadAll(fd_, window_.data(), window_.size(), off_t(pos))) {
                window_.clear();
                return fail(err, ErrorCode::ReadFailed, "Lesefehler in der Tabelle " + path_ + ".");
            }
            windowStart_ = pos;
        }
        std::memcpy(out.data(), window_.data() + (pos - windowStart_), rl);
        return true;
    }
    if (!preadAll(fd_, out.data(), rl, off_t(pos)))
        return fail(err, ErrorCode::ReadFailed, "Lesefehler in der Tabelle " + path_ + ".");
    return true;
}

bool Table::writeRecord(uint32_t recno, const std::string& rec, Error& err) {
    const uint32_t rl = hdr_.recordLength;
    if (recno < 1 || recno > count_ || rec.size() != rl)
        return fail(&err, ErrorCode::WriteFailed, "Satz " + std::to_string(recno) + " gibt es nicht.");
    const uint64_t pos = hdr_.headerLength + uint64_t(recno - 1) * rl;
    if (!pwriteAll(fd_, rec.data(), rl, off_t(pos)))
        return fail(&err, ErrorCode::WriteFailed, "Schreibfehler in der Tabelle " + path_ + ": " + std::strerror(errno));
    if (!window_.empty() && pos >= windowStart_ && pos + rl <= windowStart_ + window_.size())
        std::memcpy(window_.data() + (pos - windowStart_), rec.data(), rl);
    else if (!window_.empty() && pos < windowStart_ + window_.size() && pos + rl > windowStart_)
        window_.clear();
    return true;
}

std::string blankRecord(const DbfHeader& h) {
    std::string r(h.recordLength, ' ');
    for (const auto& f : h.fields) {
        const char t = f.info.type;
        const bool binary = t == 'I' || t == 'Y' || t == 'T' || t == '0' || (t == 'B' && f.info.length == 8) ||
                            ((t == 'M' || t == 'G' || t == 'P') && f.info.length == 4);
        if (binary)
            std::fill(r.begin() + f.offset, r.begin() + f.offset + f.info.length, '\0');
    }
    return r;
}

bool Table::load(uint32_t recno, Error* err) {
    if (!readRecord(recno, rec_, err)) {
        loadEof();
        return false;
    }
    orig_ = rec_;
    recno_ = recno;
    eof_ = false;
    return true;
}

void Table::loadEof() {
    rec_ = blankRecord(hdr_);
    orig_ = rec_;
    recno_ = count_ + 1;
    eof_ = true;
}

bool Table::refreshCount() {
    if (mode_ == ShareMode::Exclusive || fd_ < 0)
        return true;
    unsigned char b[4];
    if (!preadAll(fd_, b, 4, 4))
        return false;
    const uint32_t c = detail::get32(b);
    struct stat st {};
    if (fstat(fd_, &st) != 0)
        return false;
    const uint64_t present = (uint64_t(st.st_size) - hdr_.headerLength) / hdr_.recordLength;
    count_ = uint32_t(std::min<uint64_t>(c, present));
    hdr_.recordCount = count_;
    return true;
}

uint32_t Table::recordCount() {
    refreshCount();
    return count_;
}

bool Table::writeHeaderCounters(Error& err) {
    int y, m, d;
    today(y, m, d);
    hdr_.year = y;
    hdr_.month = m;
    hdr_.day = d;
    hdr_.recordCount = count_;
    unsigned char b[12];
    encodeHeaderCounters(hdr_, b);
    if (!pwriteAll(fd_, b + 1, 7, 1))
        return fail(&err, ErrorCode::WriteFailed, "Schreibfehler im Kopf der Tabelle " + path_ + ".");
    headerDirty_ = false;
    return true;
}

bool Table::writeEndMark(Error& err) {
    const char eofMark = 0x1A;
    const uint64_t end = hdr_.headerLength + uint64_t(count_) * hdr_.recordLength;
    if (!pwriteAll(fd_, &eofMark, 1, off_t(end)))
        return fail(&err, ErrorCode::WriteFailed, "Schreibfehler in der Tabelle " + path_ + ".");
    return true;
}

bool Table::writable(Error& err, bool needLock) const {
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (readOnly_)
        return fail(&err, ErrorCode::AccessDenied, "Die Tabelle " + path_ + " ist nur zum Lesen geöffnet.");
    if (needLock) {
        if (eof_ || recno_ < 1 || recno_ > count_)
            return fail(&err, ErrorCode::WriteFailed, "Kein Satz ausgewählt (Dateiende).");
        if (mode_ == ShareMode::Shared && !fileLocked_ && !recordLocks_.count(recno_))
            return fail(&err, ErrorCode::LockFailed,
                        "Satz " + std::to_string(recno_) + " der Tabelle " + path_ + " ist nicht gesperrt.");
    }
    return true;
}

bool Table::flushRecord(Error& err) {
    if (fd_ < 0 || (!dirty_ && !pendingInsert_))
        return true;
    // The index locks come first: when they cannot be had, nothing is written and the change
    // stays pending, so that a later flush can still make record and indexes agree.
    if (!lockIndexes(true, err))
        return false;
    std::vector<IndexChange> done;
    bool ok = true;
    if (dirty_) {
        ok = !failAt("record.write") ? writeRecord(recno_, rec_, err)
                                     : fail(&err, ErrorCode::WriteFailed, "Schreibfehler in der Tabelle " + path_ + ".");
    }
    if (ok && !applyIndexChanges(pendingInsert_ ? nullptr : &orig_, &rec_, recno_, done, err)) {
        ok = false;
        if (dirty_) {
            Error ignored;
            writeRecord(recno_, orig_, ignored); // the record as it was before this change
        }
    }
    if (ok && !flushIndexesAndUnlock(err))
        return false;
    if (!ok) {
        unlockIndexes();
        return false;
    }
    if (dirty_ && mode_ == ShareMode::Exclusive)
        headerDirty_ = true; // the date of the last update
    dirty_ = false;
    pendingInsert_ = false;
    orig_ = rec_;
    return true;
}

bool Table::flush(Error& err) {
    if (fd_ < 0)
        return true;
    bool ok = flushRecord(err);
    if (headerDirty_) {
        ok = writeHeaderCounters(err) && ok;
        ok = writeEndMark(err) && ok;
    }
    for (auto& s : indexes_)
        if (!s->index->flush(err))
            ok = false;
    return ok;
}

// ---------------------------------------------------------------------------------------------
// field values

Value Table::valueOf(const std::string& rec, int i) const {
    if (i < 0 || i >= int(fields_.size()) || rec.size() < hdr_.recordLength)
        return Value{};
    const FieldInfo& f = fields_[size_t(i)];
    const char* p = rec.data() + offsets_[size_t(i)];
    switch (f.type) {
    case 'C':
        return Value::character(std::string(p, size_t(f.length)));
    case 'N': case 'F':
        return Value::numeric(parseDbfNumber(std::string_view(p, size_t(f.length))), f.length, f.decimals);
    case 'I':
        return Value::numeric(rdLe32(p), 11, 0);
    case 'Y':
        return Value::numeric(double(rdLe64(p)) / 10000.0, 20, 4);
    case 'B':
        if (f.length == 8) {
            double d;
            std::memcpy(&d, p, 8);
            return Value::numeric(std::isfinite(d) ? d : 0.0, 20, f.decimals);
        }
        [[fallthrough]];
    case 'M': case 'G': case 'P': {
        uint32_t block = 0;
        std::string text;
        Error e;
        if (memo_.isOpen() && memoPointer(p, f.length, block))
            memo_.read(block, text, e);
        Value v = Value::character(std::move(text));
        return v;
    }
    case 'D':
        return Value::dateValue(julianFromDbfDate(std::string_view(p, 8)));
    case 'T':
        return Value::dateValue(rdLe32(p));
    case 'L':
        return Value::logical(*p == 'T' || *p == 't' || *p == 'Y' || *p == 'y');
    default:
        return Value::character(std::string(p, size_t(f.length)));
    }
}

Value Table::value(int i) const { return valueOf(rec_, i); }

bool Table::deleted() const { return !eof_ && !rec_.empty() && rec_[0] == '*'; }

std::string Table::rawField(int i) const {
    if (i < 0 || i >= int(fields_.size()))
        return {};
    return rec_.substr(size_t(offsets_[size_t(i)]), size_t(fields_[size_t(i)].length));
}

std::string Table::getString(int i) const {
    if (i < 0 || i >= int(fields_.size()))
        return {};
    const FieldInfo& f = fields_[size_t(i)];
    const Value v = value(i);
    char buf[64];
    switch (f.type) {
    case 'C':
        return sys::toUtf8(v.str, cp_);
    case 'M': case 'G': case 'P':
        return sys::toUtf8(v.str, cp_);
    case 'N': case 'F':
        return trim(rawField(i));
    case 'I':
        return std::to_string(int64_t(v.num));
    case 'Y':
        std::snprintf(buf, sizeof buf, "%.4f", v.num);
        return buf;
    case 'B':
        if (f.length != 8)
            return sys::toUtf8(v.str, cp_);
        std::snprintf(buf, sizeof buf, "%.*f", f.decimals, v.num);
        return buf;
    case 'D':
        return v.date ? dbfDateFromJulian(v.date) : std::string();
    case 'T': {
        if (!v.date)
            return {};
        const int32_t ms = rdLe32(rec_.data() + offsets_[size_t(i)] + 4);
        const int secs = std::clamp(ms / 1000, 0, 86399);
        std::snprintf(buf, sizeof buf, "%s%02d%02d%02d", dbfDateFromJulian(v.date).c_str(), secs / 3600,
                      secs / 60 % 60, secs % 60);
        return buf;
    }
    case 'L':
        return v.log ? "T" : "F";
    default:
        return sys::toUtf8(rawField(i), cp_);
    }
}

std::string Table::getString(std::string_view name) const { return getString(fieldIndex(name)); }
std::string Table::getTrimmed(std::string_view name) const { return rtrim(getString(fieldIndex(name))); }
double Table::getDouble(int i) const {
    const Value v = value(i);
    return v.type == Type::Numeric ? v.num : 0.0;
}
double Table::getDouble(std::string_view name) const { return getDouble(fieldIndex(name)); }
bool Table::getBool(int i) const {
    const Value v = value(i);
    return v.type == Type::Logical && v.log;
}
bool Table::getBool(std::string_view name) const { return getBool(fieldIndex(name)); }
std::string Table::getDate(int i) const {
    const Value v = value(i);
    return v.type == Type::Date && v.date ? dbfDateFromJulian(v.date) : std::string();
}
std::string Table::getDate(std::string_view name) const { return getDate(fieldIndex(name)); }
int32_t Table::getJulian(int i) const {
    const Value v = value(i);
    return v.type == Type::Date ? v.date : 0;
}

bool Table::getMemo(int i, std::string& utf8, Error& err) const {
    utf8.clear();
    if (!checkField(i, err))
        return false;
    const FieldInfo& f = fields_[size_t(i)];
    if (!isMemoField(f))
        return fail(&err, ErrorCode::TypeMismatch, "Das Feld " + f.name + " ist kein Memofeld.");
    const char* p = rec_.data() + offsets_[size_t(i)];
    uint32_t block = 0;
    if (!memoPointer(p, f.length, block))
        return fail(&err, ErrorCode::CorruptMemo,
                    "Der Memoverweis im Satz " + std::to_string(recno_) + " der Tabelle " + path_ + " ist beschädigt.");
    if (block == 0)
        return true;
    if (!memo_.isOpen())
        return fail(&err, ErrorCode::CorruptMemo, "Die Tabelle " + path_ + " hat keine Memodatei.");
    std::string raw;
    if (!memo_.read(block, raw, err))
        return false;
    utf8 = sys::toUtf8(raw, cp_);
    return true;
}

bool Table::checkField(int i, Error& err) const {
    if (i < 0 || i >= int(fields_.size()))
        return fail(&err, ErrorCode::NoSuchField, "Das Feld gibt es in der Tabelle " + path_ + " nicht.");
    return true;
}

bool Table::putRaw(int i, std::string_view bytes, Error& err) {
    std::memcpy(rec_.data() + offsets_[size_t(i)], bytes.data(),
                std::min<size_t>(bytes.size(), size_t(fields_[size_t(i)].length)));
    dirty_ = true;
    return true;
}

namespace {
bool parseLogical(std::string_view s, bool& out) {
    std::string t = upper(trim(s));
    if (t.size() == 3 && t.front() == '.' && t.back() == '.')
        t = t.substr(1, 1);
    if (t == "T" || t == "Y" || t == "J" || t == "TRUE" || t == "1") { out = true; return true; }
    if (t == "F" || t == "N" || t == "FALSE" || t == "0" || t.empty()) { out = false; return true; }
    return false;
}

bool parseNumberText(std::string_view s, double& out) {
    const std::string t = trim(s);
    if (t.empty()) { out = 0; return true; }
    std::string c = t;
    std::replace(c.begin(), c.end(), ',', '.');
    char* end = nullptr;
    out = std::strtod(c.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}
} // namespace

bool Table::putString(int i, std::string_view utf8, Error& err) {
    if (!checkField(i, err) || !writable(err))
        return false;
    const FieldInfo& f = fields_[size_t(i)];
    switch (f.type) {
    case 'C': {
        std::string raw = sys::fromUtf8(utf8, cp_);
        if (int(raw.size()) > f.length) {
            if (raw.find_first_not_of(' ', size_t(f.length)) != std::string::npos)
                return fail(&err, ErrorCode::ValueTooLong,
                            "Der Text ist für das Feld " + f.name + " zu lang (höchstens " + std::to_string(f.length) +
                                " Zeichen).");
            raw.resize(size_t(f.length));
        }
        raw.resize(size_t(f.length), ' ');
        return putRaw(i, raw, err);
    }
    case 'M': case 'G': case 'P': {
        if (!memo_.isOpen())
            return fail(&err, ErrorCode::CorruptMemo, "Die Tabelle " + path_ + " hat keine Memodatei.");
        char* p = rec_.data() + offsets_[size_t(i)];
        uint32_t block = 0;
        if (!memoPointer(p, f.length, block))
            block = 0; // a damaged pointer is not followed: the text goes to new blocks
        // Shared: the text always goes to new blocks, so that the record on file keeps its old
        // text until the changed record is written (and keeps it when that write fails).
        if (mode_ == ShareMode::Shared)
            block = 0;
        if (!memo_.write(block, sys::fromUtf8(utf8, cp_), err))
            return false;
        if (f.length == 4) {
            char b[4];
            wrLe32(b, block);
            return putRaw(i, std::string_view(b, 4), err);
        }
        char b[16];
        if (block == 0)
            std::memset(b, ' ', 10);
        else
            std::snprintf(b, sizeof b, "%10u", block);
        return putRaw(i, std::string_view(b, 10), err);
    }
    case 'D': {
        const std::string t = trim(utf8);
        if (t.empty())
            return putJulian(i, 0, err);
        const int32_t jd = julianFromDbfDate(t);
        if (!jd || t.size() != 8)
            return fail(&err, ErrorCode::TypeMismatch, "\"" + std::string(utf8) + "\" ist kein Datum (JJJJMMTT) für das Feld " + f.name + ".");
        return putJulian(i, jd, err);
    }
    case 'L': {
        bool b;
        if (!parseLogical(utf8, b))
            return fail(&err, ErrorCode::TypeMismatch, "\"" + std::string(utf8) + "\" ist kein logischer Wert für das Feld " + f.name + ".");
        return putBool(i, b, err);
    }
    default:
        if (isNumericField(f)) {
            double v;
            if (!parseNumberText(utf8, v))
                return fail(&err, ErrorCode::TypeMismatch, "\"" + std::string(utf8) + "\" ist keine Zahl für das Feld " + f.name + ".");
            return putDouble(i, v, err);
        }
        return fail(&err, ErrorCode::Unsupported, "Das Feld " + f.name + " kann nicht geschrieben werden.");
    }
}

bool Table::putDouble(int i, double v, Error& err) {
    if (!checkField(i, err) || !writable(err))
        return false;
    const FieldInfo& f = fields_[size_t(i)];
    if (!std::isfinite(v))
        return fail(&err, ErrorCode::TypeMismatch, "Ungültige Zahl für das Feld " + f.name + ".");
    switch (f.type) {
    case 'N': case 'F': {
        std::string s;
        if (!formatDbfNumber(v, f.length, f.decimals, s))
            return fail(&err, ErrorCode::ValueTooLong, "Die Zahl passt nicht in das Feld " + f.name + ".");
        return putRaw(i, s, err);
    }
    case 'I': {
        const double r = std::round(v);
        if (r < -2147483648.0 || r > 2147483647.0)
            return fail(&err, ErrorCode::ValueTooLong, "Die Zahl passt nicht in das Feld " + f.name + ".");
        char b[4];
        wrLe32(b, uint32_t(int32_t(r)));
        return putRaw(i, std::string_view(b, 4), err);
    }
    case 'Y': {
        const double r = std::round(v * 10000.0);
        if (std::fabs(r) > 9.2e18)
            return fail(&err, ErrorCode::ValueTooLong, "Die Zahl passt nicht in das Feld " + f.name + ".");
        char b[8];
        wrLe64(b, uint64_t(int64_t(r)));
        return putRaw(i, std::string_view(b, 8), err);
    }
    case 'B':
        if (f.length == 8) {
            char b[8];
            std::memcpy(b, &v, 8);
            return putRaw(i, std::string_view(b, 8), err);
        }
        [[fallthrough]];
    default:
        return fail(&err, ErrorCode::TypeMismatch, "Das Feld " + f.name + " nimmt keine Zahl auf.");
    }
}

bool Table::putBool(int i, bool v, Error& err) {
    if (!checkField(i, err) || !writable(err))
        return false;
    if (fields_[size_t(i)].type != 'L')
        return fail(&err, ErrorCode::TypeMismatch, "Das Feld " + fields_[size_t(i)].name + " ist kein logisches Feld.");
    return putRaw(i, v ? "T" : "F", err);
}

bool Table::putJulian(int i, int32_t jd, Error& err) {
    if (!checkField(i, err) || !writable(err))
        return false;
    const FieldInfo& f = fields_[size_t(i)];
    if (f.type == 'D')
        return putRaw(i, dbfDateFromJulian(jd), err);
    if (f.type == 'T') {
        char b[8] = {};
        wrLe32(b, uint32_t(jd));
        return putRaw(i, std::string_view(b, 8), err);
    }
    return fail(&err, ErrorCode::TypeMismatch, "Das Feld " + f.name + " ist kein Datumsfeld.");
}

bool Table::putDate(int i, std::string_view s, Error& err) {
    if (!checkField(i, err))
        return false;
    const std::string t = trim(s);
    if (t.empty())
        return putJulian(i, 0, err);
    const int32_t jd = julianFromDbfDate(t);
    if (!jd || t.size() != 8)
        return fail(&err, ErrorCode::TypeMismatch, "\"" + t + "\" ist kein Datum (JJJJMMTT).");
    return putJulian(i, jd, err);
}

bool Table::putValue(int i, const Value& v, Error& err) {
    if (!checkField(i, err) || !writable(err))
        return false;
    const FieldInfo& f = fields_[size_t(i)];
    switch (v.type) {
    case Type::Character:
        if (f.type == 'C') {
            std::string raw = v.str;
            if (int(raw.size()) > f.length) {
                if (raw.find_first_not_of(' ', size_t(f.length)) != std::string::npos)
                    return fail(&err, ErrorCode::ValueTooLong, "Der Text ist für das Feld " + f.name + " zu lang.");
                raw.resize(size_t(f.length));
            }
            raw.resize(size_t(f.length), ' ');
            return putRaw(i, raw, err);
        }
        return putString(i, sys::toUtf8(v.str, cp_), err);
    case Type::Numeric: return putDouble(i, v.num, err);
    case Type::Date: return putJulian(i, v.date, err);
    case Type::Logical: return putBool(i, v.log, err);
    }
    return false;
}

bool Table::putString(std::string_view n, std::string_view v, Error& err) {
    const int i = fieldIndex(n);
    if (i < 0)
        return fail(&err, ErrorCode::NoSuchField, "Das Feld " + std::string(n) + " gibt es in der Tabelle " + path_ + " nicht.");
    return putString(i, v, err);
}
bool Table::putDouble(std::string_view n, double v, Error& err) {
    const int i = fieldIndex(n);
    if (i < 0)
        return fail(&err, ErrorCode::NoSuchField, "Das Feld " + std::string(n) + " gibt es in der Tabelle " + path_ + " nicht.");
    return putDouble(i, v, err);
}
bool Table::putBool(std::string_view n, bool v, Error& err) {
    const int i = fieldIndex(n);
    if (i < 0)
        return fail(&err, ErrorCode::NoSuchField, "Das Feld " + std::string(n) + " gibt es in der Tabelle " + path_ + " nicht.");
    return putBool(i, v, err);
}
bool Table::putDate(std::string_view n, std::string_view v, Error& err) {
    const int i = fieldIndex(n);
    if (i < 0)
        return fail(&err, ErrorCode::NoSuchField, "Das Feld " + std::string(n) + " gibt es in der Tabelle " + path_ + " nicht.");
    return putDate(i, v, err);
}

bool Table::deleteRecord(Error& err) {
    if (!writable(err))
        return false;
    rec_[0] = '*';
    dirty_ = true;
    return true;
}

bool Table::recall(Error& err) {
    if (!writable(err))
        return false;
    rec_[0] = ' ';
    dirty_ = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// append

bool Table::appendBlank(Error& err) {
    if (!writable(err, false) || !flushRecord(err))
        return false;
    const bool shared = mode_ == ShareMode::Shared;
    const LockRange appendLock = appendLockRange(scheme_);
    const bool takeLock = shared && !fileLocked_;
    if (takeLock && !ofdLockTimed(fd_, appendLock, LockKind::Write, appendLockWait()))
        return fail(&err, ErrorCode::LockFailed, "Die Tabelle " + path_ + " kann zum Anhängen nicht gesperrt werden.");
    const ScopedUnlock release{fd_, appendLock, takeLock};

    if (shared) {
        // Record locks of this object end with an append (as in the xBase drivers).
        if (!fileLocked_) {
            for (uint32_t r : recordLocks_)
                ofdUnlock(fd_, recordLockRange(scheme_, r, hdr_.headerLength, hdr_.recordLength));
            recordLocks_.clear();
        }
        if (!refreshCount())
            return fail(&err, ErrorCode::ReadFailed, "Der Kopf der Tabelle " + path_ + " kann nicht gelesen werden.");
    }
    if (count_ >= 0xFFFFFFFEu)
        return fail(&err, ErrorCode::WriteFailed, "Die Tabelle " + path_ + " ist voll.");
    const uint32_t rl = hdr_.recordLength;
    const uint32_t newRecno = count_ + 1;
    const std::string blank = blankRecord(hdr_);
    const uint64_t pos = hdr_.headerLength + uint64_t(count_) * rl;

    // Shared: every lock the new record needs is taken before it becomes visible.
    bool indexesLocked = false;
    const LockRange newLock = recordLockRange(scheme_, newRecno, hdr_.headerLength, rl);
    bool recordLockTaken = false;
    if (shared) {
        if (!lockIndexes(true, err))
            return false;
        indexesLocked = true;
        if (!fileLocked_) {
            if (!ofdLock(fd_, newLock, LockKind::Write, false)) {
                unlockIndexes();
                return fail(&err, ErrorCode::LockFailed,
                            "Satz " + std::to_string(newRecno) + " der Tabelle " + path_ +
                                " ist von einem anderen Benutzer gesperrt.");
            }
            recordLockTaken = true;
        }
    }
    // What lies behind the last record now (normally the end mark), to put back on failure.
    struct stat st {};
    const uint64_t sizeBefore = fstat(fd_, &st) == 0 ? uint64_t(st.st_size) : pos + 1;
    std::string tail(size_t(sizeBefore > pos ? std::min<uint64_t>(sizeBefore - pos, rl + 1) : 0), '\0');
    if (!tail.empty() && !preadAll(fd_, tail.data(), tail.size(), off_t(pos)))
        tail.clear();
    std::vector<IndexChange> done;
    auto undo = [&](bool wroteRecord) {
        undoIndexChanges(done);
        if (wroteRecord) {
            if (!tail.empty())
                pwriteAll(fd_, tail.data(), tail.size(), off_t(pos));
            if (::ftruncate(fd_, off_t(sizeBefore)) != 0) {
                // The count was not raised, so the bytes behind it stay invisible.
            }
        }
        window_.clear();
        if (recordLockTaken)
            ofdUnlock(fd_, newLock);
        if (indexesLocked) {
            Error ignored;
            flushIndexesAndUnlock(ignored);
        }
        return false;
    };

    std::string out = blank;
    out += '\x1A';
    if (failAt("append.record") || !pwriteAll(fd_, out.data(), out.size(), off_t(pos))) {
        err.set(ErrorCode::WriteFailed, "Schreibfehler in der Tabelle " + path_ + ": " + std::strerror(errno));
        return undo(true);
    }
    if (!window_.empty() && pos < windowStart_ + window_.size())
        window_.clear();
    if (shared) {
        if (!applyIndexChanges(nullptr, &blank, newRecno, done, err))
            return undo(true);
        ++count_;
        if (failAt("append.header") || !writeHeaderCounters(err)) {
            --count_;
            hdr_.recordCount = count_;
            if (!err)
                err.set(ErrorCode::WriteFailed, "Schreibfehler im Kopf der Tabelle " + path_ + ".");
            // The counter bytes may be half written: they are put back as they were.
            Error ignored;
            writeHeaderCounters(ignored);
            return undo(true);
        }
        if (!flushIndexesAndUnlock(err)) {
            // The nodes could not all be written: the record and its keys are taken back.
            --count_;
            Error ignored;
            writeHeaderCounters(ignored);
            lockIndexes(true, ignored);
            return undo(true);
        }
        if (recordLockTaken)
            recordLocks_.insert(newRecno);
    } else {
        ++count_;
        headerDirty_ = true;
        pendingInsert_ = true;
    }
    rec_ = blank;
    orig_ = blank;
    recno_ = newRecno;
    eof_ = bof_ = false;
    dirty_ = false;
    return true;
}

bool Table::discardAppended(Error& err) {
    if (!writable(err, false))
        return false;
    if (eof_ || recno_ < 1)
        return fail(&err, ErrorCode::WriteFailed, "Kein Satz ausgewählt (Dateiende).");
    const bool shared = mode_ == ShareMode::Shared;
    if (shared && !fileLocked_ && !recordLocks_.count(recno_))
        return fail(&err, ErrorCode::LockFailed,
                    "Satz " + std::to_string(recno_) + " der Tabelle " + path_ + " ist nicht gesperrt.");
    const LockRange appendLock = appendLockRange(scheme_);
    const bool takeLock = shared && !fileLocked_;
    if (takeLock && !ofdLockTimed(fd_, appendLock, LockKind::Write, appendLockWait()))
        return fail(&err, ErrorCode::LockFailed, "Die Tabelle " + path_ + " kann nicht gesperrt werden.");
    const ScopedUnlock release{fd_, appendLock, takeLock};
    refreshCount();
    if (recno_ != count_) {
        // Somebody appended behind it: the record stays, marked as deleted.
        rec_[0] = '*';
        dirty_ = true;
        return flushRecord(err);
    }
    if (!lockIndexes(true, err))
        return false;
    std::vector<IndexChange> done;
    // Keys on file: those of the record as written (a pending exclusive insert has none yet).
    if (!pendingInsert_ && !applyIndexChanges(&orig_, nullptr, recno_, done, err)) {
        unlockIndexes();
        return false;
    }
    --count_;
    const uint64_t end = hdr_.headerLength + uint64_t(count_) * hdr_.recordLength;
    if (!writeHeaderCounters(err) || ::ftruncate(fd_, off_t(end)) != 0 || !writeEndMark(err)) {
        ++count_;
        Error ignored;
        writeHeaderCounters(ignored);
        undoIndexChanges(done);
        flushIndexesAndUnlock(ignored);
        if (!err)
            err.set(ErrorCode::WriteFailed, "Die Tabelle " + path_ + " kann nicht gekürzt werden.");
        return false;
    }
    if (!flushIndexesAndUnlock(err))
        return false;
    if (shared && recordLocks_.erase(recno_) && !fileLocked_)
        ofdUnlock(fd_, recordLockRange(scheme_, recno_, hdr_.headerLength, hdr_.recordLength));
    window_.clear();
    dirty_ = pendingInsert_ = false;
    loadEof();
    return true;
}

// ---------------------------------------------------------------------------------------------
// locks

bool Table::lockRecord(Error& err) {
    if (eof_)
        return fail(&err, ErrorCode::LockFailed, "Kein Satz ausgewählt (Dateiende).");
    return lockRecord(recno_, err);
}

bool Table::lockRecord(uint32_t recno, Error& err) {
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!flushRecord(err))
        return false;
    refreshCount();
    if (recno < 1 || recno > count_)
        return fail(&err, ErrorCode::LockFailed, "Satz " + std::to_string(recno) + " gibt es nicht.");
    if (mode_ == ShareMode::Shared && !readOnly_ && !fileLocked_ && !recordLocks_.count(recno)) {
        if (!ofdLock(fd_, recordLockRange(scheme_, recno, hdr_.headerLength, hdr_.recordLength), LockKind::Write, false))
            return fail(&err, ErrorCode::LockFailed,
                        "Satz " + std::to_string(recno) + " der Tabelle " + path_ + " ist von einem anderen Benutzer gesperrt.");
    }
    recordLocks_.insert(recno);
    if (recno == recno_ && !eof_)
        load(recno_, nullptr); // what another workstation wrote before the lock
    return true;
}

bool Table::lockFile(Error& err) {
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!flushRecord(err))
        return false;
    if (mode_ == ShareMode::Shared && !readOnly_ && !fileLocked_) {
        if (!ofdLock(fd_, fileLockRange(scheme_), LockKind::Write, false))
            return fail(&err, ErrorCode::LockFailed, "Die Tabelle " + path_ + " ist von einem anderen Benutzer gesperrt.");
    }
    fileLocked_ = true;
    refreshCount();
    if (!eof_ && recno_ <= count_)
        load(recno_, nullptr);
    return true;
}

bool Table::unlockRecord(uint32_t recno, Error* err) {
    Error e;
    const bool ok = flush(e);
    if (!ok && (dirty_ || pendingInsert_) && recno == recno_) {
        if (err)
            *err = e;
        return false;
    }
    if (recordLocks_.erase(recno) && mode_ == ShareMode::Shared && !fileLocked_)
        ofdUnlock(fd_, recordLockRange(scheme_, recno, hdr_.headerLength, hdr_.recordLength));
    if (!ok && err)
        *err = e;
    return ok;
}

bool Table::unlockAll(Error* err) {
    if (fd_ < 0)
        return true;
    Error e;
    const bool ok = flush(e);
    if (!ok && (dirty_ || pendingInsert_)) {
        // The change is still pending: its locks stay, so that a retry can write it.
        if (err)
            *err = e;
        return false;
    }
    if (mode_ == ShareMode::Shared) {
        for (uint32_t r : recordLocks_)
            ofdUnlock(fd_, recordLockRange(scheme_, r, hdr_.headerLength, hdr_.recordLength));
        if (fileLocked_)
            ofdUnlock(fd_, fileLockRange(scheme_));
    }
    recordLocks_.clear();
    fileLocked_ = false;
    if (!ok && err)
        *err = e;
    return ok;
}

bool Table::isRecordLocked(uint32_t recno) const { return fileLocked_ || recordLocks_.count(recno) > 0; }

// ---------------------------------------------------------------------------------------------
// indexes

Index* Table::index(int n) const {
    if (n < 1 || n > int(indexes_.size()))
        return nullptr;
    return indexes_[size_t(n - 1)]->index.get();
}

bool Table::lockIndexes(bool write, Error& err) {
    if (mode_ != ShareMode::Shared)
        return true;
    // Files are locked in the order of their identity on disk, whatever order a process attached
    // them in, so that two processes never wait for each other.
    struct Item { dev_t dev; ino_t ino; int fd; const Index* index; };
    std::vector<Item> items;
    for (auto& s : indexes_) {
        if (!s->ownsFd || s->lockFd < 0)
            continue;
        struct stat st {};
        fstat(s->lockFd, &st);
        items.push_back({st.st_dev, st.st_ino, s->lockFd, s->index.get()});
    }
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.dev != b.dev ? a.dev < b.dev : a.ino < b.ino; });
    const LockKind kind = write && !readOnly_ ? LockKind::Write : LockKind::Read;
    for (size_t k = 0; k < items.size(); ++k) {
        if (!ofdLockTimed(items[k].fd, {kUpdateLockOffset, 1}, kind, indexLockWait())) {
            for (size_t j = 0; j < k; ++j)
                ofdUnlock(items[j].fd, {kUpdateLockOffset, 1});
            return fail(&err, ErrorCode::LockFailed,
                        "Die Indexdatei " + items[k].index->path() + " kann nicht gesperrt werden.");
        }
    }
    for (auto& s : indexes_) {
        s->index->invalidateCache();
        s->cursorValid = false;
    }
    return true;
}

void Table::unlockIndexes() {
    if (mode_ != ShareMode::Shared)
        return;
    for (auto& s : indexes_) {
        s->cursorValid = false;
        if (s->ownsFd && s->lockFd >= 0)
            ofdUnlock(s->lockFd, {kUpdateLockOffset, 1});
    }
}

struct Table::IndexChange {
    Index* index;
    std::string key;
    uint32_t recno;
    bool inserted; // false: removed
};

// Brings every attached index from the keys of `oldRec` (nullptr: the record is new) to those
// of `newRec` (nullptr: the record goes away). The index locks are held by the caller. On a
// failure the changes made so far are taken back; `done` lists what was changed, so that a
// caller whose next step fails can take them back too.
bool Table::applyIndexChanges(const std::string* oldRec, const std::string* newRec, uint32_t recno,
                              std::vector<IndexChange>& done, Error& err) {
    for (auto& s : indexes_) {
        Index& ix = *s->index;
        s->cursorValid = false;
        std::string nk, okey;
        bool nin = false, oin = false;
        if (newRec) {
            const BufferView nv(*this, *newRec, recno);
            nk = ix.keyOf(nv);
            nin = ix.accepts(nv);
        }
        if (oldRec) {
            const BufferView ov(*this, *oldRec, recno);
            okey = ix.keyOf(ov);
            oin = ix.accepts(ov);
        }
        if (oin == nin && okey == nk && oldRec && newRec)
            continue;
        if (oin) {
            Error e;
            if (failAt("index.remove")) {
                e.set(ErrorCode::WriteFailed, "Schreibfehler in der Indexdatei " + ix.path() + ".");
            } else if (ix.remove(okey, recno, e)) {
                done.push_back({&ix, okey, recno, false});
            }
            if (e) {
                err = e;
                undoIndexChanges(done);
                return false;
            }
        }
        if (nin) {
            if (failAt("index.insert")) {
                err.set(ErrorCode::WriteFailed, "Schreibfehler in der Indexdatei " + ix.path() + ".");
                undoIndexChanges(done);
                return false;
            }
            if (!ix.insert(nk, recno, err)) {
                undoIndexChanges(done);
                return false;
            }
            done.push_back({&ix, nk, recno, true});
        }
    }
    return true;
}

void Table::undoIndexChanges(std::vector<IndexChange>& done) {
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        Error e;
        if (it->inserted)
            it->index->remove(it->key, it->recno, e);
        else
            it->index->insert(it->key, it->recno, e);
    }
    done.clear();
}

// Writes the changed index nodes of a shared table and gives up the index locks.
bool Table::flushIndexesAndUnlock(Error& err) {
    bool ok = true;
    if (mode_ == ShareMode::Shared) {
        for (auto& s : indexes_)
            if (!s->index->flush(err))
                ok = false;
    }
    unlockIndexes();
    return ok;
}

bool Table::openIndexLocked(const std::string& path, Error& err) {
    // On a shared table the file is read under its update lock: another workstation may be in
    // the middle of changing it.
    int lockFd = -1;
    const LockRange upd{kUpdateLockOffset, 1};
    if (mode_ == ShareMode::Shared) {
        lockFd = ::open(path.c_str(), (readOnly_ ? O_RDONLY : O_RDWR) | O_CLOEXEC);
        if (lockFd >= 0 && !ofdLockTimed(lockFd, upd, LockKind::Read, indexLockWait())) {
            ::close(lockFd);
            return fail(&err, ErrorCode::LockFailed, "Die Indexdatei " + path + " kann nicht gesperrt werden.");
        }
    }
    auto tags = Index::openTags(path, fields_, cp_, err, readOnly_);
    if (lockFd >= 0)
        ofdUnlock(lockFd, upd);
    if (tags.empty()) {
        if (lockFd >= 0)
            ::close(lockFd);
        if (!err)
            err.set(ErrorCode::CorruptIndex, "Die Indexdatei " + path + " enthält keinen Index.");
        return false;
    }
    bool owns = lockFd >= 0;
    for (auto& t : tags) {
        auto slot = std::make_unique<IndexSlot>();
        slot->index = std::move(t);
        slot->lockFd = lockFd;
        slot->ownsFd = owns;
        owns = false;
        indexes_.push_back(std::move(slot));
    }
    return true;
}

bool Table::openIndex(const std::string& path, Error& err) {
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!flushRecord(err))
        return false;
    std::error_code ec;
    for (const auto& s : indexes_)
        if (std::filesystem::equivalent(s->index->path(), path, ec))
            return true; // attached already; a second copy would change the file twice
    return openIndexLocked(path, err);
}

bool Table::createIndex(const std::string& path, IndexFormat format, const IndexOptions& options,
                        const IndexProgress& progress, Error& err) {
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!flush(err))
        return false;
    // A file others may have open is rebuilt only while nobody else holds the table; a new file
    // is claimed under its name first.
    bool upgraded = false;
    bool claimed = false;
    {
        const int claim = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (claim >= 0)
            ::close(claim), claimed = true;
        else if (errno != EEXIST)
            return fail(&err, ErrorCode::OpenFailed,
                        "Die Indexdatei " + path + " kann nicht angelegt werden: " + std::strerror(errno));
        else if (!holdAlone(upgraded, err))
            return false;
    }
    struct Downgrade {
        Table* t; bool active;
        ~Downgrade() { t->releaseAlone(active); }
    } downgrade{this, upgraded};
    refreshCount();
    // An index of that file already attached is replaced.
    for (size_t k = 0; k < indexes_.size();) {
        std::error_code ec;
        if (std::filesystem::equivalent(indexes_[k]->index->path(), path, ec)) {
            if (indexes_[k]->ownsFd && indexes_[k]->lockFd >= 0)
                ::close(indexes_[k]->lockFd);
            indexes_.erase(indexes_.begin() + long(k));
        } else {
            ++k;
        }
    }
    order_ = 0;
    TableRecordSource src(*this);
    auto ix = Index::create(path, format, options, fields_, cp_, src, progress, err);
    if (!ix) {
        if (claimed)
            std::remove(path.c_str());
        return false;
    }
    auto slot = std::make_unique<IndexSlot>();
    slot->index = std::move(ix);
    if (mode_ == ShareMode::Shared) {
        slot->lockFd = ::open(path.c_str(), (readOnly_ ? O_RDONLY : O_RDWR) | O_CLOEXEC);
        slot->ownsFd = slot->lockFd >= 0;
    }
    indexes_.push_back(std::move(slot));
    order_ = int(indexes_.size());
    Error e;
    goTop(&e);
    return true;
}

bool Table::closeIndexes(Error* err) {
    Error e;
    bool ok = flush(e);
    for (auto& s : indexes_) {
        if (!s->index->flush(e))
            ok = false;
        if (s->ownsFd && s->lockFd >= 0)
            ::close(s->lockFd);
    }
    indexes_.clear();
    order_ = 0;
    if (!ok && err)
        *err = e;
    return ok;
}

bool Table::canRebuildIndexes(Error& err) const {
    // A file is rebuilt with one tag; a foreign compound file with several tags would lose the
    // others, so such a table is not packed, zapped or re-indexed here.
    for (size_t a = 0; a < indexes_.size(); ++a)
        for (size_t b = a + 1; b < indexes_.size(); ++b) {
            std::error_code ec;
            if (std::filesystem::equivalent(indexes_[a]->index->path(), indexes_[b]->index->path(), ec))
                return fail(&err, ErrorCode::Unsupported,
                            "Die Indexdatei " + indexes_[a]->index->path() +
                                " enthält mehrere Tags und kann hier nicht neu aufgebaut werden.");
        }
    return true;
}

// True when this object holds the table alone: an exclusive open, or a shared open whose read
// lock on the open mark could be raised to a write lock (nobody else has the table open). The
// raised lock is lowered again by releaseAlone.
bool Table::holdAlone(bool& upgraded, Error& err) {
    upgraded = false;
    if (mode_ == ShareMode::Exclusive)
        return true;
    if (!ofdLock(fd_, {kOpenMarkOffset, 1}, LockKind::Write, false))
        return fail(&err, ErrorCode::AccessDenied, busyText(path_));
    upgraded = true;
    return true;
}

void Table::releaseAlone(bool upgraded) {
    if (upgraded && fd_ >= 0)
        ofdLock(fd_, {kOpenMarkOffset, 1}, LockKind::Read, false);
}

bool Table::rebuildIndexes(Error& err, const IndexProgress& progress) {
    refreshCount();
    for (auto& s : indexes_) {
        Index& old = *s->index;
        IndexOptions o;
        o.keyExpr = old.keyExpression();
        o.forExpr = old.forExpression();
        o.descending = old.descending();
        o.unique = old.unique();
        o.tagName = old.tagName();
        const std::string p = old.path();
        const IndexFormat f = old.format();
        s->index.reset();
        TableRecordSource src(*this);
        auto fresh = Index::create(p, f, o, fields_, cp_, src, progress, err);
        if (!fresh) {
            // Keep the table usable: drop the slot that could not be rebuilt.
            if (s->ownsFd && s->lockFd >= 0)
                ::close(s->lockFd);
            s->lockFd = -1;
            auto it = std::find(indexes_.begin(), indexes_.end(), s);
            indexes_.erase(it);
            order_ = 0;
            return false;
        }
        s->index = std::move(fresh);
        s->cursorValid = false;
    }
    return true;
}

bool Table::reindex(Error& err, const IndexProgress& progress) {
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!flush(err))
        return false;
    if (!canRebuildIndexes(err))
        return false;
    // The files are rewritten in place: nobody else may have the table (and so its indexes) open.
    bool upgraded = false;
    if (!holdAlone(upgraded, err))
        return false;
    const bool ok = rebuildIndexes(err, progress);
    releaseAlone(upgraded);
    Error e;
    goTop(&e);
    return ok;
}

bool Table::setOrder(int n, Error* err) {
    if (n < 0 || n > int(indexes_.size()))
        return fail(err, ErrorCode::CorruptIndex, "Diese Indexreihenfolge gibt es nicht.");
    Error e;
    if (!flushRecord(e)) {
        if (err) *err = e;
        return false;
    }
    order_ = n;
    for (auto& s : indexes_)
        s->cursorValid = false;
    return true;
}

bool Table::setOrder(std::string_view tag, Error* err) {
    const std::string t = upper(trim(tag));
    if (t.empty())
        return setOrder(0, err);
    for (size_t k = 0; k < indexes_.size(); ++k) {
        const Index& ix = *indexes_[k]->index;
        if (upper(ix.tagName()) == t || upper(std::filesystem::path(ix.path()).stem().string()) == t)
            return setOrder(int(k + 1), err);
    }
    return fail(err, ErrorCode::CorruptIndex, "Die Indexreihenfolge " + std::string(tag) + " gibt es nicht.");
}

// ---------------------------------------------------------------------------------------------
// positioning

bool Table::setFilter(std::string_view expression, Error& err) {
    if (trim(expression).empty()) {
        filter_.reset();
        return true;
    }
    auto e = Expression::compile(expression, fields_, cp_, err);
    if (!e)
        return false;
    if (e->resultType() != Type::Logical)
        return fail(&err, ErrorCode::TypeMismatch, "Die Filterbedingung ergibt keinen logischen Wert.");
    filter_ = std::move(e);
    return true;
}

bool Table::locate(std::string_view condition, Error& err) {
    found_ = false;
    auto e = Expression::compile(condition, fields_, cp_, err);
    if (!e)
        return false;
    if (e->resultType() != Type::Logical)
        return fail(&err, ErrorCode::TypeMismatch, "Die Suchbedingung ergibt keinen logischen Wert.");
    locate_ = std::move(e);
    if (!goTop(&err))
        return false;
    while (!eof_ && !locate_->isTrue(*this))
        if (!skip(1, &err))
            return false;
    found_ = !eof_;
    return found_;
}

bool Table::continueLocate(Error& err) {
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

bool Table::visible() {
    if (hideDeleted_ && !rec_.empty() && rec_[0] == '*')
        return false;
    return !filter_ || filter_->isTrue(*this);
}

// Moves from index record `r` in direction `dir` to the first visible record.
bool Table::positionFromIndex(uint32_t r, int dir, Error* err) {
    IndexSlot& s = *indexes_[size_t(order_ - 1)];
    Index& ix = *s.index;
    Error e;
    while (r != 0) {
        if (r > count_)
            refreshCount();
        if (r <= count_) {
            if (!load(r, err))
                return false;
            if (visible()) {
                s.cursorValid = true;
                bof_ = false;
                return true;
            }
        }
        r = dir > 0 ? ix.next(e) : ix.prev(e);
        if (e) {
            if (err) *err = e;
            loadEof();
            return false;
        }
    }
    s.cursorValid = false;
    return false;
}

bool Table::goTop(Error* err) {
    return goEnd(1, err);
}

bool Table::goBottom(Error* err) {
    return goEnd(-1, err);
}

// First (dir > 0) or last (dir < 0) visible record, in index order when an order is set.
bool Table::goEnd(int dir, Error* err) {
    Error e;
    if (fd_ < 0)
        return fail(err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!flushRecord(e)) {
        if (err) *err = e;
        return false;
    }
    refreshCount();
    bof_ = false;
    if (order_ > 0) {
        if (!lockIndexes(false, e)) {
            if (err) *err = e;
            return false;
        }
        Index& ix = *indexes_[size_t(order_ - 1)]->index;
        const uint32_t r = dir > 0 ? ix.first(e) : ix.last(e);
        const bool ok = !e && positionFromIndex(r, dir, err);
        unlockIndexes();
        if (e && err) *err = e;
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

bool Table::go(uint32_t recno, Error* err) {
    Error e;
    if (fd_ < 0)
        return fail(err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!flushRecord(e)) {
        if (err) *err = e;
        return false;
    }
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

bool Table::skipVisible(int dir, Error* err) {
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
        if (err) *err = e;
        return false;
    }
    uint32_t r = 0;
    if (!s.cursorValid || ix.current() != recno_) {
        const std::string key = ix.keyOf(*this);
        if (ix.seekExact(key, recno_, e)) {
            r = dir > 0 ? ix.next(e) : ix.prev(e);
        } else {
            // The record is not in this order (FOR condition): go on from its key.
            ix.seek(key, true, e);
            r = dir > 0 ? ix.current() : ix.prev(e);
        }
    } else {
        r = dir > 0 ? ix.next(e) : ix.prev(e);
    }
    bool moved = !e && positionFromIndex(r, dir, err);
    if (shared)
        unlockIndexes();
    if (e) {
        if (err) *err = e;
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

bool Table::skip(long n, Error* err) {
    Error e;
    if (fd_ < 0)
        return fail(err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!flushRecord(e)) {
        if (err) *err = e;
        return false;
    }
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

bool Table::seekEncoded(const std::string& key, bool prefix, bool soft, Error* err) {
    IndexSlot& s = *indexes_[size_t(order_ - 1)];
    Index& ix = *s.index;
    Error e;
    if (!lockIndexes(false, e)) {
        if (err) *err = e;
        return false;
    }
    ix.seek(key, true, e);
    bool positioned = false;
    if (!e) {
        const uint32_t r = ix.current();
        positioned = positionFromIndex(r, 1, err);
    }
    found_ = false;
    if (positioned) {
        const std::string ck = ix.currentKey();
        found_ = prefix ? ck.compare(0, key.size(), key) == 0 : ck == key;
    }
    unlockIndexes();
    if (e) {
        if (err) *err = e;
        loadEof();
        return false;
    }
    if (!positioned || (!found_ && !soft))
        loadEof();
    return found_;
}

bool Table::seek(std::string_view utf8Key, bool soft, Error* err) {
    found_ = false;
    Error e;
    if (fd_ < 0)
        return fail(err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (order_ == 0)
        return fail(err, ErrorCode::CorruptIndex, "Suchen braucht eine Indexreihenfolge.");
    if (!flushRecord(e)) {
        if (err) *err = e;
        return false;
    }
    refreshCount();
    Index& ix = *indexes_[size_t(order_ - 1)]->index;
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
        return seekEncoded(ix.encode(Value::dateValue(julianFromDbfDate(trim(utf8Key)))), false, soft, err);
    case Type::Logical: {
        bool b = false;
        parseLogical(utf8Key, b);
        return seekEncoded(ix.encode(Value::logical(b)), false, soft, err);
    }
    }
    return false;
}

bool Table::seekValue(const Value& key, bool soft, Error* err) {
    found_ = false;
    Error e;
    if (fd_ < 0)
        return fail(err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (order_ == 0)
        return fail(err, ErrorCode::CorruptIndex, "Suchen braucht eine Indexreihenfolge.");
    if (!flushRecord(e)) {
        if (err) *err = e;
        return false;
    }
    refreshCount();
    Index& ix = *indexes_[size_t(order_ - 1)]->index;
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

// ---------------------------------------------------------------------------------------------
// whole-table operations

namespace {

// The files of one pack run: the new files under temporary names beside the old ones, and the
// swap that puts them in place. Until commit() every temporary file is removed again; a swap
// that fails halfway puts the old files back under their names.
class PackFiles {
public:
    struct Pair {
        std::string target, temp, backup;
        bool linked = false;  // the old file has its second name
        bool aside = false;   // ... and lost its own (no hard links)
        bool moved = false;   // the new file stands under the name
    };
    explicit PackFiles(std::string tag) : tag_(std::move(tag)) {}
    ~PackFiles() {
        if (!committed_)
            for (const auto& p : pairs_) {
                std::remove(p.temp.c_str());
                if (p.linked && !p.moved)
                    std::remove(p.backup.c_str());
            }
    }
    // A temporary name in the folder of `target`: the run's tag, `stem` and `ext`.
    std::string add(const std::string& target, const std::string& stem, const std::string& ext) {
        const std::filesystem::path t(target);
        Pair p;
        p.target = target;
        p.temp = (t.parent_path() / (tag_ + stem + ext)).string();
        p.backup = (t.parent_path() / (tag_ + std::to_string(pairs_.size()) + ".BAK")).string();
        pairs_.push_back(p);
        return pairs_.back().temp;
    }
    // Old files stay reachable under a second name (hard link, else a rename) until every new
    // file stands under its name; then the second names go.
    bool swap(Error& err) {
        for (auto& p : pairs_) {
            if (failAt("pack.backup")) {
                err.set(ErrorCode::WriteFailed, "Die Datei " + p.target + " kann nicht gesichert werden.");
                return rollBack();
            }
            if (::link(p.target.c_str(), p.backup.c_str()) == 0) {
                p.linked = true;
            } else {
                // No hard links on this share: the old file moves aside.
                if (::rename(p.target.c_str(), p.backup.c_str()) != 0) {
                    err.set(ErrorCode::WriteFailed, "Die Datei " + p.target + " kann nicht gesichert werden: " +
                                                        std::strerror(errno));
                    return rollBack();
                }
                p.linked = p.aside = true;
            }
        }
        for (auto& p : pairs_) {
            if (failAt("pack.rename") || ::rename(p.temp.c_str(), p.target.c_str()) != 0) {
                err.set(ErrorCode::WriteFailed, "Die Datei " + p.target + " kann nicht ersetzt werden.");
                return rollBack();
            }
            p.moved = true;
        }
        for (auto& p : pairs_)
            std::remove(p.backup.c_str());
        committed_ = true;
        return true;
    }

private:
    bool rollBack() {
        for (auto& p : pairs_) {
            if (!p.linked)
                continue;
            // A second hard link of a file still under its name only goes away; a file that
            // was replaced or moved aside comes back.
            if (p.moved || p.aside ? ::rename(p.backup.c_str(), p.target.c_str()) == 0
                                   : std::remove(p.backup.c_str()) == 0)
                p.linked = false;
            p.moved = false;
        }
        return false;
    }
    std::string tag_;
    std::vector<Pair> pairs_;
    bool committed_ = false;
};

std::string uniqueTag() {
    static std::atomic<unsigned> counter{0};
    return "~PK" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_";
}

} // namespace

bool Table::pack(Error& err) {
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (mode_ != ShareMode::Exclusive || readOnly_)
        return fail(&err, ErrorCode::AccessDenied, "Die Tabelle " + path_ + " muss zum Packen exklusiv geöffnet sein.");
    if (!canRebuildIndexes(err) || !flush(err))
        return false;
    return packInto(uniqueTag(), err);
}

// Builds the packed table, its memo file and its index files under temporary names, then swaps
// them in while this object keeps the new table locked. Any failure before the swap leaves the
// old files untouched; a failing swap puts them back.
bool Table::packInto(const std::string& tag, Error& err) {
    const uint32_t rl = hdr_.recordLength;
    std::vector<int> memoFields;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (isMemoField(fields_[i]))
            memoFields.push_back(int(i));
    const bool withMemo = memo_.isOpen() && !memoFields.empty();
    PackFiles files(tag);
    const std::string tableExt = std::filesystem::path(path_).extension().string();
    const bool lowerExt = !tableExt.empty() && std::islower(static_cast<unsigned char>(tableExt.back()));
    const std::string tmpTable = files.add(path_, "T", lowerExt ? ".dbf" : ".DBF");
    std::string tmpMemo;
    if (withMemo) {
        std::string memoExt = memo_.kind() == MemoKind::Fpt ? ".FPT" : ".DBT";
        if (lowerExt)
            for (char& c : memoExt)
                c = char(std::tolower(static_cast<unsigned char>(c)));
        tmpMemo = files.add(memo_.path(), "T", memoExt);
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
        return fail(&err, ErrorCode::ReadFailed, "Der Kopf der Tabelle " + path_ + " kann nicht gelesen werden.");
    const int out = ::open(tmpTable.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0)
        return writeFail(tmpTable + ": " + std::strerror(errno));
    struct CloseFd { int fd; ~CloseFd() { if (fd >= 0) ::close(fd); } } closeOut{out};
    MemoFile fresh;
    if (withMemo && (!MemoFile::create(tmpMemo, memo_.kind(), err, memo_.blockSize()) ||
                     !fresh.open(tmpMemo, memo_.kind(), false, false, err)))
        return false;

    std::string rec, buffer;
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
            ok = ok && memo_.read(b, text, err);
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
    fresh.close();

    // The new table, held exclusively from here on (its lock goes over to this object), and its
    // index files built from it.
    Table packed;
    if (!packed.open(tmpTable, ShareMode::Exclusive, false, err))
        return false;
    struct Rebuild {
        std::string path, temp;
        IndexFormat format;
        IndexOptions options;
    };
    std::vector<Rebuild> rebuilds;
    for (auto& s : indexes_) {
        const Index& old = *s->index;
        Rebuild b;
        b.path = old.path();
        b.format = old.format();
        b.options.keyExpr = old.keyExpression();
        b.options.forExpr = old.forExpression();
        b.options.descending = old.descending();
        b.options.unique = old.unique();
        b.options.tagName = old.tagName();
        b.temp = files.add(b.path, "I" + std::to_string(rebuilds.size()),
                           std::filesystem::path(b.path).extension().string());
        TableRecordSource src(packed);
        if (failAt("pack.index"))
            return writeFail("Indexdatei " + b.path);
        auto ix = Index::create(b.temp, b.format, b.options, packed.fields_, packed.cp_, src, {}, err);
        if (!ix)
            return false;
        if (!ix->flush(err))
            return false;
        rebuilds.push_back(std::move(b));
    }

    // The swap. This object still holds the old table; the new one is held by `packed`.
    if (!files.swap(err))
        return false;

    // This object takes over the open of the new table (and with it the exclusive lock).
    const int oldOrder = order_;
    for (auto& s : indexes_)
        if (s->ownsFd && s->lockFd >= 0)
            ::close(s->lockFd);
    indexes_.clear();
    order_ = 0;
    memo_.close();
    ::close(fd_);
    fd_ = packed.fd_;
    packed.fd_ = -1;
    packed.memo_.close();
    window_.clear();
    dirty_ = pendingInsert_ = headerDirty_ = false;
    const bool hide = hideDeleted_;
    if (!loadStructure(err))
        return false;
    hideDeleted_ = hide;
    bool ok = true;
    for (const auto& b : rebuilds)
        if (!openIndexLocked(b.path, err))
            ok = false;
    if (ok && oldOrder > 0 && oldOrder <= int(indexes_.size()))
        order_ = oldOrder;
    Error e;
    goTop(&e);
    return ok;
}

bool Table::zap(Error& err) {
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (mode_ != ShareMode::Exclusive || readOnly_)
        return fail(&err, ErrorCode::AccessDenied, "Die Tabelle " + path_ + " muss zum Leeren exklusiv geöffnet sein.");
    if (!canRebuildIndexes(err))
        return false;
    dirty_ = pendingInsert_ = false;
    count_ = 0;
    window_.clear();
    if (::ftruncate(fd_, off_t(hdr_.headerLength)) != 0 || !writeEndMark(err) || !writeHeaderCounters(err))
        return fail(&err, ErrorCode::WriteFailed, "Die Tabelle " + path_ + " kann nicht geleert werden.");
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

bool Table::copyRecordsTo(Table& dst, const Expression* filter, Error& err) {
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
                if (!getMemo(i, text, err))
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

bool Table::copyTo(const std::string& path, std::string_view filterExpr, Error& err) {
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!flush(err))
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
    if (!dst.open(path, ShareMode::Exclusive, false, err))
        return false;
    const uint32_t saved = recno_;
    const bool ok = copyRecordsTo(dst, f.get(), err) && dst.close(&err);
    Error e;
    go(saved, &e);
    return ok;
}

bool Table::sortTo(const std::string& path, std::string_view keyExpr, bool descending, Error& err) {
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!flush(err))
        return false;
    auto key = Expression::compile(keyExpr, fields_, cp_, err);
    if (!key)
        return false;
    struct Item { Value v; uint32_t recno; };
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
        case Type::Character: return a.str < b.str;
        case Type::Numeric: return a.num < b.num;
        case Type::Date: return a.date < b.date;
        case Type::Logical: return !a.log && b.log;
        }
        return false;
    };
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        return descending ? less(b.v, a.v) : less(a.v, b.v);
    });
    if (!copyStructure(path, err))
        return false;
    Table dst;
    if (!dst.open(path, ShareMode::Exclusive, false, err))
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
            if (!getMemo(i, text, err) || (!text.empty() && !dst.putString(i, text, err)))
                return false;
        }
    }
    const bool ok = dst.close(&err);
    Error e;
    go(saved, &e);
    return ok;
}

bool Table::appendFrom(Table& src, Error& err) {
    if (!writable(err, false) || !flush(err) || !src.flush(err))
        return false;
    struct Map { int from, to; };
    std::vector<Map> map;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const int j = src.fieldIndex(fields_[i].name);
        if (j >= 0)
            map.push_back({j, int(i)});
    }
    const uint32_t saved = src.recno_;
    if (!src.goTop(&err))
        return false;
    while (!src.eof()) {
        if (!appendBlank(err))
            return false;
        for (const auto& m : map) {
            const FieldInfo& sf = src.fields_[size_t(m.from)];
            const FieldInfo& df = fields_[size_t(m.to)];
            bool ok = true;
            if (isMemoField(df) || isMemoField(sf)) {
                std::string text;
                if (isMemoField(sf)) {
                    if (!src.getMemo(m.from, text, err))
                        return false;
                } else {
                    text = rtrim(src.getString(m.from));
                }
                if (!isMemoField(df)) {
                    std::string raw = sys::fromUtf8(text, cp_);
                    if (int(raw.size()) > df.length)
                        raw.resize(size_t(df.length));
                    text = sys::toUtf8(raw, cp_);
                }
                ok = text.empty() || putString(m.to, text, err);
            } else if (df.type == 'C' && sf.type == 'C') {
                std::string raw = sys::convert(src.rawField(m.from), src.cp_, cp_);
                raw.resize(size_t(df.length), ' ');
                ok = putRaw(m.to, raw, err);
            } else if (isNumericField(df) && isNumericField(sf)) {
                ok = putDouble(m.to, src.getDouble(m.from), err);
            } else if ((df.type == 'D' || df.type == 'T') && (sf.type == 'D' || sf.type == 'T')) {
                ok = putJulian(m.to, src.getJulian(m.from), err);
            } else if (df.type == 'L' && sf.type == 'L') {
                ok = putBool(m.to, src.getBool(m.from), err);
            } else if (df.type == 'C') {
                std::string raw = sys::fromUtf8(src.getString(m.from), cp_);
                raw.resize(size_t(df.length), ' ');
                ok = putRaw(m.to, raw, err);
            }
            if (!ok) {
                err.message = "Satz " + std::to_string(src.recno()) + ", Feld " + df.name + ": " + err.message;
                return false;
            }
        }
        if (src.deleted()) {
            rec_[0] = '*';
            dirty_ = true;
        }
        if (!src.skip(1, &err))
            return false;
    }
    Error e;
    src.go(saved, &e);
    return flush(err);
}

} // namespace xbase
