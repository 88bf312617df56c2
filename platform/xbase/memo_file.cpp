#include "memo_file.h"

#include "platform/xbase/bytes.h"
#include "platform/xbase/data_file.h"
#include "platform/xbase/durable_names.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/file_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xbase
{

namespace
{
using detail::get32;
using detail::get32be;
using detail::preadAll;
using detail::put32;
using detail::put32be;
using detail::pwriteAll;

constexpr uint32_t kHeaderSize = 512;
constexpr uint64_t kMaxMemo = 256u * 1024u * 1024u; // longest memo we accept
// Longest text of a dBase III memo without end mark that no later memo bounds (the rest of a
// damaged file is not taken for one memo).
constexpr uint64_t kMaxUnterminated = 1024u * 1024u;
// The piece in which the headers of the memos are read.
constexpr size_t kWindow = 64 * 1024;
// The end a dBase III note cut off before its end mark gets when a note is written behind it:
// the end mark every reader stops at, and behind it the mark by which the check still tells
// the cut.
constexpr std::string_view kCutEnd{"\x1A\x1A<abgeschnitten>", 17};
// The smallest block size a FoxPro or dBase IV memo file can have: a block holds at least the
// 8-byte header of a note, and the drivers set sizes from 32 bytes on (smaller settings are
// counted in 512-byte units).
constexpr uint32_t kMinBlockSize = 32;

// Whether the 8-byte header of a FoxPro note holds nothing but zeros: no kind and no length.
// Every writer gives a note its kind (1 for text, also for an empty one), so a record pointing
// at such a block points at a note whose bytes never reached the disk (a power cut kept the
// record and the memo file's length, not the note).
bool zeroedFptBlock(const unsigned char* h)
{
    return get32be(h) == 0 && get32be(h + 4) == 0;
}

uint32_t blocksFor(uint64_t bytes, uint32_t bs)
{
    return uint32_t((bytes + bs - 1) / bs);
}

// The header of an empty memo file as create() writes it; empty for a kind it does not write.
std::string emptyHeader(MemoKind kind, uint32_t blockSize)
{
    std::string header(kHeaderSize, '\0');
    auto* h = reinterpret_cast<unsigned char*>(header.data());
    if (kind == MemoKind::Fpt) {
        if (blockSize < 1 || blockSize > 65535)
            blockSize = 64;
        put32be(h, blocksFor(kHeaderSize, blockSize));
        h[6] = uint8_t(blockSize >> 8);
        h[7] = uint8_t(blockSize);
    } else if (kind == MemoKind::Dbt3) {
        put32(h, 1);
        h[16] = 0x03; // dBase III memo version mark
    } else {
        header.clear();
    }
    return header;
}
} // namespace

MemoFile::~MemoFile()
{
    close();
}

void MemoFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool MemoFile::fail(Error& err, ErrorCode code, const std::string& why) const
{
    err.set(code, "Memodatei " + path_ + ": " + why);
    return false;
}

bool MemoFile::badBlockSize(Error& err) const
{
    // Read with another block size, every pointer would land inside other notes.
    err.set(ErrorCode::CorruptMemo, "Die Memodatei \"" + path_ +
                                        "\" ist beschädigt: ihre Blockgröße " +
                                        std::to_string(blockSize_) + " ist kleiner als " +
                                        std::to_string(kMinBlockSize) + " Bytes.");
    return false;
}

bool MemoFile::damaged(Error& err, const std::string& why) const
{
    err.set(ErrorCode::CorruptMemo, "Die Memodatei \"" + path_ + "\" ist beschädigt: " + why +
                                        ". Die Notiz wurde nicht gespeichert.");
    return false;
}

bool MemoFile::create(const std::string& path, MemoKind kind, Error& err, uint32_t blockSize,
                      bool onlyNew)
{
    const std::string header = emptyHeader(kind, blockSize);
    if (header.empty()) {
        err.set(ErrorCode::Unsupported,
                "Memodatei " + path + ": dieses Memoformat wird nicht geschrieben.");
        return false;
    }
    const int fd = createDataFile(path, O_RDWR | O_CLOEXEC | (onlyNew ? O_EXCL : O_TRUNC), path);
    if (fd < 0 && onlyNew && errno == EEXIST) {
        err.set(ErrorCode::Exists,
                "Die Memodatei " + path + " besteht bereits; sie wird nicht überschrieben.");
        return false;
    }
    if (fd < 0) {
        err.set(ErrorCode::OpenFailed,
                "Memodatei " + path + " kann nicht angelegt werden: " + errorText(errno, path));
        return false;
    }
    // The new file and its name are on the disk before a record points into it (the table
    // made with it has its name brought there by the same folder sync).
    const bool ok = pwriteAll(fd, header.data(), header.size(), 0) &&
                    detail::syncData(fd, "memo.sync", path) && syncFolder(folderOf(path));
    const int e = errno;
    ::close(fd);
    if (!ok)
        err.set(ErrorCode::WriteFailed,
                "Memodatei " + path + " kann nicht geschrieben werden: " + errorText(e));
    return ok;
}

bool MemoFile::isEmptyAsCreated() const
{
    const std::string header = emptyHeader(kind_, blockSize_);
    struct stat st {
    };
    std::string bytes(kHeaderSize, '\0');
    return fd_ >= 0 && !header.empty() && io::fstat(fd_, &st) == 0 && st.st_size == kHeaderSize &&
           preadAll(fd_, bytes.data(), bytes.size(), 0) && bytes == header;
}

bool MemoFile::open(const std::string& path, MemoKind kind, bool readOnly, bool shared, Error& err)
{
    close();
    path_ = path;
    kind_ = kind;
    readOnly_ = readOnly;
    shared_ = shared;
    starts_.clear();
    startsLoaded_ = false;
    reachLoaded_ = false;
    unsynced_ = syncFailed_ = false;
    // The memo file the name names, not one a run renamed a new file over since it was found
    // (data_file.h stillNamed).
    for (int attempt = 1;; ++attempt) {
        fd_ = openDataFile(path, readOnly ? O_RDONLY : O_RDWR);
        if (fd_ < 0 || (!failAt("open.memo", path) && stillNamed(fd_, path)))
            break;
        ::close(fd_);
        fd_ = -1;
        if (attempt == kNamedOpenAttempts)
            return fail(err, ErrorCode::AccessDenied,
                        "wird gerade von einem anderen Programm ersetzt.");
    }
    if (fd_ < 0) {
        const int e = errno;
        fail(err, e == ENOENT ? ErrorCode::FileNotFound : ErrorCode::OpenFailed,
             e == ENOENT ? "nicht vorhanden."
                         : std::string("kann nicht geöffnet werden: ") + errorText(e, path) + ".");
        if (Error::refusedForRights(e) || e == kLinkedFile)
            err.deniedFile = path;
        return false;
    }
    if (!readHeader(err)) {
        close();
        return false;
    }
    return true;
}

bool MemoFile::readHeader(Error& err)
{
    unsigned char h[32];
    if (!preadAll(fd_, h, sizeof h, 0))
        return fail(err, ErrorCode::CorruptMemo, "Kopf unvollständig.");
    switch (kind_) {
    case MemoKind::Fpt:
        nextFree_ = get32be(h);
        blockSize_ = (uint32_t(h[6]) << 8) | h[7];
        if (blockSize_ < kMinBlockSize)
            return badBlockSize(err);
        break;
    case MemoKind::Dbt3:
        nextFree_ = get32(h);
        blockSize_ = 512;
        break;
    case MemoKind::Dbt4:
        nextFree_ = get32(h);
        blockSize_ = uint32_t(h[20]) | (uint32_t(h[21]) << 8);
        if (blockSize_ == 0)
            blockSize_ = 512;
        if (blockSize_ < kMinBlockSize)
            return badBlockSize(err);
        break;
    case MemoKind::None:
        return fail(err, ErrorCode::Unsupported, "unbekanntes Memoformat.");
    }
    return true;
}

bool MemoFile::parseBlock(MemoKind kind, uint32_t bs, const unsigned char* data, size_t size,
                          uint32_t block, std::string& out, std::string& why)
{
    out.clear();
    if (block == 0)
        return true;
    const uint64_t pos = uint64_t(block) * bs;
    if (bs == 0 || pos < kHeaderSize) {
        why = "Verweis auf den Dateikopf";
        return false;
    }
    if (pos >= size) {
        why = "Verweis hinter das Dateiende";
        return false;
    }
    const unsigned char* p = data + pos;
    const size_t avail = size_t(size - pos);
    if (kind == MemoKind::Fpt) {
        if (avail < 8) {
            why = "Blockkopf unvollständig";
            return false;
        }
        const uint32_t len = get32be(p + 4);
        if (zeroedFptBlock(p)) {
            why = "Notiz verloren (der Block enthält nur Nullen)";
            return false;
        }
        if (len > avail - 8 || len > kMaxMemo) {
            why = "Länge reicht über das Dateiende";
            return false;
        }
        out.assign(reinterpret_cast<const char*>(p + 8), len);
        return true;
    }
    if (kind == MemoKind::Dbt4 && avail >= 8 && p[0] == 0xFF && p[1] == 0xFF && p[2] == 0x08 &&
        p[3] == 0x00) {
        const uint32_t len = get32(p + 4);
        if (len < 8 || len - 8 > avail - 8 || len > kMaxMemo) {
            why = "Länge reicht über das Dateiende";
            return false;
        }
        out.assign(reinterpret_cast<const char*>(p + 8), len - 8);
        return true;
    }
    // dBase III: text up to the first 0x1A; a note without one lost its end (read() says why).
    const auto* end =
        static_cast<const unsigned char*>(std::memchr(p, 0x1A, std::min<size_t>(avail, kMaxMemo)));
    out.assign(reinterpret_cast<const char*>(p),
               end ? size_t(end - p) : std::min<size_t>(avail, kMaxMemo));
    if (!end)
        why = "Notiz ohne Endezeichen abgeschnitten";
    return end != nullptr;
}

bool MemoFile::read(uint32_t block, std::string& out, Error& err, bool* cut) const
{
    out.clear();
    if (cut)
        *cut = false;
    if (block == 0)
        return true;
    if (fd_ < 0)
        return fail(err, ErrorCode::CorruptMemo, "nicht geöffnet.");
    uint64_t size = 0;
    if (!io::fileSize(fd_, size))
        return fail(err, ErrorCode::ReadFailed, "Lesefehler.");
    const uint64_t pos = uint64_t(block) * blockSize_;
    if (pos < kHeaderSize || pos >= size)
        return fail(err, ErrorCode::CorruptMemo,
                    "Verweis auf Block " + std::to_string(block) + " liegt außerhalb der Datei.");
    if (kind_ == MemoKind::Fpt || kind_ == MemoKind::Dbt4) {
        unsigned char h[8];
        if (size - pos < 8 || !preadAll(fd_, h, 8, off_t(pos)))
            return fail(err, ErrorCode::CorruptMemo,
                        "Block " + std::to_string(block) + " ist unvollständig.");
        uint64_t len;
        if (kind_ == MemoKind::Fpt) {
            len = get32be(h + 4);
            if (zeroedFptBlock(h)) {
                // Read as it stands it would pass for an empty note: it is named as lost, as a
                // dBase III note that lost its end mark is, and a copy takes it as empty.
                if (cut)
                    *cut = true;
                return fail(err, ErrorCode::CorruptMemo,
                            "die Notiz in Block " + std::to_string(block) +
                                " ist verloren (der Block enthält nur Nullen).");
            }
        } else if (h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00) {
            len = get32(h + 4);
            if (len < 8)
                return fail(err, ErrorCode::CorruptMemo,
                            "Block " + std::to_string(block) + " hat eine ungültige Länge.");
            len -= 8;
        } else {
            goto dbt3; // a dBase IV file may hold dBase III style memos
        }
        if (len > size - pos - 8 || len > kMaxMemo)
            return fail(err, ErrorCode::CorruptMemo,
                        "Block " + std::to_string(block) + " reicht über das Dateiende hinaus.");
        out.resize(size_t(len));
        if (len > 0 && !preadAll(fd_, out.data(), size_t(len), off_t(pos + 8))) {
            out.clear();
            return fail(err, ErrorCode::ReadFailed, "Lesefehler.");
        }
        return true;
    }
dbt3 : {
    // Text up to the first 0x1A. A memo that runs past its first block ends at the latest
    // where the next memo of a record starts: a memo that lost its end mark does not take
    // the memos after it along.
    uint64_t limit = std::min<uint64_t>(size, pos + kMaxMemo);
    bool asked = false, byNext = false, found = false;
    uint64_t at = pos;
    char buf[4096];
    while (at < limit) {
        const size_t chunk = asked ? sizeof buf : std::min<size_t>(sizeof buf, blockSize_);
        const size_t n = size_t(std::min<uint64_t>(chunk, limit - at));
        if (!preadAll(fd_, buf, n, off_t(at)))
            return fail(err, ErrorCode::ReadFailed, "Lesefehler.");
        const void* e = std::memchr(buf, 0x1A, n);
        if (e) {
            const size_t len = size_t(static_cast<const char*>(e) - buf);
            out.append(buf, len);
            found = true;
            at += len;
            break;
        }
        out.append(buf, n);
        at += n;
        if (!asked) {
            asked = true;
            const uint64_t next = uint64_t(nextMemoStart(block)) * blockSize_;
            if (next > pos && next < limit) {
                limit = std::max(next, at);
                byNext = true;
            }
        }
    }
    // No end mark: a rest that no later memo bounds is cut. The block padding is no text (an
    // end mark written behind a memo that had none follows its padding).
    if (!found && !byNext && out.size() > kMaxUnterminated)
        out.resize(kMaxUnterminated);
    // Zeros before its text or inside it (not the padding behind a text that lost its end mark),
    // or nothing but zeros, are a part of the note that was lost.
    const bool anyBytes = !out.empty();
    while (!out.empty() && out.back() == '\0')
        out.pop_back();
    const bool zeros = out.find('\0') != std::string::npos || (anyBytes && out.empty());
    // A note that runs to the end of the file without its end mark, or whose end is the one a
    // cut note got when a note was written behind it, lost its end: what is left of it stays in
    // `out`, and the read names it as cut rather than pass it off as the whole note.
    if (found ? cutEndAt(at) : !byNext) {
        if (cut)
            *cut = true;
        return fail(err, ErrorCode::CorruptMemo,
                    "die Notiz in Block " + std::to_string(block) +
                        " ist abgeschnitten (ihr Endezeichen fehlt; lesbar sind " +
                        std::to_string(out.size()) + " Zeichen).");
    }
    return !zeros || lostInPart(block, err, cut);
}
}

bool MemoFile::lostInPart(uint32_t block, Error& err, bool* cut) const
{
    // A text note never holds a zero byte: zeros inside one (or where a dBase III note has no
    // end mark before the next note) are a sector of it that a power cut lost while the record
    // pointing at it stayed. What is left of it stays readable for a copy.
    if (cut)
        *cut = true;
    return fail(err, ErrorCode::CorruptMemo,
                "die Notiz in Block " + std::to_string(block) +
                    " ist zum Teil verloren (sie enthält Nullbytes).");
}

bool MemoFile::readForCopy(uint32_t block, std::string& out, Error& err) const
{
    bool cut = false;
    if (read(block, out, err, &cut) || cut)
        return true;
    if (!lost(block))
        return false;
    out.clear();
    return true;
}

bool MemoFile::cutEndAt(uint64_t at) const
{
    std::string tail(kCutEnd.size(), '\0');
    return preadAll(fd_, tail.data(), tail.size(), off_t(at)) && tail == kCutEnd;
}

void MemoFile::setMemoStarts(std::function<std::vector<uint32_t>()> source)
{
    startsSource_ = std::move(source);
    starts_.clear();
    startsLoaded_ = false;
    reachLoaded_ = false;
}

void MemoFile::loadStarts() const
{
    if (startsLoaded_ || !startsSource_)
        return;
    starts_ = startsSource_();
    std::sort(starts_.begin(), starts_.end());
    startsLoaded_ = true;
}

uint32_t MemoFile::nextMemoStart(uint32_t block) const
{
    loadStarts();
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), block);
    return it == starts_.end() ? 0 : *it;
}

