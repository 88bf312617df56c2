/*
 * Converts the header of a dBase, FoxPro or Visual FoxPro table to a DbfHeader and back, and the
 * date and number text of its fields to values and back. parseDbfHeader checks bytes read from a
 * table; makeDbfHeader derives a header from a field list, and buildDbfHeader lays one out as
 * bytes. Parsing and making both count field offsets from 1, past the deletion flag, and derive
 * the record length from the same sum. Dates pass through a Julian day number in which 0 means no
 * date. Numbers take an exact whole-number route first and fall back to the C library, so their
 * text depends on the locale's radix character.
 */
#include "dbf_format.h"

#include "platform/system/codepage.h"
#include "platform/xbase/bytes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <set>

namespace xbase
{

namespace
{

using detail::get16;
using detail::get32;
using detail::put16;
using detail::put32;

// These versions change the layout: parseDbfHeader then keeps the field flags, accepts memo fields
// of 4 bytes and demands room for the backlink area.
bool isVfpVersion(uint8_t v)
{
    return v == 0x30 || v == 0x31 || v == 0x32;
}

// Must list each version that memoKind() maps to a memo file, because parseDbfHeader refuses a
// table whose version is missing here.
bool knownVersion(uint8_t v)
{
    switch (v) {
    case 0x03:
    case 0x83:
    case 0x8B:
    case 0x8E:
    case 0xF5:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0xFB:
    case 0x43:
    case 0x63:
    case 0xCB:
        return true;
    default:
        return false;
    }
}

// Checks a field's type and size for reading; the sizes that the record layout depends on.
bool plausibleField(const FieldInfo& f, bool vfp)
{
    // An unlisted type or an impossible size makes parseDbfHeader reject the whole table, since
    // one wrong length would shift each field behind it. The limit for decimals is looser than in
    // makeDbfHeader: a numeric field of length 3 with 2 decimals can be read but not created.
    switch (f.type) {
    case 'C':
        return f.length >= 1;
    case 'N':
    case 'F':
        return f.length >= 1 && f.length <= 20 && f.decimals <= f.length;
    case 'D':
        return f.length == 8;
    case 'L':
        return f.length == 1;
    case 'M':
    case 'G':
    case 'P':
        // A memo reference is either 10 characters of text or, in Visual FoxPro, a 4-byte binary
        // number.
        return f.length == 10 || (vfp && f.length == 4);
    case 'B':
        // The length alone tells the two meanings apart: 10 is a memo reference (see
        // hasMemoFields), 8 a binary value (see binaryField).
        return f.length == 10 || f.length == 8;
    case 'I':
        return f.length == 4;
    case 'Y':
    case 'T':
        return f.length == 8;
    case '0':
    case 'V':
    case 'Q':
    case 'W':
        return f.length >= 1;
    default:
        return false;
    }
}

} // namespace

// True when the field's bytes are not text, so that they must not be trimmed, converted between
// code pages or parsed as digits. For B and the memo types the length decides: M with length 10 is
// text, with length 4 binary.
bool binaryField(const FieldInfo& f)
{
    const char t = f.type;
    return t == 'I' || t == 'Y' || t == 'T' || t == '0' || (t == 'B' && f.length == 8) ||
           ((t == 'M' || t == 'G' || t == 'P') && f.length == 4);
}

// The version byte decides alone, except for Visual FoxPro, whose versions do not tell whether
// there is a memo: there the table flag or a memo field is enough. That answer therefore needs
// `fields` to be filled first.
MemoKind DbfHeader::memoKind() const
{
    switch (version) {
    case 0x83:
        return MemoKind::Dbt3;
    case 0x8B:
    case 0x8E:
    case 0xCB:
        return MemoKind::Dbt4;
    case 0xF5:
    case 0xFB:
        return MemoKind::Fpt;
    case 0x30:
    case 0x31:
    case 0x32:
        return (tableFlags & 0x02) || hasMemoFields() ? MemoKind::Fpt : MemoKind::None;
    default:
        return MemoKind::None;
    }
}

bool DbfHeader::hasMemoFields() const
{
    for (const auto& f : fields) {
        const char t = f.info.type;
        if (t == 'M' || t == 'G' || t == 'P' || (t == 'B' && f.info.length == 10))
            return true;
    }
    return false;
}

// Fills `h` from the first `size` bytes of a table. `h` is reset at once and filled step by step,
// so after a false return it may hold part of a header and must not be used.
bool parseDbfHeader(const unsigned char* d, size_t size, DbfHeader& h, const std::string& fileName,
                    Error& err)
{
    h = DbfHeader{};
    if (size < kDbfFixedHeader) {
        err.set(ErrorCode::NotATable,
                "Die Datei " + fileName + " ist keine dBase-Tabelle (Kopf zu kurz).");
        return false;
    }
    h.version = d[0];
    // Checked before the lengths, so that a file of another kind is reported as NotATable and not
    // as a table with a damaged header.
    if (!knownVersion(h.version)) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "0x%02X", h.version);
        err.set(ErrorCode::NotATable, "Die Datei " + fileName +
                                          " ist keine lesbare dBase-Tabelle (Version " + buf +
                                          ").");
        return false;
    }
    h.year = 1900 + d[1];
    h.month = d[2];
    h.day = d[3];
    h.recordCount = get32(d + 4);
    h.headerLength = get16(d + 8);
    h.recordLength = get16(d + 10);
    h.tableFlags = d[28];
    h.codePageMark = d[29];
    const bool vfp = isVfpVersion(h.version);
    auto corrupt = [&](const std::string& why) {
        err.set(ErrorCode::CorruptHeader,
                "Der Kopf der Tabelle " + fileName + " ist beschädigt (" + why + ").");
        return false;
    };
    if (h.headerLength < kDbfFixedHeader + 1)
        return corrupt("Kopflänge");
    if (h.recordLength < 1)
        return corrupt("Satzlänge");
    // The buffer may be shorter than the header it announces, as long as it can hold one field
    // descriptor of 32 bytes and the terminator; a field list that is cut off by the buffer's end
    // is refused below.
    if (size < h.headerLength && size < kDbfFixedHeader + 33)
        return corrupt("Datei zu kurz");
    // Bounds the loop by both the buffer and the header, so neither a too large header length nor
    // record data behind the header is read as fields.
    const size_t limit = std::min<size_t>(size, h.headerLength);
    size_t pos = kDbfFixedHeader;
    // Offset 0 of a record is its deletion flag. Two fields of 10 and 8 characters thus stand at 1
    // and 11, and the record length must be 19. An int is wide enough: a 16-bit header length
    // allows fewer than 2048 descriptors of at most 65535 bytes each.
    int offset = 1;
    std::set<std::string> names;
    bool terminated = false;
    while (pos < limit) {
        if (d[pos] == 0x0D) {
            terminated = true;
            break;
        }
        if (pos + 32 > limit)
            break;
        const unsigned char* fd = d + pos;
        DbfField f;
        size_t n = 0;
        // A name that fills all 11 bytes has no terminating zero, so the scan has to stop by count
        // as well.
        while (n < 11 && fd[n] != 0)
            ++n;
        std::string name(reinterpret_cast<const char*>(fd), n);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        for (char& c : name)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        f.info.name = name;
        f.info.type = char(std::toupper(fd[11]));
        f.info.length = fd[16];
        f.info.decimals = fd[17];
        if (f.info.type == 'C' || f.info.type == 'V' || f.info.type == 'Q') {
            // Clipper and FoxPro keep the high byte of long character fields in "decimals".
            f.info.length = fd[16] | (fd[17] << 8);
            f.info.decimals = 0;
        }
        // Outside Visual FoxPro this byte is not taken as flags and reads as 0.
        f.flags = vfp ? fd[18] : 0;
        f.offset = offset;
        if (name.empty())
            return corrupt("leerer Feldname");
        if (!plausibleField(f.info, vfp))
            return corrupt("Feld " + name);
        offset += f.info.length;
        h.fields.push_back(std::move(f));
        pos += 32;
    }
    if (!terminated) {
        // dBase III files of some writers omit the terminator when the header is exactly full.
        if (pos != h.headerLength || h.fields.empty())
            return corrupt("Feldliste ohne Abschluss");
    }
    if (h.fields.empty())
        return corrupt("keine Felder");
    // A record is its deletion flag and its fields, nothing else: a field list that was cut
    // (its terminator and the header length moved forward together) or that grew would read
    // every record shifted.
    if (uint32_t(offset) != h.recordLength)
        return corrupt("die Felder ergeben " + std::to_string(offset) +
                       " Zeichen je Satz, der Kopf nennt " + std::to_string(h.recordLength));
    // The field list, its terminator and Visual FoxPro's backlink area lie inside the header.
    const size_t minimumHeader =
        kDbfFixedHeader + 32 * h.fields.size() + 1 + (vfp ? kVfpBacklink : 0);
    if (h.headerLength < minimumHeader)
        return corrupt("Kopflänge " + std::to_string(h.headerLength) + " zu kurz für " +
                       std::to_string(h.fields.size()) + " Felder");
    return true;
}

