// Table: reading and writing field values of the current record (see table.h).
//
// Values cross this edge as UTF-8 and are stored in the table's code page. Every put needs the
// table writable (and the record locked on a shared table) and changes the record buffer only;
// the record goes to the file with the next flush. Memo text goes to the memo file at once; on a
// shared table always to new blocks, so that the record on file keeps its old text until the
// changed record is written. A value of the wrong kind (no date, no number, no logical) is
// refused with an error and leaves the buffer unchanged.
#include "platform/xbase/table_internal.h"

namespace xbase
{

using namespace table_internal;

// Decodes the bytes of a record into typed values and encodes new values into the buffer of the
// current record. Reads go through valueOf, which works on any record image by way of the field
// offsets; value applies it to rec_, and the typed getters build on that. The put methods check
// the field and that the table is writable, convert the value, and end in putRaw, which copies the
// bytes into rec_ and sets dirty_. Text inside a Value stays in the table's code page, so
// getString, getMemo and putString are where UTF-8 is converted. The overloads that take a name
// look up the index first.
Value Table::valueOf(std::string_view rec, int i) const
{
    if (i < 0 || i >= int(fields_.size()) || rec.size() < hdr_.recordLength)
        return Value{};
    const FieldInfo& f = fields_[size_t(i)];
    const char* p = rec.data() + offsets_[size_t(i)];
    switch (f.type) {
    case 'C':
        return Value::character(std::string(p, size_t(f.length)));
    case 'N':
    case 'F':
        return Value::numeric(parseDbfNumber(std::string_view(p, size_t(f.length))), f.length,
                              f.decimals);
    case 'I':
        return Value::numeric(rdLe32(p), 11, 0);
    case 'Y':
        // Stored as a whole count of ten-thousandths: 12345678 reads as 1234.5678. A double is
        // exact up to 2^53, so very large amounts can lose their last digits here.
        return Value::numeric(double(rdLe64(p)) / 10000.0, 20, 4);
    case 'B':
        // The letter B has two meanings: with length 8 the field holds a binary double, with
        // another length a memo pointer, which falls through to the memo types. The bytes are
        // copied because p need not be aligned for a double. NaN and infinity read as 0.
        if (f.length == 8) {
            double d;
            std::memcpy(&d, p, 8);
            return Value::numeric(std::isfinite(d) ? d : 0.0, 20, f.decimals);
        }
        [[fallthrough]];
    case 'M':
    case 'G':
    case 'P': {
        uint32_t block = 0;
        std::string text;
        // A memo error ends here, since a Value has no room for it: the caller sees just the text.
        // Code that must tell an empty memo from an unreadable one uses getMemo.
        Error e;
        if (memo_.isOpen() && memoPointer(p, f.length, block))
            memo_.read(block, text, e);
        Value v = Value::character(std::move(text));
        return v;
    }
    case 'D':
        return Value::dateValue(julianFromDbfDate(std::string_view(p, 8)));
    case 'T':
        // Takes the day from the first four bytes. The time of day in the next four does not fit
        // in the Value; getString reads it from the buffer itself.
        return Value::dateValue(rdLe32(p));
    case 'L':
        // Every other byte, a blank included, counts as false, so a field that was never filled
        // cannot be told from a stored F.
        return Value::logical(*p == 'T' || *p == 't' || *p == 'Y' || *p == 'y');
    default:
        return Value::character(std::string(p, size_t(f.length)));
    }
}

Value Table::value(int i) const
{
    return valueOf(rec_, i);
}

bool Table::deleted() const
{
    return !eof_ && !rec_.empty() && rec_[0] == '*';
}

std::string Table::rawField(int i) const
{
    if (i < 0 || i >= int(fields_.size()))
        return {};
    // Code page bytes as they stand in the record, padding included.
    return rec_.substr(size_t(offsets_[size_t(i)]), size_t(fields_[size_t(i)].length));
}

std::string Table::getString(int i) const
{
    if (i < 0 || i >= int(fields_.size()))
        return {};
    const FieldInfo& f = fields_[size_t(i)];
    const Value v = value(i);
    char buf[64];
    switch (f.type) {
    case 'C':
        return sys::toUtf8(v.str, cp_);
    case 'M':
    case 'G':
    case 'P':
        return sys::toUtf8(v.str, cp_);
    case 'N':
    case 'F':
        // Taken from the stored digits and not from v.num, so the text shows the number just as
        // the record has it, without a detour through a double.
        return trim(rawField(i));
    case 'I':
        return std::to_string(int64_t(v.num));
    case 'Y':
        std::snprintf(buf, sizeof buf, "%.4f", v.num);
        return buf;
    case 'B':
        // Such a field was read as a memo by valueOf, so the text is in v.str and v.num means
        // nothing.
        if (f.length != 8)
            return sys::toUtf8(v.str, cp_);
        std::snprintf(buf, sizeof buf, "%.*f", f.decimals, v.num);
        return buf;
    case 'D':
        return v.date ? dbfDateFromJulian(v.date) : std::string();
    case 'T': {
        if (!v.date)
            return {};
        // The second half of the field holds milliseconds since midnight. 45296789 gives 45296
        // seconds and so 12:34:56; the fraction is dropped. The clamp keeps a damaged value within
        // 00:00:00 to 23:59:59, so the text always has two digits for each part.
        const int32_t ms = rdLe32(rec_.data() + offsets_[size_t(i)] + 4);
        const int secs = std::clamp(ms / 1000, 0, 86399);
        std::snprintf(buf, sizeof buf, "%s%02d%02d%02d", dbfDateFromJulian(v.date).c_str(),
                      secs / 3600, secs / 60 % 60, secs % 60);
        return buf;
    }
    case 'L':
        return v.log ? "T" : "F";
    default:
        return sys::toUtf8(rawField(i), cp_);
    }
}

std::string Table::getString(std::string_view name) const
{
    // An unknown name gives a negative index, which the indexed getter answers with an empty
    // string. A misspelt name is therefore silent on reading, whereas the put overloads report it.
    return getString(fieldIndex(name));
}
std::string Table::getTrimmed(std::string_view name) const
{
    return rtrim(getString(fieldIndex(name)));
}
double Table::getDouble(int i) const
{
    const Value v = value(i);
    // No conversion is tried: a character field that holds digits gives 0.0 as well.
    return v.type == Type::Numeric ? v.num : 0.0;
}
double Table::getDouble(std::string_view name) const
{
    return getDouble(fieldIndex(name));
}
bool Table::getBool(int i) const
{
    const Value v = value(i);
    return v.type == Type::Logical && v.log;
}
bool Table::getBool(std::string_view name) const
{
    return getBool(fieldIndex(name));
}
std::string Table::getDate(int i) const
{
    const Value v = value(i);
    // Also serves date-time fields, whose time of day is left out. Day 0 means no date and gives
    // an empty string.
    return v.type == Type::Date && v.date ? dbfDateFromJulian(v.date) : std::string();
}
std::string Table::getDate(std::string_view name) const
{
    return getDate(fieldIndex(name));
}
int32_t Table::getJulian(int i) const
{
    const Value v = value(i);
    // 0 stands both for an empty date and for a field that holds no date.
    return v.type == Type::Date ? v.date : 0;
}

bool Table::getMemo(int i, std::string& utf8, Error& err) const
{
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
                    "Der Memoverweis im Satz " + std::to_string(recno_) + " der Tabelle " + path_ +
                        " ist beschädigt.");
    // No memo was ever stored: success with empty text. This comes before the test for an open
    // memo file, so an empty memo is no error even where that file is absent.
    if (block == 0)
        return true;
    if (!memo_.isOpen())
        return fail(&err, ErrorCode::CorruptMemo, "Die Tabelle " + path_ + " hat keine Memodatei.");
    std::string raw;
    const bool read = memo_.read(block, raw, err);
    // Whatever was read is handed out even if the read failed; the return value alone tells
    // whether the text is complete.
    utf8 = sys::toUtf8(raw, cp_);
    return read;
}

