// Table: create, open, close, and the process-wide defaults (see table.h).
//
// open() first takes the lock on the open mark (a write lock when exclusive), so that a shared
// and an exclusive open never meet, and only then reads and checks the structure. close() writes
// the pending record, the header counters and every attached index before it gives up locks and
// handles; afterwards the object is ready for the next open().
#include "platform/xbase/data_file.h"
#include "platform/xbase/dbf_tail.h"
#include "platform/xbase/durable_names.h"
#include "platform/xbase/file_swap.h"
#include "platform/xbase/table_internal.h"

#include <utility>

namespace xbase
{

using namespace table_internal;

namespace
{

// Finds `base` + one of the extensions, trying the letter case of the table's own extension first.
std::string findCompanion(const std::string& dbfPath, const char* ext)
{
    const std::filesystem::path p(dbfPath);
    const std::string stem = (p.parent_path() / p.stem()).string();
    const std::string dbfExt = p.extension().string();
    const bool lowerFirst =
        !dbfExt.empty() && std::islower(static_cast<unsigned char>(dbfExt.back()));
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

} // namespace

Table::Table() = default;

Table::~Table()
{
    // Nobody is left to hear of a failure here: a caller that wrote closes the table itself.
    (void)close(nullptr);
}

void Table::setLockTimeout(int ms)
{
    setUpdateLockWaitMs(ms);
}
int Table::lockTimeout()
{
    return indexLockWait();
}

bool Table::fail(Error* err, ErrorCode code, const std::string& why) const
{
    if (err)
        err->set(code, why);
    return false;
}

TableFormat Table::format() const
{
    switch (hdr_.version) {
    case 0x83:
    case 0x8B:
    case 0x8E:
        return TableFormat::DBase3Memo;
    case 0xF5:
    case 0xFB:
        return TableFormat::FoxPro2;
    case 0x30:
    case 0x31:
    case 0x32:
        return TableFormat::VisualFoxPro;
    default:
        return TableFormat::DBase3;
    }
}

std::string Table::lastUpdate() const
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", hdr_.year, hdr_.month, hdr_.day);
    return buf;
}

bool Table::create(const std::string& path, const std::vector<FieldInfo>& fields,
                   TableFormat format, CodePage cp, Error& err, CreateMode mode)
{
    DbfHeader h;
    if (!makeDbfHeader(fields, format, cp, h, err))
        return false;
    std::string bytes = buildDbfHeader(h);
    bytes += '\x1A';
    // A table made only where none stands holds its name while its files are made: a run of
    // another workstation that replaces them (and takes the name away for a moment) is not
    // going, and none begins. A replacing create is the run's own (a copy, an export, a table
    // the user asked to have made anew) and leaves no hold record behind a cut.
    const bool onlyNew = mode == CreateMode::New;
    SwapHold hold;
    if (onlyNew && !hold.take(path, err)) {
        // A folder this user may not write, or none: said of the table, as the table's own
        // file would have been refused.
        if (!err.deniedFile.empty() && err.deniedFile != path) {
            err.code = ErrorCode::AccessDenied;
            err.message =
                "Die Tabelle " + path + " kann nicht angelegt werden: " + std::strerror(EACCES);
            err.deniedFile = path;
        }
        return false;
    }
    const int fd = createDataFile(path, O_RDWR | O_CLOEXEC | (onlyNew ? O_EXCL : 0), path);
    if (fd < 0 && onlyNew && errno == EEXIST) {
        // A link or what is no regular file at the name is told as what it is.
        struct stat st {
        };
        const bool there = ::lstat(path.c_str(), &st) == 0;
        if (there && (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode))) {
            // A link to what is no regular file (a pipe, a device) is told as such.
            struct stat target {
            };
            const bool special = !S_ISLNK(st.st_mode) ||
                                 (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode));
            const int e = special ? kNotRegularFile : kLinkedFile;
            err.set(ErrorCode::OpenFailed,
                    "Die Tabelle " + path + " kann nicht angelegt werden: " + errorText(e, path));
            if (e == kLinkedFile)
                err.deniedFile = path;
            return false;
        }
        err.set(ErrorCode::Exists,
                "Die Tabelle " + path + " besteht bereits; sie wird nicht überschrieben.");
        return false;
    }
    if (fd < 0) {
        err.set(errno == EACCES ? ErrorCode::AccessDenied : ErrorCode::OpenFailed,
                "Die Tabelle " + path + " kann nicht angelegt werden: " + errorText(errno, path));
        return false;
    }
    // A table that another program holds open is not replaced under it.
    if (!onlyNew && openMarkHeldByOther(fd, LockKind::Write)) {
        ::close(fd);
        err.set(ErrorCode::AccessDenied,
                "Die Tabelle " + path + " wird von einem anderen Programm benutzt.");
        return false;
    }
    // A new table that cannot be completed goes again: it was made here, under the hold.
    const auto dropNew = [&] {
        if (onlyNew)
            ::unlink(path.c_str());
        return false;
    };
    // The new file is on the disk before anything is saved into it, and its name with it (below).
    const bool ok = (onlyNew || ::ftruncate(fd, 0) == 0) &&
                    pwriteAll(fd, bytes.data(), bytes.size(), 0) &&
                    detail::syncData(fd, "record.sync", path);
    const int e = errno;
    ::close(fd);
    if (!ok) {
        err.set(ErrorCode::WriteFailed,
                "Die Tabelle " + path + " kann nicht geschrieben werden: " + errorText(e));
        return dropNew();
    }
    const MemoKind mk = h.memoKind();
    if (mk == MemoKind::None && !syncFolder(folderOf(path))) {
        err.set(ErrorCode::WriteFailed,
                "Die Tabelle " + path + " kann nicht angelegt werden: " + errorText(errno));
        return dropNew();
    }
    if (mk != MemoKind::None) {
        const std::filesystem::path p(path);
        const std::string ext = p.extension().string();
        const bool lower = !ext.empty() && std::islower(static_cast<unsigned char>(ext.back()));
        std::string memoExt = mk == MemoKind::Fpt ? ".FPT" : ".DBT";
        if (lower)
            for (char& c : memoExt)
                c = char(std::tolower(static_cast<unsigned char>(c)));
        const std::string memo = (p.parent_path() / p.stem()).string() + memoExt;
        if (!MemoFile::create(memo, mk, err, 64, onlyNew)) {
            // A memo file without its table is not this create's to empty: it stays, and so
            // does the table's name free.
            if (err.code == ErrorCode::Exists)
                err.message = "Die Tabelle " + path +
                              " kann nicht angelegt werden: neben ihr steht die Memodatei " + memo +
                              " ohne die Tabelle; sie wird nicht überschrieben.";
            return dropNew();
        }
    }
    return true;
}