// Inverse of codePageFromMark for the three code pages; Ansi1252 leaves the switch and gets the
// mark returned at the end.
uint8_t codePageMark(CodePage cp)
{
    switch (cp) {
    case CodePage::Oem437:
        return 0x01;
    case CodePage::Oem850:
        return 0x02;
    case CodePage::Ansi1252:
        break;
    }
    return 0x03;
}

// Two marks lead to Ansi1252, but codePageMark writes only 0x03 for it. A mark not listed here,
// including 0, leaves the choice to the caller's fallback.
CodePage codePageFromMark(uint8_t mark, CodePage fallback)
{
    switch (mark) {
    case 0x01:
        return CodePage::Oem437;
    case 0x02:
        return CodePage::Oem850;
    case 0x03:
    case 0x57:
        return CodePage::Ansi1252;
    default:
        return fallback;
    }
}

// Writes just the 12 bytes that hold version, date, record count and lengths; buildDbfHeader adds
// the rest. The year is stored as a distance from 1900, so 2024 becomes 124, and a year before
// 1900 becomes 0.
void encodeHeaderCounters(const DbfHeader& h, unsigned char out[12])
{
    out[0] = h.version;
    out[1] = uint8_t(std::max(0, h.year - 1900) & 0xFF);
    out[2] = uint8_t(h.month);
    out[3] = uint8_t(h.day);
    put32(out + 4, h.recordCount);
    put16(out + 8, h.headerLength);
    put16(out + 10, h.recordLength);
}