bool MemoFile::onlyPointerAt(uint32_t block, uint32_t count) const
{
    loadStarts();
    const auto from = std::lower_bound(starts_.begin(), starts_.end(), block);
    const auto to = std::lower_bound(from, starts_.end(), uint64_t(block) + count,
                                     [](uint32_t s, uint64_t v) { return s < v; });
    if (to != from && (to - from != 1 || *from != block))
        return false;
    if (kind_ != MemoKind::Fpt)
        return true; // a dBase III memo is read no further than the next memo's start
    // Nor does a FoxPro memo that starts before run into them by its length.
    if (!reachLoaded_)
        return false;
    const auto before = std::lower_bound(claims_.begin(), claims_.end(), block,
                                         [](const auto& c, uint32_t b) { return c.first < b; });
    return before == claims_.begin() || (before - 1)->second <= block;
}

bool MemoFile::endMarkWithin(uint64_t from, uint64_t to) const
{
    char buf[4096];
    for (uint64_t at = from; at < to && at - from < kMaxMemo;) {
        const size_t n = size_t(std::min<uint64_t>(sizeof buf, to - at));
        if (!preadAll(fd_, buf, n, off_t(at)))
            return true; // unreadable: nothing is written on a guess
        if (std::memchr(buf, 0x1A, n))
            return true;
        at += n;
    }
    return false;
}

