// The on-disk layout of DBF tables: the header with its field descriptors, and the encoding of
// field values inside a record.
//
// Header (little-endian):
//   0      version: 0x03 dBase III / FoxBASE+ without memo, 0x83 dBase III with DBT memo,
//          0x8B / 0x8E dBase IV with memo (read only), 0xF5 FoxPro 2.x with FPT memo,
//          0x30 / 0x31 / 0x32 Visual FoxPro (memo flag in byte 28)
//   1..3   date of the last update: year - 1900, month, day
//   4..7   record count
//   8..9   header length (first record's offset)
//   10..11 record length (deletion flag + fields)
//   28     table flags (Visual FoxPro: 0x01 structural index, 0x02 memo file)
//   29     code-page mark: 0x03 = Windows 1252, 0x02 = DOS 850, 0x01 = DOS 437
//   32..   32-byte field descriptors, ended by 0x0D; Visual FoxPro then keeps a 263-byte
//          backlink area before the first record.
// Field descriptor: name (11 bytes, NUL padded), type, displacement (Visual FoxPro), length,
// decimals (a character field longer than 255 keeps the high byte there), Visual FoxPro flags.
// The records follow the header; the file ends with 0x1A after the last record.
#pragma once

#include "platform/xbase/error.h"
#include "platform/xbase/value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xbase
{

enum class TableFormat { DBase3, DBase3Memo, FoxPro2, VisualFoxPro };
enum class MemoKind { None, Dbt3, Dbt4, Fpt };

struct DbfField {
    FieldInfo info;
    int offset = 0;    // offset inside the record (the deletion flag is at 0)
    uint8_t flags = 0; // Visual FoxPro field flags (0x01 hidden system field)
};

struct DbfHeader {
    uint8_t version = 0x03;
    int year = 0, month = 0, day = 0; // last update, full year
    uint32_t recordCount = 0;
    uint32_t headerLength = 0;
    uint32_t recordLength = 0;
    uint8_t tableFlags = 0;
    uint8_t codePageMark = 0;
    std::vector<DbfField> fields; // every descriptor, hidden system fields included

    bool isVisualFoxPro() const { return version == 0x30 || version == 0x31 || version == 0x32; }
    MemoKind memoKind() const;
    bool hasMemoFields() const;
};

// Whether a field holds binary bytes (integers, currency, times, doubles, four-byte memo
// pointers, the null flags), which a blank record holds as zeros; every other field holds text,
// never a zero byte.
bool binaryField(const FieldInfo& f);

// Size of the fixed part that tells how long the whole header is.
constexpr size_t kDbfFixedHeader = 32;
// Visual FoxPro's backlink area between the field list's terminator and the first record.
constexpr size_t kVfpBacklink = 263;

// Parses a complete header (`data` holds at least the header length given in bytes 8..9, or the
// whole file when it is shorter). Checks that the descriptors agree with the record length (the
// deletion flag and the fields' lengths make it up exactly) and fit inside the header length;
// on failure returns false with NotATable or CorruptHeader and a German text naming `fileName`
// and the disagreement.
bool parseDbfHeader(const unsigned char* data, size_t size, DbfHeader& out,
                    const std::string& fileName, Error& err);

// Header bytes for a new or updated table (descriptors, terminator, backlink area).
std::string buildDbfHeader(const DbfHeader& h);

// Writes the version, date and record count part (bytes 0..11) for an update of the counters.
void encodeHeaderCounters(const DbfHeader& h, unsigned char out[12]);

// Builds the header of a new table. Checks names (1..10 characters, letters, digits, '_',
// beginning with a letter, unique), types and lengths for the format; fails with TypeMismatch
// or ValueTooLong and a German text.
bool makeDbfHeader(const std::vector<FieldInfo>& fields, TableFormat fmt, CodePage cp,
                   DbfHeader& out, Error& err);

uint8_t codePageMark(CodePage cp);
// Code page of a header mark; unknown marks (0 included) give `fallback`.
CodePage codePageFromMark(uint8_t mark, CodePage fallback);

// Julian day numbers (0 = empty date).
int32_t julianDay(int y, int m, int d);
void civilDate(int32_t jd, int& y, int& m, int& d);
// "YYYYMMDD" -> Julian day; blanks or an impossible date give 0.
int32_t julianFromDbfDate(std::string_view s);
std::string dbfDateFromJulian(int32_t jd); // 8 blanks for 0

// A number in a field of `len` characters with `dec` decimals, right-aligned, rounded half away
// from zero; false when it does not fit.
bool formatDbfNumber(double v, int len, int dec, std::string& out);
// The text snprintf's "%*.*f" makes (width `len`, `dec` decimals, the C library's radix
// character) of the double nearest to `units` / 10^dec, negated when `negative`, for a whole
// `units` below 2^50; false, `out` untouched, where it cannot be told without snprintf (larger
// or broken units, more than 15 decimals, a width of 64 or more, a radix of several bytes).
bool exactFixedText(bool negative, double units, int len, int dec, std::string& out);
// The number stored in an N/F field (blanks and junk read as 0).
double parseDbfNumber(std::string_view s);

} // namespace xbase