// `h.headerLength` must already cover all fields and the terminator, as makeDbfHeader computes it
// and parseDbfHeader checks it: the writes below are not bounded by the string's size.
std::string buildDbfHeader(const DbfHeader& h)
{
    // Starting from zeros gives short names their padding and leaves the reserved bytes and the
    // Visual FoxPro backlink area empty.
    std::string s(h.headerLength, '\0');
    auto* d = reinterpret_cast<unsigned char*>(s.data());
    encodeHeaderCounters(h, d);
    d[28] = h.tableFlags;
    d[29] = h.codePageMark;
    size_t pos = kDbfFixedHeader;
    for (const auto& f : h.fields) {
        unsigned char* fd = d + pos;
        // Copying at most 10 of the 11 bytes keeps the last one zero as the name's end.
        std::memcpy(fd, f.info.name.data(), std::min<size_t>(f.info.name.size(), 10));
        fd[11] = uint8_t(f.info.type);
        if (h.isVisualFoxPro())
            put32(fd + 12, uint32_t(f.offset));
        // Mirrors the split that parseDbfHeader undoes: a length of 300 is stored as 44 in the
        // length byte and 1 in the decimals byte, and 44 + 1 * 256 gives 300 again.
        if (f.info.type == 'C' && f.info.length > 255) {
            fd[16] = uint8_t(f.info.length & 0xFF);
            fd[17] = uint8_t(f.info.length >> 8);
        } else {
            fd[16] = uint8_t(f.info.length);
            fd[17] = uint8_t(f.info.decimals);
        }
        fd[18] = f.flags;
        pos += 32;
    }
    d[pos] = 0x0D;
    return s;
}

