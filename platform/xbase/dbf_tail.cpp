// A table's count put right (see dbf_tail.h).
#include "platform/xbase/dbf_tail.h"

#include "platform/xbase/bytes.h"
#include "platform/xbase/data_file.h"
#include "platform/xbase/dbf_format.h"
#include "platform/xbase/durable_names.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/io_count.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace xbase
{

namespace
{

// Closes the descriptor (and with it the lock on the open mark) on every path.
struct Fd {
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Records read at once while their deletion flags are looked at.
constexpr uint64_t kChunkBytes = 1 << 20;
// How many names the rest of a table may take beside it.
constexpr int kRestNames = 99;

// What the open table on `fd` is, as far as its count goes.
struct Layout {
    DbfHeader header;
    uint64_t size = 0; // of the file
};

bool readLayout(int fd, const std::string& path, Layout& out)
{
    struct stat st {
    };
    unsigned char fixed[kDbfFixedHeader];
    if (io::fstat(fd, &st) != 0 || uint64_t(st.st_size) < kDbfFixedHeader ||
        !detail::preadAll(fd, fixed, sizeof fixed, 0))
        return false;
    out.size = uint64_t(st.st_size);
    const uint32_t headerLength = detail::get16(fixed + 8);
    std::string head(std::max<size_t>(headerLength, kDbfFixedHeader), '\0');
    Error err;
    return headerLength <= out.size && detail::preadAll(fd, head.data(), head.size(), 0) &&
           parseDbfHeader(reinterpret_cast<const unsigned char*>(head.data()), head.size(),
                          out.header, path, err) &&
           out.header.recordLength != 0;
}

// A step that a test makes fail fails as a full disk would.
bool failing(std::string_view step, std::string_view path = {})
{
    if (!(path.empty() ? failAt(step) : failAt(step, path)))
        return false;
    errno = ENOSPC;
    return true;
}

bool writeCount(int fd, uint32_t count)
{
    unsigned char b[4];
    detail::put32(b, count);
    return !failing("count.header") && detail::pwriteAll(fd, b, sizeof b, 4);
}

// Copies the bytes [from, to) of the table into a new file beside it; false with `why`.
bool keepAside(int fd, const std::string& path, uint64_t from, uint64_t to, std::string& kept,
               std::string& why)
{
    int out = -1;
    std::string name;
    for (int n = 1; n <= kRestNames && out < 0; ++n) {
        name = path + ".REST" + (n == 1 ? std::string() : std::to_string(n));
        out = failing("count.rest") ? -1 : createDataFile(name, O_RDWR | O_EXCL | O_CLOEXEC, path);
        if (out < 0 && errno != EEXIST)
            break;
    }
    if (out < 0) {
        why = "die Datei " + name + " kann nicht angelegt werden: " + errorText(errno);
        return false;
    }
    const Fd closing{out};
    std::string bytes(size_t(std::min<uint64_t>(to - from, kChunkBytes)), '\0');
    for (uint64_t at = from; at < to;) {
        const size_t n = size_t(std::min<uint64_t>(to - at, bytes.size()));
        if (!detail::preadAll(fd, bytes.data(), n, off_t(at)) ||
            !detail::pwriteAll(out, bytes.data(), n, off_t(at - from))) {
            why = "die Datei " + name + " kann nicht geschrieben werden: " + errorText(errno);
            (void)::unlink(name.c_str());
            return false;
        }
        at += n;
    }
    // The rest is on the disk before the table lets go of it: a power cut after the table's end
    // was cut never takes its only copy.
    // So is its name: a power cut that kept the cut table and lost the new name would lose the
    // rest all the same.
    if (failing("count.rest.sync", name) || io::fsync(out) != 0 || !syncFolder(folderOf(name))) {
        why = "die Datei " + name +
              " kann nicht auf den Datenträger gebracht werden: " + errorText(errno);
        (void)::unlink(name.c_str());
        return false;
    }
    kept = name;
    return true;
}

// Sets the count to `count` records, which end at `end` of the file of `size` bytes, and lets
// the file end there with the end mark: what lies behind (a rest that is the end mark alone is
// none) is kept aside first. A rest that cannot be kept stays where it is; what could not be
// done goes into `out.message`. Failed when the count cannot be written (nothing changed then).
void settle(int fd, const std::string& path, uint32_t count, uint64_t end, uint64_t size,
            TailRepair::Kind kind, TailRepair& out)
{
    unsigned char last = 0;
    const bool marked =
        size == end + 1 && detail::preadAll(fd, &last, 1, off_t(end)) && last == 0x1A;
    bool keep = true;
    if (size > end && !marked) {
        out.restBytes = size - end;
        std::string why;
        if (!keepAside(fd, path, end, size, out.restFile, why)) {
            out.message = "Der Rest hinter dem letzten vollständigen Datensatz (" +
                          std::to_string(out.restBytes) +
                          " Bytes) konnte nicht aufbewahrt werden: " + why +
                          ". Er bleibt in der Tabelle stehen.";
            keep = false;
        }
    }
    if (!writeCount(fd, count)) {
        const int e = errno;
        if (!out.restFile.empty())
            (void)::unlink(out.restFile.c_str()); // the table is as it was: nothing is kept
        out.restFile.clear();
        out.restBytes = 0;
        out.kind = TailRepair::Kind::Failed;
        out.message = "Der Satzzähler der Tabelle " + path +
                      " kann nicht geschrieben werden: " + errorText(e);
        return;
    }
    out.kind = kind;
    if (!keep || marked)
        return;
    const unsigned char mark = 0x1A;
    if (failing("count.end") || io::ftruncate(fd, off_t(end)) != 0 ||
        !detail::pwriteAll(fd, &mark, 1, off_t(end))) {
        // The records are counted all the same; what lies behind them is kept aside and stays
        // unread.
        out.message =
            "Das Ende der Tabelle " + path + " kann nicht geschrieben werden: " + errorText(errno);
        return;
    }
    out.cut = size > end;
}

// Whether the record `rec` that stands at `pos` of the file lost a sector of its bytes: one of
// its pieces that begins a sector of the disk (which writes a sector whole) reads as zeros where
// only text fields stand. A writer writes a record whole; a power cut that kept the sector of
// its deletion flag may have lost a later one, which then reads as what the file's new end read
// as before: zeros.
bool lostSector(const DbfHeader& h, uint64_t pos, const char* rec)
{
    const uint64_t rl = h.recordLength;
    for (uint64_t at = (pos / kDiskSector + 1) * kDiskSector; at < pos + rl; at += kDiskSector) {
        const uint64_t from = at - pos, to = std::min(rl, from + kDiskSector);
        if (std::any_of(rec + from, rec + to, [](char c) { return c != 0; }))
            continue;
        const bool text = std::none_of(h.fields.begin(), h.fields.end(), [&](const DbfField& f) {
            const uint64_t begin = uint64_t(f.offset), end = begin + f.info.length;
            return binaryField(f.info) && begin < to && end > from;
        });
        if (text)
            return true;
    }
    return false;
}

// Records behind the count, as long as each begins with a deletion flag and lost no sector.
TailRepair keepRecordsBehindCount(int fd, const std::string& path, const Layout& l)
{
    TailRepair out;
    const DbfHeader& h = l.header;
    out.counted = h.recordCount;
    const uint64_t rl = h.recordLength;
    const uint64_t counted = h.headerLength + uint64_t(h.recordCount) * rl;
    const uint64_t size = l.size;
    if (size < counted + rl)
        return out;
    const uint64_t room = 0xFFFFFFFEull - std::min<uint64_t>(h.recordCount, 0xFFFFFFFEull);
    const uint64_t whole = std::min<uint64_t>((size - counted) / rl, room);
    uint64_t kept = 0, deleted = 0;
    std::string chunk;
    const uint64_t perChunk = std::max<uint64_t>(kChunkBytes / rl, 1);
    for (bool going = true; going && kept < whole;) {
        const uint64_t n = std::min(perChunk, whole - kept);
        chunk.resize(size_t(n * rl));
        if (!detail::preadAll(fd, chunk.data(), chunk.size(), off_t(counted + kept * rl)))
            break;
        for (uint64_t i = 0; i < n; ++i) {
            const char flag = chunk[size_t(i * rl)];
            if ((flag != ' ' && flag != '*') ||
                lostSector(h, counted + kept * rl, chunk.data() + size_t(i * rl))) {
                going = false;
                break;
            }
            ++kept;
            deleted += flag == '*' ? 1 : 0;
        }
    }
    out.kept = uint32_t(kept);
    // Room for a record behind the count that holds none (a power cut kept the file's new length
    // and lost the bytes of the record an append wrote there: the old end mark and zeros) is
    // kept aside and cut like any rest, so that no program that counts the records by the file's
    // size takes it for one.
    if (kept == 0) {
        settle(fd, path, h.recordCount, counted, size, TailRepair::Kind::Kept, out);
        return out;
    }
    out.deleted = uint32_t(deleted);
    // The records taken in are on the disk before the count that names them: a writer that died
    // may have left them unsynced.
    if (!detail::syncData(fd, "count.sync", path)) {
        out.kind = TailRepair::Kind::Failed;
        out.message = "Die Tabelle " + path +
                      " kann nicht auf den Datenträger gebracht werden: " + errorText(errno);
        return out;
    }
    settle(fd, path, h.recordCount + uint32_t(kept), counted + kept * rl, size,
           TailRepair::Kind::Kept, out);
    return out;
}

// How many of the first `records` records of the table, counted from the last one back, begin
// with no deletion flag: records whose bytes a power cut lost while the header's count that names
// them reached the disk (where the first one begins stands the old end mark, behind it what the
// file's new end reads as until its bytes are written: zeros). Looked at as far back as one chunk
// of records.
uint64_t lostAtEnd(int fd, const DbfHeader& h, uint64_t records)
{
    const uint64_t rl = h.recordLength;
    const uint64_t most = std::min<uint64_t>(records, std::max<uint64_t>(kChunkBytes / rl, 1));
    uint64_t lost = 0;
    for (char flag = 0; lost < most; ++lost)
        if (!detail::preadAll(fd, &flag, 1, off_t(h.headerLength + (records - lost - 1) * rl)) ||
            flag == ' ' || flag == '*')
            break;
    return lost;
}

TailRepair fitCount(int fd, const std::string& path, const Layout& l)
{
    TailRepair out;
    const DbfHeader& h = l.header;
    out.counted = h.recordCount;
    uint64_t present =
        std::min<uint64_t>((l.size - h.headerLength) / h.recordLength, h.recordCount);
    present -= lostAtEnd(fd, h, present);
    if (h.recordCount <= present)
        return out;
    out.onFile = uint32_t(present);
    settle(fd, path, uint32_t(present), h.headerLength + present * h.recordLength, l.size,
           TailRepair::Kind::Counted, out);
    return out;
}

// A table that is a link is only read: a count that disagrees with its records is named as
// not put right, one that agrees is Nothing.
TailRepair linkedCount(const std::string& path)
{
    TailRepair out;
    const Fd f{openDataFile(path, O_RDONLY)};
    Layout l;
    if (f.fd < 0 || !readLayout(f.fd, path, l))
        return out;
    const uint64_t counted =
        l.header.headerLength + uint64_t(l.header.recordCount) * l.header.recordLength;
    out.counted = l.header.recordCount;
    if (l.size < counted || l.size >= counted + l.header.recordLength) {
        out.kind = TailRepair::Kind::Failed;
        out.message =
            "Die Tabelle " + path + " bleibt unverändert: " + errorText(kLinkedFile, path) + ".";
    }
    return out;
}

} // namespace

bool setAsideBehindCount(int fd, const std::string& path, uint64_t end, uint64_t size,
                         std::string& why)
{
    std::string kept;
    if (!keepAside(fd, path, end, size, kept, why)) {
        why = "Hinter dem letzten gezählten Satz der Tabelle " + path + " stehen " +
              std::to_string(size - end) + " Bytes eines abgebrochenen Laufs, die nicht " +
              "aufbewahrt werden können: " + why;
        return false;
    }
    // A table that cannot be cut stays as it was, and the copy goes again; one cut whose end mark
    // cannot be written ends behind its last record all the same (the copy stays: the bytes are
    // only there).
    if (failing("count.end") || io::ftruncate(fd, off_t(end)) != 0) {
        why =
            "Das Ende der Tabelle " + path + " kann nicht geschrieben werden: " + errorText(errno);
        (void)::unlink(kept.c_str());
        return false;
    }
    const unsigned char mark = 0x1A;
    if (!detail::pwriteAll(fd, &mark, 1, off_t(end))) {
        why =
            "Das Ende der Tabelle " + path + " kann nicht geschrieben werden: " + errorText(errno);
        return false;
    }
    return true;
}

TailRepair fitCountToRecords(int fd, const std::string& path)
{
    Layout l;
    if (!readLayout(fd, path, l))
        return {};
    return fitCount(fd, path, l);
}

TailRepair putCountRight(const std::string& path)
{
    TailRepair out;
    const Fd f{openDataFile(path, O_RDWR)};
    if (f.fd < 0 && errno == kLinkedFile)
        return linkedCount(path);
    if (f.fd < 0) {
        out.kind = errno == ENOENT ? TailRepair::Kind::Nothing : TailRepair::Kind::Busy;
        return out;
    }
    // Nobody else has the table open while this holds the open mark: no writer of a batch is
    // alive, and nobody reads the count while it changes. A file that a run renamed a new one
    // over since it was opened is no longer the table: busy as while that run held it.
    if (!takeOpenMark(f.fd, LockKind::Write, true) || !stillNamed(f.fd, path)) {
        out.kind = TailRepair::Kind::Busy;
        return out;
    }
    Layout l;
    if (!readLayout(f.fd, path, l))
        return out;
    const uint64_t counted =
        l.header.headerLength + uint64_t(l.header.recordCount) * l.header.recordLength;
    return l.size < counted || lostAtEnd(f.fd, l.header, l.header.recordCount) > 0
               ? fitCount(f.fd, path, l)
               : keepRecordsBehindCount(f.fd, path, l);
}

std::string tailRepairText(const TailRepair& r, const std::string& path)
{
    std::string text;
    if (r.kind == TailRepair::Kind::Counted) {
        const uint32_t lost = r.counted - r.onFile;
        text = "Der Kopf der Tabelle " + path + " nannte " + std::to_string(r.counted) +
               " Datensätze, die Datei enthält nur " + std::to_string(r.onFile) +
               " vollständige.\r\nDie Zahl der Datensätze wurde auf " + std::to_string(r.onFile) +
               " gesetzt; " +
               (lost == 1 ? std::string("der fehlende Datensatz ist")
                          : "die fehlenden " + std::to_string(lost) + " Datensätze sind") +
               " in dieser Datei nicht mehr vorhanden (eine Datensicherung kann sie enthalten).";
    } else if (r.kind == TailRepair::Kind::Kept) {
        const uint32_t live = r.kept - r.deleted;
        if (live > 0)
            text = "In der Datenbank " + path + "\r\n" +
                   (live == 1 ? std::string("wurde 1 Datensatz")
                              : "wurden " + std::to_string(live) + " Datensätze") +
                   " eines abgebrochenen Laufs wiederhergestellt.";
    } else {
        return {};
    }
    const auto line = [&](const std::string& s) {
        if (!s.empty())
            text += (text.empty() ? "" : "\r\n") + s;
    };
    if (r.cut)
        line("Unvollständige Daten am Ende der Datei (" + std::to_string(r.restBytes) +
             " Bytes) wurden entfernt und in der Datei " + r.restFile + " aufbewahrt.");
    line(r.message);
    return text;
}

} // namespace xbase