void MemoFile::loadClaims(uint64_t fileSize) const
{
    if (reachLoaded_)
        return;
    reachLoaded_ = true;
    cut_ = 0;
    claims_.clear();
    // The headers are read in large pieces, in the order of the blocks.
    std::string window;
    uint64_t windowAt = 0;
    const uint32_t first = blocksFor(kHeaderSize, blockSize_);
    for (const uint32_t s : starts_) {
        const uint64_t pos = uint64_t(s) * blockSize_;
        if (s < first || pos + 8 > fileSize)
            continue; // in the header or lost: no length to go by
        if (pos < windowAt || pos + 8 > windowAt + window.size()) {
            windowAt = pos;
            window.resize(size_t(std::min<uint64_t>(kWindow, fileSize - pos)));
            if (!preadAll(fd_, window.data(), window.size(), off_t(pos))) {
                window.clear();
                continue;
            }
        }
        const uint64_t len =
            get32be(reinterpret_cast<const unsigned char*>(window.data()) + (pos - windowAt) + 4);
        if (pos + 8 + len > fileSize && cut_ == 0)
            cut_ = s;
        if (len > kMaxMemo)
            continue;
        const uint64_t end = s + uint64_t(blocksFor(8 + len, blockSize_));
        claims_.emplace_back(s, std::max(end, claims_.empty() ? 0 : claims_.back().second));
    }
}