// Checks the wanted fields, normalizes them to what `fmt` can store and computes offsets, version
// and lengths for an empty table. The first bad field ends the work with `err` set, and `h` is
// then incomplete.
bool makeDbfHeader(const std::vector<FieldInfo>& fields, TableFormat fmt, CodePage cp, DbfHeader& h,
                   Error& err)
{
    h = DbfHeader{};
    if (fields.empty()) {
        err.set(ErrorCode::TypeMismatch, "Eine Tabelle braucht mindestens ein Feld.");
        return false;
    }
    const bool vfp = fmt == TableFormat::VisualFoxPro;
    bool memo = false;
    std::set<std::string> names;
    int offset = 1;
    for (const auto& in : fields) {
        DbfField f;
        f.info = in;
        // The name arrives as UTF-8 and is stored in the table's code page (a letter the code
        // page lacks becomes '?' and is refused).
        std::string& name = f.info.name;
        name = sys::upperCp(sys::fromUtf8(name, cp), cp);
        const auto bad = [&](ErrorCode code, const std::string& why) {
            err.set(code, "Feld \"" + in.name + "\": " + why);
            return false;
        };
        // Bytes from 0x80 up count as letters, which admits umlauts in the table's code page.
        const auto letter = [](char c) {
            return std::isalpha(static_cast<unsigned char>(c)) ||
                   static_cast<unsigned char>(c) >= 0x80;
        };
        if (name.empty() || name.size() > 10 || !letter(name[0]))
            return bad(ErrorCode::TypeMismatch, "ungültiger Feldname.");
        for (char c : name)
            if (!letter(c) && !std::isdigit(static_cast<unsigned char>(c)) && c != '_')
                return bad(ErrorCode::TypeMismatch, "ungültiger Feldname.");
        // Names are compared after upper-casing, so "Name" and "NAME" collide.
        if (!names.insert(name).second)
            return bad(ErrorCode::TypeMismatch, "der Name kommt doppelt vor.");
        f.info.type = char(std::toupper(static_cast<unsigned char>(f.info.type)));
        switch (f.info.type) {
        case 'C':
            // Outside Visual FoxPro the limit is 65534 because the deletion flag takes one of the
            // 65535 bytes a record may have.
            if (f.info.length < 1 || f.info.length > (vfp ? 254 : 65535 - 1))
                return bad(ErrorCode::ValueTooLong, "ungültige Länge.");
            f.info.decimals = 0;
            break;
        case 'N':
        case 'F':
            // Decimals need room for the point and one digit before it: length 5 allows up to 3
            // decimals, as in "1.234".
            if (f.info.length < 1 || f.info.length > 20 || f.info.decimals < 0 ||
                (f.info.decimals > 0 && f.info.decimals > f.info.length - 2))
                return bad(ErrorCode::ValueTooLong, "ungültige Länge oder Nachkommastellen.");
            // The two dBase III formats get N in place of F; length and decimals stay as given.
            if (f.info.type == 'F' && fmt == TableFormat::DBase3)
                f.info.type = 'N';
            if (f.info.type == 'F' && fmt == TableFormat::DBase3Memo)
                f.info.type = 'N';
            break;
        case 'D':
            // From here on, types of fixed size overwrite whatever length the caller passed
            // instead of refusing it.
            f.info.length = 8;
            f.info.decimals = 0;
            break;
        case 'L':
            f.info.length = 1;
            f.info.decimals = 0;
            break;
        case 'M':
            if (fmt == TableFormat::DBase3)
                return bad(ErrorCode::Unsupported, "Memofelder brauchen ein Format mit Memodatei.");
            f.info.length = vfp ? 4 : 10;
            f.info.decimals = 0;
            memo = true;
            break;
        case 'I':
        case 'Y':
        case 'T':
        case 'B':
            if (!vfp)
                return bad(ErrorCode::Unsupported,
                           "dieser Feldtyp gibt es nur in Visual-FoxPro-Tabellen.");
            f.info.length = f.info.type == 'I' ? 4 : 8;
            if (f.info.type != 'Y' && f.info.type != 'B')
                f.info.decimals = 0;
            if (f.info.type == 'Y')
                f.info.decimals = 4;
            break;
        default:
            return bad(ErrorCode::Unsupported,
                       std::string("unbekannter Feldtyp ") + f.info.type + ".");
        }
        f.offset = offset;
        offset += f.info.length;
        h.fields.push_back(std::move(f));
    }
    // The record length is stored in 16 bits, so a longer record could not be described by the
    // header.
    if (offset > 65535) {
        err.set(ErrorCode::ValueTooLong, "Die Sätze der Tabelle wären länger als 65535 Zeichen.");
        return false;
    }
    switch (fmt) {
    case TableFormat::DBase3:
        h.version = 0x03;
        break;
    case TableFormat::DBase3Memo:
        // Without a memo field the table gets the plain version, and memoKind() then reports that
        // no memo file belongs to it.
        h.version = memo ? 0x83 : 0x03;
        break;
    case TableFormat::FoxPro2:
        h.version = memo ? 0xF5 : 0x03;
        break;
    case TableFormat::VisualFoxPro:
        h.version = 0x30;
        h.tableFlags = memo ? 0x02 : 0x00;
        break;
    }
    const std::time_t now = std::time(nullptr);
    std::tm tmv{};
    // The date in the header is the local one, not UTC.
    localtime_r(&now, &tmv);
    h.year = tmv.tm_year + 1900;
    h.month = tmv.tm_mon + 1;
    h.day = tmv.tm_mday;
    h.recordCount = 0;
    h.recordLength = uint32_t(offset);
    h.headerLength =
        uint32_t(kDbfFixedHeader + 32 * h.fields.size() + 1 + (vfp ? kVfpBacklink : 0));
    h.codePageMark = codePageMark(cp);
    return true;
}