bool Table::checkField(int i, Error& err) const
{
    if (i < 0 || i >= int(fields_.size()))
        return fail(&err, ErrorCode::NoSuchField,
                    "Das Feld gibt es in der Tabelle " + path_ + " nicht.");
    return true;
}

// The caller must have checked the index and that the table is writable, as neither is tested
// here. Bytes beyond the field's length are cut, which protects the next field; fewer bytes leave
// the rest of the old value standing, so callers pad to the full width.
bool Table::putRaw(int i, std::string_view bytes, Error& /*err*/)
{
    std::memcpy(rec_.data() + offsets_[size_t(i)], bytes.data(),
                std::min<size_t>(bytes.size(), size_t(fields_[size_t(i)].length)));
    dirty_ = true;
    return true;
}

bool Table::putString(int i, std::string_view utf8, Error& err)
{
    if (!checkField(i, err) || !writable(err))
        return false;
    const FieldInfo& f = fields_[size_t(i)];
    switch (f.type) {
    case 'C': {
        // Converted before it is measured, because the field's length counts code page bytes: an
        // umlaut takes two bytes in UTF-8 but one in a single-byte code page.
        std::string raw = sys::fromUtf8(utf8, cp_);
        if (int(raw.size()) > f.length) {
            // Only spaces may be cut off. With length 5, "Hallo" followed by two spaces fits,
            // while "Hallo W" is refused and the buffer keeps its old text.
            if (raw.find_first_not_of(' ', size_t(f.length)) != std::string::npos)
                return fail(&err, ErrorCode::ValueTooLong,
                            "Der Text ist für das Feld " + f.name + " zu lang (höchstens " +
                                std::to_string(f.length) + " Zeichen).");
            raw.resize(size_t(f.length));
        }
        raw.resize(size_t(f.length), ' ');
        return putRaw(i, raw, err);
    }
    case 'M':
    case 'G':
    case 'P': {
        if (!memo_.isOpen())
            return fail(&err, ErrorCode::CorruptMemo,
                        "Die Tabelle " + path_ + " hat keine Memodatei.");
        char* p = rec_.data() + offsets_[size_t(i)];
        uint32_t block = 0;
        if (!memoPointer(p, f.length, block))
            block = 0; // a damaged pointer is not followed: the text goes to new blocks
        // Shared: the text always goes to new blocks, so that the record on file keeps its old
        // text until the changed record is written (and keeps it when that write fails).
        if (mode_ == ShareMode::Shared)
            block = 0;
        // The write sets block to where the text now stands, and the pointer goes into the record
        // only after it has succeeded. A failed write thus leaves the old pointer in the buffer.
        if (!memo_.write(block, sys::fromUtf8(utf8, cp_), err))
            return false;
        if (f.length == 4) {
            char b[4];
            wrLe32(b, block);
            return putRaw(i, std::string_view(b, 4), err);
        }
        // The other form of the pointer is ten characters of text, right-aligned: block 27 becomes
        // eight spaces and "27", block 0 ten spaces. The largest 32-bit number has ten digits, so
        // it fits with its terminating zero.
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
        // The length is tested too, so a date with anything after its eight digits is refused and
        // not cut.
        if (!jd || t.size() != 8)
            return fail(&err, ErrorCode::TypeMismatch,
                        inQuotes(utf8) + " ist kein Datum (JJJJMMTT) für das Feld " + f.name + ".");
        return putJulian(i, jd, err);
    }
    case 'L': {
        bool b;
        if (!parseLogical(utf8, b))
            return fail(&err, ErrorCode::TypeMismatch,
                        inQuotes(utf8) + " ist kein logischer Wert für das Feld " + f.name + ".");
        return putBool(i, b, err);
    }
    default:
        if (isNumericField(f)) {
            double v;
            if (!parseNumberText(utf8, v))
                return fail(&err, ErrorCode::TypeMismatch,
                            inQuotes(utf8) + " ist keine Zahl für das Feld " + f.name + ".");
            // The range and width checks for the field's type are made there, so text and numbers
            // follow the same limits.
            return putDouble(i, v, err);
        }
        return fail(&err, ErrorCode::Unsupported,
                    "Das Feld " + f.name + " kann nicht geschrieben werden.");
    }
}