bool Table::open(const std::string& path, ShareMode mode, bool readOnly, Error& err,
                 const OpenOptions& options)
{
    // A table still open here is closed first; what its close could not write fails this open.
    if (!close(&err))
        return false;
    // The mapping offered for this open is used by it or dropped, whatever the open's outcome.
    struct DropOffered {
        std::unique_ptr<RecordMap>& map;
        ~DropOffered() { map.reset(); }
    } dropOffered{offeredMap_};
    path_ = path;
    mode_ = mode;
    readOnly_ = readOnly;
    options_ = options;
    // A run that replaced this table's files and was cut off is undone (or finished) first.
    if (swapPending(path)) {
        const SwapRecovery r = recoverSwap(path, SwapSubject::TableFiles, options.indexFiles);
        if (r.kind == SwapRecovery::Kind::Failed) {
            fail(&err, ErrorCode::OpenFailed, r.message);
            err.deniedFile = r.deniedFile;
            return false;
        }
    }
    // An exclusive open holds the write lock on the open mark, read-only or not, so that no
    // shared open can start while it counts, copies or swaps. A write lock needs a descriptor
    // opened for writing; the table's own read-only flag still keeps every write out.
    const bool exclusive = mode == ShareMode::Exclusive;
    openNotice_.clear();
    // A run that replaces the table by a rename while it holds it (a pack, a put-back, an
    // import) lets go of the old file only after the rename: an open that found the old file
    // before the rename and takes its mark after the release holds a file no name leads to, and
    // every save into it would be lost. So the open mark counts only on the file the name still
    // names; otherwise the name is opened again, a few times, before the table counts as busy.
    bool waitedForSwap = false;
    for (int attempt = 1;; ++attempt) {
        fd_ = openDataFile(path, readOnly && !exclusive ? O_RDONLY : O_RDWR);
        bool writeMark = exclusive;
        if (fd_ < 0 && exclusive && readOnly &&
            (errno == EACCES || errno == EROFS || errno == kLinkedFile)) {
            // A file that nobody may write here (or a link, which is only read): a read lock and
            // a look for other opens is all that can be had.
            fd_ = openDataFile(path, O_RDONLY);
            writeMark = false;
        }
        if (fd_ < 0) {
            const int e = errno;
            // The name away while a run of another workstation replaces the table's files: the
            // table is being replaced, not missing. Its run is waited for (as long as a lock
            // is), then the name is opened again.
            if (e == ENOENT && !waitedForSwap && swapHeld(path)) {
                waitedForSwap = true;
                if (!waitForSwap(path, indexLockWait()))
                    return fail(&err, ErrorCode::AccessDenied, beingReplacedText(path));
                if (swapPending(path) && !swapHeld(path) &&
                    recoverSwap(path, SwapSubject::TableFiles, options.indexFiles).kind ==
                        SwapRecovery::Kind::Failed)
                    return fail(&err, ErrorCode::AccessDenied, beingReplacedText(path));
                attempt = 0;
                continue;
            }
            if (e == ENOENT && swapHeld(path))
                return fail(&err, ErrorCode::AccessDenied, beingReplacedText(path));
            // The name away while a run that replaces the table was found going: busy.
            if (attempt > 1 && e == ENOENT)
                return fail(&err, ErrorCode::AccessDenied, busyText(path));
            if (e == ENOENT)
                return fail(&err, ErrorCode::FileNotFound,
                            "Die Tabelle " + path + " ist nicht vorhanden.");
            err.set(e == EACCES || e == EROFS ? ErrorCode::AccessDenied : ErrorCode::OpenFailed,
                    "Die Tabelle " + path + " kann nicht geöffnet werden: " + errorText(e, path), e,
                    path);
            // A link is a file this user may not use for writing: the reason names its target.
            if (e == kLinkedFile)
                err.deniedFile = path;
            return false;
        }
        holdsWriteMark_ = writeMark;
        // The fault step between the open and its mark, where a run that renames over the file
        // may come in between.
        if (failAt("open.mark", path) ||
            !takeOpenMark(fd_, writeMark ? LockKind::Write : LockKind::Read, exclusive) ||
            (exclusive && !writeMark &&
             ofdLockedByOther(fd_, {kOpenMarkOffset, 1}, LockKind::Write))) {
            ::close(fd_);
            fd_ = -1;
            return fail(&err, ErrorCode::AccessDenied, busyText(path));
        }
        if (stillNamed(fd_, path))
            break;
        ::close(fd_); // its marks go with it
        fd_ = -1;
        if (attempt == kNamedOpenAttempts)
            return fail(&err, ErrorCode::AccessDenied, busyText(path));
    }
    return loadStructure(err);
}