// Day number of a Gregorian date, with `m` from 1 to 12. The year is counted from March, which
// puts the leap day at its end: for 2000-01-01, a is 1, yy 6799 and mm 10, and the result is
// 2451545.
int32_t julianDay(int y, int m, int d)
{
    const int a = (14 - m) / 12;
    const int yy = y + 4800 - a;
    const int mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// Inverse of julianDay: takes off centuries, then years, then months of a year that starts in
// March. For 2451545 this leaves b = 67, dd = 99, e = 306 and mm = 10, which gives 2000-01-01. The
// 64-bit steps keep 4 * a from overflowing for large day numbers.
void civilDate(int32_t jd, int& y, int& m, int& d)
{
    const int64_t a = int64_t(jd) + 32044;
    const int64_t b = (4 * a + 3) / 146097;
    const int64_t c = a - 146097 * b / 4;
    const int64_t dd = (4 * c + 3) / 1461;
    const int64_t e = c - 1461 * dd / 4;
    const int64_t mm = (5 * e + 2) / 153;
    d = int(e - (153 * mm + 2) / 5 + 1);
    m = int(mm + 3 - 12 * (mm / 10));
    y = int(100 * b + dd - 4800 + mm / 10);
}

// Reads YYYYMMDD from the first 8 characters. Short, blank or malformed text and dates that do not
// exist all give 0.
int32_t julianFromDbfDate(std::string_view s)
{
    if (s.size() < 8)
        return 0;
    int v[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    size_t p = 0;
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < widths[k]; ++i, ++p) {
            const char c = s[p];
            if (c < '0' || c > '9')
                return 0;
            v[k] = v[k] * 10 + (c - '0');
        }
    }
    if (v[0] < 1 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31)
        return 0;
    // Converting back catches days the month does not have: 20230230 comes back as 2 March 2023,
    // differs from the input and gives 0.
    const int32_t jd = julianDay(v[0], v[1], v[2]);
    int y, m, d;
    civilDate(jd, y, m, d);
    return (y == v[0] && m == v[1] && d == v[2]) ? jd : 0;
}

// Counterpart of julianFromDbfDate: no date (0 or less) becomes eight blanks, and so does a year
// that would not fit four digits, so the result is always 8 characters long.
std::string dbfDateFromJulian(int32_t jd)
{
    if (jd <= 0)
        return std::string(8, ' ');
    int y, m, d;
    civilDate(jd, y, m, d);
    if (y < 0 || y > 9999)
        return std::string(8, ' ');
    char buf[40]; // room for any int, so that the compiler can see nothing is cut
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return buf;
}

namespace
{
// Below the 2^53 up to which a double holds each whole number exactly; larger amounts are left to
// snprintf in formatDbfNumber.
constexpr double kExactUnits = 1125899906842624.0; // 2^50
} // namespace