bool MemoFile::lost(uint32_t block) const
{
    uint64_t size = 0;
    const uint64_t pos = uint64_t(block) * blockSize_;
    const uint64_t headerEnd = kind_ == MemoKind::Fpt ? 8 : 1;
    return block != 0 && fd_ >= 0 && io::fileSize(fd_, size) &&
           (pos < kHeaderSize || pos + headerEnd > size);
}

bool MemoFile::noteEnd(uint32_t block, uint64_t& end, std::string& why) const
{
    uint64_t size = 0;
    if (fd_ < 0 || !io::fileSize(fd_, size)) {
        why = "Lesefehler";
        return false;
    }
    const uint64_t pos = uint64_t(block) * blockSize_;
    end = pos;
    if (block == 0 || pos < kHeaderSize || pos >= size)
        return true; // no note there: read() names it
    unsigned char h[8];
    const bool header = size - pos >= 8 && preadAll(fd_, h, 8, off_t(pos));
    if (kind_ == MemoKind::Fpt) {
        if (header)
            end = pos + 8 + get32be(h + 4);
        return true; // a header or length past the end: read() names it
    }
    if (kind_ == MemoKind::Dbt4 && header && h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 &&
        h[3] == 0x00) {
        end = pos + get32(h + 4);
        return true;
    }
    // dBase III: the text runs to its end mark.
    char buf[4096];
    for (uint64_t at = pos; at < size && at - pos <= kMaxMemo;) {
        const size_t n = size_t(std::min<uint64_t>(sizeof buf, size - at));
        if (!preadAll(fd_, buf, n, off_t(at))) {
            why = "Lesefehler";
            return false;
        }
        if (const void* e = std::memchr(buf, 0x1A, n)) {
            end = at + uint64_t(static_cast<const char*>(e) - buf) + 1;
            if (cutEndAt(end - 1))
                break; // the end a cut note got
            return true;
        }
        at += n;
    }
    why = "die Notiz in Block " + std::to_string(block) + " ist abgeschnitten";
    return false;
}