bool Table::putDouble(int i, double v, Error& err)
{
    if (!checkField(i, err) || !writable(err))
        return false;
    const FieldInfo& f = fields_[size_t(i)];
    // Must come before the conversions below: casting NaN or infinity to an integer is undefined.
    if (!std::isfinite(v))
        return fail(&err, ErrorCode::TypeMismatch, "Ungültige Zahl für das Feld " + f.name + ".");
    switch (f.type) {
    case 'N':
    case 'F': {
        std::string s;
        // Refused when the digits do not fit, because putRaw would cut them without a word and
        // store a different number.
        if (!formatDbfNumber(v, f.length, f.decimals, s))
            return fail(&err, ErrorCode::ValueTooLong,
                        "Die Zahl passt nicht in das Feld " + f.name + ".");
        return putRaw(i, s, err);
    }
    case 'I': {
        // Rounded first, then checked: 2147483647.4 becomes 2147483647 and is stored, 2147483647.5
        // becomes 2147483648 and is refused. Halves go away from zero.
        const double r = std::round(v);
        if (r < -2147483648.0 || r > 2147483647.0)
            return fail(&err, ErrorCode::ValueTooLong,
                        "Die Zahl passt nicht in das Feld " + f.name + ".");
        char b[4];
        wrLe32(b, uint32_t(int32_t(r)));
        return putRaw(i, std::string_view(b, 4), err);
    }
    case 'Y': {
        // Scaled to ten-thousandths, the reverse of valueOf: 19.99 is stored as 199900. The limit
        // lies a little below 2^63, so the cast to int64_t stays defined.
        const double r = std::round(v * 10000.0);
        if (std::fabs(r) > 9.2e18)
            return fail(&err, ErrorCode::ValueTooLong,
                        "Die Zahl passt nicht in das Feld " + f.name + ".");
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

bool Table::putBool(int i, bool v, Error& err)
{
    if (!checkField(i, err) || !writable(err))
        return false;
    // Without this test the letter would overwrite the first byte of a field of another type.
    if (fields_[size_t(i)].type != 'L')
        return fail(&err, ErrorCode::TypeMismatch,
                    "Das Feld " + fields_[size_t(i)].name + " ist kein logisches Feld.");
    return putRaw(i, v ? "T" : "F", err);
}

bool Table::putJulian(int i, int32_t jd, Error& err)
{
    if (!checkField(i, err) || !writable(err))
        return false;
    const FieldInfo& f = fields_[size_t(i)];
    if (f.type == 'D')
        return putRaw(i, dbfDateFromJulian(jd), err);
    if (f.type == 'T') {
        // The time half is written as zero, so setting a day puts the time at midnight and drops
        // the one stored before.
        char b[8] = {};
        wrLe32(b, uint32_t(jd));
        return putRaw(i, std::string_view(b, 8), err);
    }
    return fail(&err, ErrorCode::TypeMismatch, "Das Feld " + f.name + " ist kein Datumsfeld.");
}

bool Table::putDate(int i, std::string_view s, Error& err)
{
    // Whether the table is writable is left to putJulian, so a malformed date is reported ahead of
    // a table that cannot be written.
    if (!checkField(i, err))
        return false;
    const std::string t = trim(s);
    if (t.empty())
        return putJulian(i, 0, err);
    const int32_t jd = julianFromDbfDate(t);
    if (!jd || t.size() != 8)
        return fail(&err, ErrorCode::TypeMismatch, inQuotes(t) + " ist kein Datum (JJJJMMTT).");
    return putJulian(i, jd, err);
}

bool Table::putValue(int i, const Value& v, Error& err)
{
    if (!checkField(i, err) || !writable(err))
        return false;
    const FieldInfo& f = fields_[size_t(i)];
    switch (v.type) {
    case Type::Character:
        if (f.type == 'C') {
            // The text of a Value is already in the code page, so it is stored byte for byte
            // without a detour through UTF-8. The rule for surplus spaces is that of putString.
            std::string raw = v.str;
            if (int(raw.size()) > f.length) {
                if (raw.find_first_not_of(' ', size_t(f.length)) != std::string::npos)
                    return fail(&err, ErrorCode::ValueTooLong,
                                "Der Text ist für das Feld " + f.name + " zu lang.");
                raw.resize(size_t(f.length));
            }
            raw.resize(size_t(f.length), ' ');
            return putRaw(i, raw, err);
        }
        // Fields of other types take the text through putString, which expects UTF-8 and parses it
        // as a date, number or logical, or writes it as a memo.
        return putString(i, sys::toUtf8(v.str, cp_), err);
    case Type::Numeric:
        return putDouble(i, v.num, err);
    case Type::Date:
        return putJulian(i, v.date, err);
    case Type::Logical:
        return putBool(i, v.log, err);
    }
    return false;
}

bool Table::putString(std::string_view n, std::string_view v, Error& err)
{
    // Looked up here and not left to checkField, so that the message can give the name that was
    // asked for.
    const int i = fieldIndex(n);
    if (i < 0)
        return fail(&err, ErrorCode::NoSuchField,
                    "Das Feld " + std::string(n) + " gibt es in der Tabelle " + path_ + " nicht.");
    return putString(i, v, err);
}
bool Table::putDouble(std::string_view n, double v, Error& err)
{
    const int i = fieldIndex(n);
    if (i < 0)
        return fail(&err, ErrorCode::NoSuchField,
                    "Das Feld " + std::string(n) + " gibt es in der Tabelle " + path_ + " nicht.");
    return putDouble(i, v, err);
}
bool Table::putBool(std::string_view n, bool v, Error& err)
{
    const int i = fieldIndex(n);
    if (i < 0)
        return fail(&err, ErrorCode::NoSuchField,
                    "Das Feld " + std::string(n) + " gibt es in der Tabelle " + path_ + " nicht.");
    return putBool(i, v, err);
}
bool Table::putDate(std::string_view n, std::string_view v, Error& err)
{
    const int i = fieldIndex(n);
    if (i < 0)
        return fail(&err, ErrorCode::NoSuchField,
                    "Das Feld " + std::string(n) + " gibt es in der Tabelle " + path_ + " nicht.");
    return putDate(i, v, err);
}

bool Table::deleteRecord(Error& err)
{
    if (!writable(err))
        return false;
    // The first byte of the record is its deletion flag, the one deleted() reads. The field bytes
    // stay untouched, which is what lets recall bring the record back.
    rec_[0] = '*';
    dirty_ = true;
    return true;
}

bool Table::recall(Error& err)
{
    if (!writable(err))
        return false;
    rec_[0] = ' ';
    dirty_ = true;
    return true;
}

} // namespace xbase