// The digits of `units` with the C library's radix character before their last `dec`, at least
// one digit before it, the sign, spaces in front up to `len`. The double nearest to units / 10^dec
// lies within units * 2^-52 / 10^dec of the quotient, so printed with `dec` decimals it gives back
// exactly `units`: this is the text printf makes of it.
bool exactFixedText(bool negative, double units, int len, int dec, std::string& out)
{
    const char* point = dec > 0 ? nl_langinfo(RADIXCHAR) : ".";
    // The range test is written as a negated condition so that NaN fails it too. A radix of
    // several bytes is refused because the layout below reserves one character. On false, `out` is
    // untouched.
    if (dec < 0 || dec > 15 || len < 0 || len >= 64 || !(units >= 0 && units < kExactUnits) ||
        units != std::floor(units) || point[0] == '\0' || point[1] != '\0')
        return false;
    uint64_t whole = uint64_t(units);
    char digits[24]; // least significant first
    int n = 0;
    do {
        digits[n++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    // Pads to at least dec + 1 digits so that one stands before the point: 5 units with 2 decimals
    // become "0.05".
    while (n <= dec)
        digits[n++] = '0';
    const int text = int(negative) + n + (dec > 0 ? 1 : 0);
    // Text wider than `len` is not cut; the result simply grows, and formatDbfNumber refuses it.
    out.assign(size_t(std::max(len, text)), ' ');
    size_t at = out.size() - size_t(text);
    if (negative)
        out[at++] = '-';
    for (int i = n - 1; i >= 0; --i) {
        out[at++] = digits[i];
        if (i == dec && dec > 0)
            out[at++] = point[0];
    }
    return true;
}

// Writes `v` right-aligned in `len` characters with `dec` decimals. Returns false, with `out`
// unchanged, for infinity, NaN or a number that does not fit.
bool formatDbfNumber(double v, int len, int dec, std::string& out)
{
    if (!std::isfinite(v))
        return false;
    // Round half away from zero; the small nudge keeps 2.675 at 2.68 as xBase runtimes do.
    const double scale = std::pow(10.0, dec);
    double r = std::fabs(v) * scale;
    // 1.005 with 2 decimals scales to just under 100.5; the nudge of about 1e-7 lifts it over the
    // half, so 101 units and "1.01" result. The nudge grows with the value because the error of
    // the scaling does too.
    r = std::floor(r + 0.5 + 1e-9 * std::max(1.0, r));
    std::string s;
    // The text of the whole units, as snprintf would print r / scale, without its cost.
    if (!exactFixedText(v < 0, r, len, dec, s)) {
        r = r / scale;
        if (v < 0)
            r = -r;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%*.*f", len, dec, r);
        s = buf;
    }
    // A small negative value may round to zero, and its sign must go: -0.3 without decimals in
    // length 5 becomes "    0".
    if (s == std::string(len - std::min(len, 2), ' ') + "-0")
        s = std::string(len - 1, ' ') + "0";
    // The same for text with decimals. Testing r keeps the sign of values such as -0.5, which also
    // contain "-0." but are not zero.
    if (s.find("-0.") != std::string::npos && r == 0.0)
        s[s.find("-0.")] = ' ';
    if (int(s.size()) > len)
        return false;
    out = std::move(s);
    return true;
}

// Accepts a comma or a point as decimal mark and skips blanks and zero bytes wherever they stand.
// An empty field and text that does not begin with a number give 0.0.
double parseDbfNumber(std::string_view s)
{
    char buf[64];
    size_t n = 0;
    for (char c : s) {
        if (c == ' ' || c == '\0')
            continue;
        if (c == ',')
            c = '.';
        if (n + 1 < sizeof buf)
            buf[n++] = c;
    }
    buf[n] = '\0';
    if (n == 0)
        return 0.0;
    // Digits with a point, as a number field holds them, where the C library reads a point:
    // up to 15 digits are a whole number that a double holds exactly, and so are the powers of
    // ten up to 10^22, so one division gives the nearest double, which is what strtod gives.
    const char* point = nl_langinfo(RADIXCHAR);
    if (point[0] == '.' && point[1] == '\0') {
        size_t at = buf[0] == '-' || buf[0] == '+' ? 1 : 0;
        uint64_t units = 0;
        int digits = 0, decimals = 0;
        bool afterPoint = false, plain = at < n;
        for (; plain && at < n; ++at) {
            const char c = buf[at];
            if (c >= '0' && c <= '9') {
                units = units * 10 + uint64_t(c - '0');
                // Counting starts at the first digit other than zero, so leading zeros do not use
                // up the 15 digits; decimals are counted even while the value is still zero.
                digits += units != 0;
                decimals += afterPoint;
            } else if (c == '.' && !afterPoint) {
                afterPoint = true;
            } else {
                plain = false;
            }
        }
        // The last condition demands at least one digit, so a lone sign or point goes to strtod.
        // "-12.50" passes with 1250 units and 2 decimals, and 1250 / 100 gives 12.5, negated at
        // the return.
        plain = plain && digits <= 15 && decimals <= 22 &&
                n > size_t(buf[0] == '-' || buf[0] == '+') + afterPoint;
        if (plain) {
            static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
            const double v = double(units) / kTens[decimals];
            return buf[0] == '-' ? -v : v;
        }
    }
    char* end = nullptr;
    // Takes what the short route declined, such as exponents or more than 15 digits. A value too
    // large for a double comes back as infinity and is turned into 0.0.
    const double v = std::strtod(buf, &end);
    return std::isfinite(v) ? v : 0.0;
}

} // namespace xbase