bool MemoFile::placeNewMemo(uint32_t need, uint32_t& target, Error& err)
{
    loadStarts();
    uint64_t size = 0;
    if (!io::fileSize(fd_, size))
        return fail(err, ErrorCode::ReadFailed, "Lesefehler.");
    const uint32_t first = blocksFor(kHeaderSize, blockSize_);
    // A record that points at or past the end keeps a lost note: its text is gone, and it costs
    // that note alone. A new note never comes to lie on a lost one's block (that record would
    // show the new text) nor behind the highest lost one (the file would grow by whatever the
    // damage says): it goes to the end of the file, past each lost block it would cover, and a
    // lost block that so comes to lie inside the file gets an empty note.
    const uint64_t headerEnd = kind_ == MemoKind::Fpt ? 8 : 1;
    const auto inFile = [&](uint32_t s) { return uint64_t(s) * blockSize_ + headerEnd <= size; };
    uint64_t reach = 0;
    for (auto it = starts_.rbegin(); it != starts_.rend(); ++it)
        if (inFile(*it)) {
            reach = uint64_t(*it) + 1;
            break;
        }
    if (kind_ == MemoKind::Fpt) {
        // A FoxPro note that claims more than the file holds was cut (or its length damaged):
        // a new note at the end would come to lie under its claim. Nothing is written while the
        // file is so damaged; the cut note stays an error until the file is repaired (pack).
        loadClaims(size);
        if (cut_ != 0)
            return damaged(err, "die Notiz in Block " + std::to_string(cut_) +
                                    " reicht über das Dateiende hinaus");
    } else {
        // Only the last dBase III note inside the file runs on into what is written behind the
        // end: one cut off before its end mark gets one there, with the cut mark behind it, so
        // that it costs that note's lost end alone and the check still names it.
        const auto behind =
            size == 0 ? starts_.begin()
                      : std::upper_bound(starts_.begin(), starts_.end(), (size - 1) / blockSize_,
                                         [](uint64_t v, uint32_t s) { return v < s; });
        if (behind != starts_.begin() && *(behind - 1) >= first &&
            !endMarkWithin(uint64_t(*(behind - 1)) * blockSize_, size)) {
            if (!put(kCutEnd.data(), kCutEnd.size(), size))
                return fail(err, ErrorCode::WriteFailed, "Schreibfehler.");
            size += kCutEnd.size();
        }
    }
    const uint32_t byEnd = blocksFor(size, blockSize_);
    uint64_t at = std::max<uint64_t>({first, byEnd, reach});
    for (auto it = std::lower_bound(starts_.begin(), starts_.end(), at);
         it != starts_.end() && *it < at + need; ++it)
        at = uint64_t(*it) + 1;
    if (at >= 0xFFFFFFFFull / blockSize_)
        return fail(err, ErrorCode::WriteFailed, "Memodatei ist voll.");
    target = uint32_t(at);
    // Lost notes that now come to lie inside the file read as empty notes.
    std::string empty(kind_ == MemoKind::Fpt ? 8 : 2, '\0');
    if (kind_ == MemoKind::Fpt)
        put32be(reinterpret_cast<unsigned char*>(empty.data()), 1);
    else
        empty = "\x1A\x1A";
    for (auto it = std::lower_bound(starts_.begin(), starts_.end(), byEnd);
         it != starts_.end() && *it < target; ++it)
        if (!put(empty.data(), empty.size(), uint64_t(*it) * blockSize_))
            return fail(err, ErrorCode::WriteFailed, "Schreibfehler.");
    return true;
}