// Reads header, record count, fields and memo file of the open descriptor fd_; closes it on
// failure.
bool Table::loadStructure(Error& err)
{
    countAfterSharedAppend_ = 0;
    const std::string& path = path_;
    const bool readOnly = readOnly_;
    const ShareMode mode = mode_;
    auto bail = [&](ErrorCode code, const std::string& why) {
        err.set(code, why);
        ::close(fd_);
        fd_ = -1;
        return false;
    };
    struct stat st {
    };
    if (fstat(fd_, &st) != 0)
        return bail(ErrorCode::ReadFailed, "Die Tabelle " + path + " kann nicht gelesen werden.");
    const uint64_t size = uint64_t(st.st_size);
    unsigned char fixed[kDbfFixedHeader] = {};
    const size_t fixedLen = size_t(std::min<uint64_t>(size, kDbfFixedHeader));
    if (fixedLen > 0 && !preadAll(fd_, fixed, fixedLen, 0))
        return bail(ErrorCode::ReadFailed, "Die Tabelle " + path + " kann nicht gelesen werden.");
    const uint32_t hl = fixedLen >= 10 ? (uint32_t(fixed[8]) | (uint32_t(fixed[9]) << 8)) : 0;
    std::string head(size_t(std::min<uint64_t>(size, std::max<uint32_t>(hl, kDbfFixedHeader))),
                     '\0');
    if (!head.empty() && !preadAll(fd_, head.data(), head.size(), 0))
        return bail(ErrorCode::ReadFailed, "Die Tabelle " + path + " kann nicht gelesen werden.");
    if (!parseDbfHeader(reinterpret_cast<const unsigned char*>(head.data()), head.size(), hdr_,
                        path, err)) {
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
        return bail(ErrorCode::CorruptHeader,
                    "Der Kopf der Tabelle " + path + " ist beschädigt (Datei zu kurz).");
    const uint64_t present = (sizeNow - hdr_.headerLength) / hdr_.recordLength;
    count_ = hdr_.recordCount;
    if (count_ > present) {
        // A crash or a broken copy: the header counts records that are not there. Readers see
        // the records that exist; a shared writer must not go on. An open that holds the table
        // alone puts the count right (and says so), so that the next shared open finds it so.
        if (mode == ShareMode::Exclusive && holdsWriteMark_ &&
            (!readOnly || options_.putCountRight)) {
            // A count that cannot be written is said; this open reads the records on file.
            const TailRepair r = fitCountToRecords(fd_, path);
            openNotice_ = r.kind == TailRepair::Kind::Failed ? r.message : tailRepairText(r, path);
        } else if (!readOnly && mode == ShareMode::Shared) {
            return bail(ErrorCode::CorruptHeader,
                        "Die Tabelle " + path + " ist beschädigt: der Kopf nennt " +
                            std::to_string(count_) + " Sätze, die Datei enthält nur " +
                            std::to_string(present) +
                            ". Die Zahl wird richtiggestellt, sobald die Tabelle allein geöffnet "
                            "wird (beim nächsten Programmstart, wenn kein anderer Arbeitsplatz "
                            "sie geöffnet hat).");
        }
        count_ = uint32_t(present);
        hdr_.recordCount = count_;
    }
    if (!readOnly && (hdr_.version == 0x8B || hdr_.version == 0x8E || hdr_.version == 0xCB ||
                      hdr_.version == 0x43 || hdr_.version == 0x63 || hdr_.version == 0xFB))
        return bail(ErrorCode::Unsupported,
                    "Die Tabelle " + path + " hat ein Format, das nur gelesen werden kann.");

    cp_ = codePageFromMark(hdr_.codePageMark, options_.codePage);
    switch (hdr_.version) {
    case 0x83:
        scheme_ = LockScheme::Clipper;
        break;
    case 0xF5:
    case 0x30:
    case 0x31:
    case 0x32:
        scheme_ = LockScheme::FoxPro;
        break;
    default:
        scheme_ = options_.lockScheme;
        break;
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
        memo_.setMemoStarts([this] { return memoStarts(); });
    }
    hideDeleted_ = options_.hideDeleted;
    window_.clear();
    // A mapping handed over from the last open of this file serves this one when it maps the
    // file that is open now and covers its records, as mapRecords would keep its own.
    if (std::unique_ptr<RecordMap> m = std::move(offeredMap_);
        m && mode == ShareMode::Exclusive && !map_ && m->dev_ == uint64_t(st.st_dev) &&
        m->ino_ == uint64_t(st.st_ino)) {
        const uint64_t end = uint64_t(hdr_.headerLength) + uint64_t(count_) * hdr_.recordLength;
        if (end <= sizeNow && end <= m->length_) {
            map_ = std::exchange(m->at_, nullptr);
            mapLength_ = m->length_;
            mapPopulated_ = m->populated_;
            mapDev_ = m->dev_;
            mapIno_ = m->ino_;
        }
    }
    Error e;
    goTop(&e);
    return true;
}

bool Table::close(Error* err)
{
    unmapRecords();
    mapRefused_ = false;
    if (fd_ < 0)
        return true;
    Error e;
    bool ok = flush(e);
    // A batch under the file lock writes its records and pages at the unlock: its result counts.
    if (Error ue; !unlockAll(&ue) && ok) {
        ok = false;
        e = ue;
    }
    for (auto& s : indexes_) {
        Error ie;
        if (s->index && !s->index->flush(ie) && ok) {
            ok = false;
            e = ie;
        }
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
    indexCache_.forget();
    sizeAfterAppend_ = 0;
    countAfterSharedAppend_ = 0;
    window_.clear();
    std::string().swap(backlogBytes_); // written at the unlock above
    std::string().swap(backlogOnFile_);
    abandonedMemos_.clear();
    keepIndexMarks_ = false;
    backlogFault_ = {};
    dirty_ = pendingInsert_ = headerDirty_ = false;
    if (!ok && err)
        *err = e;
    return ok;
}

bool Table::renamedTo(const std::string& path, Error& err)
{
    if (fd_ < 0 || mode_ != ShareMode::Exclusive || !holdsWriteMark_)
        return fail(&err, ErrorCode::AccessDenied,
                    "Die Tabelle " + path_ + " ist nicht exklusiv geöffnet.");
    if (!flush(err) || !unlockAll(&err))
        return false;
    for (auto& s : indexes_)
        if (s->index && !s->index->flush(err))
            return false;
    if (!stillNamed(fd_, path))
        return fail(&err, ErrorCode::OpenFailed,
                    "Die Tabelle " + path_ + " steht nicht unter dem Namen " + path + ".");
    indexes_.clear();
    order_ = 0;
    indexCache_.forget();
    // The memo file went with the table: it is found beside its new name, as an open finds it.
    const MemoKind mk = hdr_.memoKind();
    if (memo_.isOpen()) {
        memo_.close();
        const std::string memo = findCompanion(path, mk == MemoKind::Fpt ? ".fpt" : ".dbt");
        if (!memo_.open(memo, mk, readOnly_, false, err)) {
            closeUnchanged();
            return false;
        }
        memo_.setMemoStarts([this] { return memoStarts(); });
    }
    path_ = path;
    return true;
}

bool Table::heldElsewhere(const std::string& path)
{
    const int fd = openDataFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    // An exclusive open holds the open mark exclusively.
    const bool held = openMarkHeldByOther(fd, LockKind::Read);
    ::close(fd);
    return held;
}

bool Table::readHeader(const std::string& path, DbfHeader& out, Error& err)
{
    const int fd = openDataFile(path, O_RDONLY);
    if (fd < 0) {
        const int e = errno;
        err.set(e == ENOENT ? ErrorCode::FileNotFound : ErrorCode::OpenFailed,
                "Die Tabelle " + path + " kann nicht geöffnet werden: " + errorText(e));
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
    return parseDbfHeader(reinterpret_cast<const unsigned char*>(head.data()), head.size(), out,
                          path, err);
}

bool Table::copyStructure(const std::string& path, Error& err) const
{
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    return create(path, fields_, format(), cp_, err);
}

int Table::fieldIndex(std::string_view name) const
{
    std::string n = trim(name);
    if (std::any_of(n.begin(), n.end(),
                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        n = sys::toUtf8(sys::upperCp(sys::fromUtf8(n, cp_), cp_), cp_);
    else
        n = upper(n);
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name == n)
            return int(i);
    return -1;
}

} // namespace xbase
