// Note for the index code: CodePage is now an alias of sys::CodePage (platform/system/codepage.h,
// same enumerators), so that sys::toUpperCp/toLowerCp take it directly.
//
// Values, field descriptions and the record view shared by the table engine, the expression
// evaluator and the index files.
//
// Character data inside the engine are raw bytes in the table's code page (CP1252, CP850 or
// CP437), exactly as they stand in the DBF file, so that keys sort the way other xBase software
// sorts them. Conversion to and from UTF-8 happens only at the table's field accessors.
#pragma once

#include "platform/system/codepage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace xbase
{

enum class Type : char { Character = 'C', Numeric = 'N', Date = 'D', Logical = 'L' };

struct Value {
    Type type = Type::Character;
    std::string str;  // Character: raw code-page bytes (fields keep their trailing blanks)
    double num = 0.0; // Numeric
    int32_t date = 0; // Date: Julian day number, 0 = empty date
    bool log = false; // Logical
    int length = 0;   // width of the value where known (field length, STR() width); 0 = unknown
    int decimals = 0; // Numeric: decimals where known

    static Value character(std::string s)
    {
        Value v;
        v.type = Type::Character;
        v.length = int(s.size());
        v.str = std::move(s);
        return v;
    }
    static Value numeric(double n, int len = 0, int dec = 0)
    {
        Value v;
        v.type = Type::Numeric;
        v.num = n;
        v.length = len;
        v.decimals = dec;
        return v;
    }
    static Value dateValue(int32_t julian)
    {
        Value v;
        v.type = Type::Date;
        v.date = julian;
        v.length = 8;
        return v;
    }
    static Value logical(bool b)
    {
        Value v;
        v.type = Type::Logical;
        v.log = b;
        v.length = 1;
        return v;
    }
};

// One field of a table's structure: name (upper case, at most 10 characters), type letter
// (C, N, F, D, L, M and the foreign I, Y, T, B, G, ...), length and decimals.
struct FieldInfo {
    std::string name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
};

// What an expression or an index reads from the current record.
class RecordView
{
  public:
    virtual ~RecordView() = default;
    virtual const std::vector<FieldInfo>& fieldInfos() const = 0;
    // The field as an xBase value: C as stored (padded), N/F/I/Y as number, D as Julian day,
    // L as logical, M as the memo text (raw bytes).
    virtual Value value(int fieldIndex) const = 0;
    virtual uint32_t recno() const = 0;
    virtual bool deleted() const = 0;
    // The bytes of a field as they stand in the record (its length from fieldInfos()), for a
    // caller that copies text fields as stored; nullptr where the view holds no record bytes.
    virtual const char* fieldBytes(int fieldIndex) const
    {
        (void)fieldIndex;
        return nullptr;
    }
};

// Code pages the engine knows, by their Windows numbers; the DBF header's byte 29 maps to them.
using CodePage = sys::CodePage;

} // namespace xbase