bool MemoFile::endAbandoned(uint32_t block, Error& err)
{
    if (fd_ < 0 || readOnly_ || kind_ != MemoKind::Dbt3 ||
        block <= blocksFor(kHeaderSize, blockSize_))
        return true;
    // Under the memo lock, as every write of the file: another writer may be placing a memo at
    // the block meanwhile.
    if (shared_ && !ofdLockTimed(fd_, kMemoUpdateLock, LockKind::Write, updateLockWaitMs()))
        return fail(err, ErrorCode::LockFailed, "kann nicht gesperrt werden.");
    const auto memoLock = heldRange(fd_, kMemoUpdateLock, shared_);
    uint64_t size = 0;
    if (!io::fileSize(fd_, size))
        return fail(err, ErrorCode::ReadFailed, "Lesefehler.");
    const uint64_t pos = uint64_t(block) * blockSize_;
    if (pos + 2 > size)
        return true;
    // A memo that reaches the block before ends there when that block holds an end mark.
    std::string before(blockSize_, '\0');
    if (!preadAll(fd_, before.data(), before.size(), off_t(pos - blockSize_)))
        return fail(err, ErrorCode::ReadFailed, "Lesefehler.");
    if (before.find('\x1A') != std::string::npos)
        return true;
    if (startsSource_) {
        const std::vector<uint32_t> starts = startsSource_();
        if (std::find(starts.begin(), starts.end(), block) != starts.end())
            return true; // still some record's memo
    }
    if (!put("\x1A\x1A", 2, pos))
        return fail(err, ErrorCode::WriteFailed, "Schreibfehler.");
    return true;
}

uint32_t MemoFile::usedBlocks(uint32_t block, Error& err) const
{
    std::string old;
    Error e;
    if (block == 0 || !read(block, old, e))
        return 0;
    (void)err;
    if (kind_ == MemoKind::Fpt)
        return blocksFor(8 + old.size(), blockSize_);
    return blocksFor(old.size() + 2, blockSize_);
}

bool MemoFile::write(uint32_t& block, std::string_view text, Error& err)
{
    if (fd_ < 0 || readOnly_)
        return fail(err, ErrorCode::AccessDenied, "nur zum Lesen geöffnet.");
    if (kind_ == MemoKind::Dbt4)
        return fail(err, ErrorCode::Unsupported, "dBase-IV-Memos werden nur gelesen.");
    if (text.empty()) {
        block = 0;
        return true;
    }
    if (text.size() > kMaxMemo)
        return fail(err, ErrorCode::ValueTooLong, "Memotext zu lang.");
    std::string data;
    if (kind_ == MemoKind::Fpt) {
        data.resize(8);
        auto* h = reinterpret_cast<unsigned char*>(data.data());
        put32be(h, 1);
        put32be(h + 4, uint32_t(text.size()));
        data.append(text);
    } else {
        data.assign(text);
        data.append("\x1A\x1A", 2);
    }
    const uint32_t need = blocksFor(data.size(), blockSize_);
    data.resize(size_t(need) * blockSize_, '\0');

    // The records' pointers and what FoxPro memos claim beyond the end, read once per open and
    // before the lock is taken.
    loadStarts();
    if (kind_ == MemoKind::Fpt && !reachLoaded_) {
        uint64_t size = 0;
        if (io::fileSize(fd_, size))
            loadClaims(size);
    }
    const LockRange upd = kMemoUpdateLock;
    if (shared_ && !ofdLockTimed(fd_, upd, LockKind::Write, updateLockWaitMs()))
        return fail(err, ErrorCode::LockFailed, "kann nicht gesperrt werden.");
    const auto memoLock = heldRange(fd_, upd, shared_);
    // A note rewritten in its own blocks leaves the header's next-free pointer where another
    // writer may have moved it since: the header is read under the lock. A new note goes behind
    // the end of the file whatever the pointer says, and the pointer goes behind the note: what
    // the header held then changes nothing, and it is not read.
    const bool inPlace = block != 0 && need <= usedBlocks(block, err) && onlyPointerAt(block, need);
    if (shared_ && inPlace && !readHeader(err))
        return false;

    if (appending_ && block == 0) {
        const uint32_t target = std::max(nextFree_, blocksFor(kHeaderSize, blockSize_));
        if (uint64_t(target) + need > 0xFFFFFFFFull / blockSize_)
            return fail(err, ErrorCode::WriteFailed, "Memodatei ist voll.");
        if (!appended_.empty() && appendFrom_ + appended_.size() / blockSize_ != target &&
            !spillAppends(err))
            return false;
        if (appended_.empty())
            appendFrom_ = target;
        appended_ += data;
        nextFree_ = target + need;
        if (startsLoaded_)
            starts_.insert(std::upper_bound(starts_.begin(), starts_.end(), target), target);
        block = target;
        return appended_.size() < (size_t(1) << 20) || spillAppends(err);
    }
    uint32_t target = 0;
    if (inPlace)
        target = block;
    else {
        // Never trust a next-free pointer: one into the header or into data already there would
        // overwrite memos, one beyond the end (damage) would let the file grow by the gap.
        if (!placeNewMemo(need, target, err))
            return false;
        if (uint64_t(target) + need > 0xFFFFFFFFull / blockSize_)
            return fail(err, ErrorCode::WriteFailed, "Memodatei ist voll.");
        if (nextFree_ > target)
            nextFree_ = target; // the header is set right below
    }
    if (!put(data.data(), data.size(), uint64_t(target) * blockSize_))
        return fail(err, ErrorCode::WriteFailed, "Schreibfehler.");
    if (target + need > nextFree_ || target != block) {
        const uint32_t newNext = std::max(nextFree_, target + need);
        if (newNext != nextFree_) {
            if (!writeNextFree(newNext, err))
                return false;
            nextFree_ = newNext;
        }
    }
    if (startsLoaded_ && target != block)
        starts_.insert(std::upper_bound(starts_.begin(), starts_.end(), target), target);
    block = target;
    return true;
}

bool MemoFile::beginAppends(Error& err)
{
    if (fd_ < 0 || readOnly_ || shared_ || kind_ == MemoKind::Dbt4)
        return fail(err, ErrorCode::AccessDenied, "nicht zum Anhängen geöffnet.");
    // Where write() places a new memo; a header pointer beyond the end is damage and is set
    // right with the first memo.
    headerNextFree_ = nextFree_;
    if (!placeNewMemo(1, nextFree_, err))
        return false;
    appending_ = true;
    appended_.clear();
    return true;
}

bool MemoFile::spillAppends(Error& err)
{
    if (!appended_.empty()) {
        if (!put(appended_.data(), appended_.size(), uint64_t(appendFrom_) * blockSize_))
            return fail(err, ErrorCode::WriteFailed, "Schreibfehler.");
        appendFrom_ += uint32_t(appended_.size() / blockSize_);
        appended_.clear();
    }
    if (nextFree_ != headerNextFree_) {
        if (!writeNextFree(nextFree_, err))
            return false;
        headerNextFree_ = nextFree_;
    }
    return true;
}

bool MemoFile::writeNextFree(uint32_t next, Error& err)
{
    unsigned char h[4];
    if (kind_ == MemoKind::Fpt)
        put32be(h, next);
    else
        put32(h, next);
    if (!put(h, 4, 0))
        return fail(err, ErrorCode::WriteFailed, "Schreibfehler.");
    return true;
}

bool MemoFile::put(const void* data, size_t n, uint64_t pos)
{
    // Whatever reaches the file from here on, in part or whole, waits for the next sync.
    unsynced_ = true;
    return pwriteAll(fd_, data, n, off_t(pos));
}

bool MemoFile::sync(Error& err)
{
    if (fd_ < 0 || !unsynced_)
        return true;
    if (syncFailed_ || !detail::syncData(fd_, "memo.sync", path_)) {
        // A failed sync may have dropped the writes it was to bring to the disk while the
        // system now takes them for written: a later sync would answer for them without
        // writing them again. No record may point at what was written since the last good
        // sync, so this open brings nothing more to the disk as written.
        if (!syncFailed_)
            syncError_ = std::strerror(errno);
        syncFailed_ = true;
        return fail(err, ErrorCode::WriteFailed, "Schreibfehler: " + syncError_);
    }
    unsynced_ = false;
    return true;
}

bool MemoFile::finishAppends(Error& err)
{
    if (!appending_)
        return true;
    appending_ = false;
    return spillAppends(err);
}

} // namespace xbase
