// Table: the append of every record of another table (see table.h).
//
// No value changes on its way in unless the caller asked for that: before the first record is
// appended, every mapped field of every visible source record is looked at, and a value that the
// destination field would hold otherwise than the source does (a number rounded to fewer
// decimals or too wide for the field, a text or note cut to the field's width, a text that is
// not a number the field holds exactly) refuses the whole append, naming the record and the
// field. Blanks cut from the end of a text change nothing.
#include "platform/xbase/table_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace xbase
{

using namespace table_internal;

namespace
{

// Fields of the same name, from the source's field to the destination's.
struct FieldPair {
    int from, to;
};

// The fields of `to` that `src` has a field of the same name for, except those left blank: the
// fields the check of an append looks at and the fill writes, in the destination's order.
std::vector<FieldPair> fieldPairs(const std::vector<FieldInfo>& to, const Table& src,
                                  const std::vector<std::string>& leftBlank)
{
    std::vector<FieldPair> map;
    for (size_t i = 0; i < to.size(); ++i) {
        const int j = src.fieldIndex(to[i].name);
        if (j >= 0 && std::find(leftBlank.begin(), leftBlank.end(), to[i].name) == leftBlank.end())
            map.push_back({j, int(i)});
    }
    return map;
}

// An error about the value of field `field` of source record `recno`, as the append names it.
std::string atField(uint32_t recno, const std::string& field, const std::string& message)
{
    return "Satz " + std::to_string(recno) + ", Feld " + field + ": " + message;
}

// A value as a message shows it: at most 60 characters, the rest as "…".
std::string shown(const std::string& utf8)
{
    size_t chars = 0, at = 0;
    while (at < utf8.size() && chars < 60) {
        ++at;
        while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80)
            ++at;
        ++chars;
    }
    return at < utf8.size() ? utf8.substr(0, at) + "…" : utf8;
}

// Whether `v` stands in a number field of `df`'s width and decimals as it is; `stored` receives
// the text the field would hold (empty when the number does not fit at all).
bool numberKept(double v, const FieldInfo& df, std::string& stored)
{
    stored.clear();
    if (df.type == 'N' || df.type == 'F') {
        double back = 0;
        std::string text;
        if (!formatDbfNumber(v, df.length, df.decimals, text))
            return false;
        stored = trim(text);
        return parseNumberText(stored, back) && back == v;
    }
    if (df.type == 'I') {
        const bool kept = v == std::trunc(v) && v >= std::numeric_limits<int32_t>::min() &&
                          v <= std::numeric_limits<int32_t>::max();
        if (kept ||
            (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()))
            stored = std::to_string(int64_t(std::llround(v)));
        return kept;
    }
    if (df.type == 'Y') {
        const double scaled = std::round(v * 10000) / 10000;
        char text[64];
        std::snprintf(text, sizeof text, "%.4f", scaled);
        stored = text;
        return scaled == v;
    }
    return true; // a double holds every number read from a field
}

} // namespace

bool Table::valueArrives(Table& src, int from, int to, ValueChange& change, Error& err) const
{
    const FieldInfo& sf = src.fields_[size_t(from)];
    const FieldInfo& df = fields_[size_t(to)];
    change = {};
    const auto changed = [&](std::string was, std::string now) {
        change.recno = src.recno();
        change.field = df.name;
        change.from = std::move(was);
        change.to = std::move(now);
        return false;
    };
    // A character the destination's code page has no place for is never stored as '?': the
    // append is refused, the character named.
    const auto kept = [&](const std::string& utf8) {
        const std::string missing = sys::missingIn(utf8, cp_);
        if (missing.empty())
            return true;
        fail(&err, ErrorCode::TypeMismatch,
             atField(src.recno(), df.name,
                     "Das Zeichen " + inQuotes(missing) + " im Wert " +
                         inQuotes(shown(rtrim(utf8))) + " des Feldes " + sf.name +
                         " hat im Zeichensatz der Tabelle keinen Platz."));
        return false;
    };
    // Text as the destination's code page holds it, against the field's width.
    const auto textFits = [&](const std::string& utf8) {
        if (!kept(utf8))
            return false;
        const std::string raw = rtrim(sys::fromUtf8(utf8, cp_));
        if (int(raw.size()) <= df.length)
            return true;
        return changed(rtrim(utf8), rtrim(sys::toUtf8(raw.substr(0, size_t(df.length)), cp_)));
    };
    if (isMemoField(sf)) {
        std::string text;
        if (!src.memoForCopy(from, text, err))
            return false;
        if (isMemoField(df))
            return kept(text); // a note holds any text its code page has
        if (df.type == 'C')
            return textFits(text);
        // A note into a number, date or logical field is a value of that type, as a text is.
        return noteArrives(src, from, to, trim(text), change, err);
    }
    if (isMemoField(df))
        return sf.type != 'C' || kept(sys::toUtf8(src.rawField(from), src.cp_));
    if (src.rawField(from).find_first_not_of(' ') == std::string::npos)
        return true; // no value: the field stays blank
    if (df.type == 'C') {
        if (sf.type == 'C')
            return textFits(sys::toUtf8(src.rawField(from), src.cp_));
        return textFits(src.getString(from));
    }
    if (isNumericField(df) && (isNumericField(sf) || sf.type == 'C')) {
        double v = 0;
        std::string stored;
        const std::string text = trim(src.getString(from));
        if (sf.type == 'C')
            return !parseNumberText(text, v) || numberKept(v, df, stored) || changed(text, stored);
        v = src.getDouble(from);
        return numberKept(v, df, stored) || changed(text, stored);
    }
    return true;
}

bool Table::noteArrives(const Table& src, int from, int to, const std::string& text,
                        ValueChange& change, Error& err) const
{
    const FieldInfo& sf = src.fields_[size_t(from)];
    const FieldInfo& df = fields_[size_t(to)];
    if (text.empty())
        return true; // no value: the field stays blank
    bool ok = false;
    if (isNumericField(df)) {
        double v = 0;
        std::string stored;
        if (parseNumberText(text, v)) {
            if (numberKept(v, df, stored))
                return true;
            change.recno = src.recno();
            change.field = df.name;
            change.from = text;
            change.to = stored;
            return false;
        }
    } else if (df.type == 'D' || df.type == 'T') {
        ok = text.size() == 8 && julianFromDbfDate(text) != 0;
    } else if (df.type == 'L') {
        bool b = false;
        ok = parseLogical(text, b);
    } else {
        ok = true;
    }
    if (ok)
        return true;
    return fail(&err, ErrorCode::TypeMismatch,
                atField(src.recno(), df.name,
                        "Der Wert " + inQuotes(shown(text)) + " des Feldes " + sf.name +
                            " passt nicht in das Feld " + df.name + "."));
}

bool Table::changedValues(Table& src, std::vector<ValueChange>& out, Error& err, size_t limit,
                          const std::vector<std::string>& leftBlank,
                          const std::vector<std::string>& takenAsHeld)
{
    out.clear();
    const std::vector<FieldPair> map = fieldPairs(fields_, src, leftBlank);
    const uint32_t saved = src.recno_;
    const auto back = [&] {
        Error e;
        src.go(saved, &e);
    };
    if (!src.goTop(&err))
        return false;
    while (!src.eof() && out.size() < limit) {
        for (const FieldPair& m : map) {
            const FieldInfo& sf = src.fields_[size_t(m.from)];
            const FieldInfo& df = fields_[size_t(m.to)];
            // A value of another type than its field: only as the field can hold it.
            const bool sameKind =
                (sf.type == 'C' && df.type == 'C') || (isNumericField(df) && isNumericField(sf)) ||
                ((df.type == 'D' || df.type == 'T') && (sf.type == 'D' || sf.type == 'T')) ||
                (df.type == 'L' && sf.type == 'L');
            if (!sameKind && !isMemoField(df) && !isMemoField(sf) && df.type != 'C' &&
                !takeOtherType(src, m.from, m.to, false, err)) {
                err.message = atField(src.recno(), df.name, err.message);
                back();
                return false;
            }
            if (std::find(takenAsHeld.begin(), takenAsHeld.end(), df.name) != takenAsHeld.end())
                continue; // its caller looks at its values itself
            ValueChange c;
            Error e;
            if (!valueArrives(src, m.from, m.to, c, e)) {
                if (e) {
                    err = e;
                    back();
                    return false;
                }
                out.push_back(std::move(c));
                if (out.size() >= limit)
                    break;
            }
        }
        if (!src.skip(1, &err)) {
            back();
            return false;
        }
    }
    back();
    return true;
}

bool Table::appendFrom(Table& src, Error& err, const std::vector<std::string>& leftBlank,
                       bool takeChanged, const std::vector<std::string>& takenAsHeld)
{
    if (!writable(err, false) || !flush(err) || !endBatch(err) || !src.flush(err) ||
        !src.endBatch(err))
        return false;
    // Every value is looked at before the first record is appended: an append that would change
    // one of them (or cannot take one) appends nothing.
    {
        // Asked to take changed values, it still stops at a value of another type that the
        // field cannot hold at all.
        std::vector<ValueChange> changes;
        if (!changedValues(src, changes, err, takeChanged ? std::numeric_limits<size_t>::max() : 1,
                           leftBlank, takenAsHeld))
            return false;
        if (!takeChanged && !changes.empty()) {
            const ValueChange& c = changes.front();
            const int j = src.fieldIndex(c.field);
            return fail(&err, ErrorCode::ValueTooLong,
                        atField(c.recno, c.field,
                                "Der Wert " + inQuotes(shown(c.from)) + " des Feldes " +
                                    (j >= 0 ? src.fields_[size_t(j)].name : c.field) +
                                    (c.to.empty() ? " passt nicht in das Feld " + c.field + "."
                                                  : " würde im Feld " + c.field + " als " +
                                                        inQuotes(shown(c.to)) + " gespeichert.")));
        }
    }
    // A shared table takes the index locks with each record; an exclusive one holds them for the
    // whole import.
    std::vector<int> rewrite;
    const auto rewriteHeld = heldRewriteLocks(rewrite);
    if (mode_ == ShareMode::Exclusive && !takeRewriteLocks(rewrite, err))
        return false;
    const std::vector<FieldPair> map = fieldPairs(fields_, src, leftBlank);
    const uint32_t saved = src.recno_;
    if (!src.goTop(&err))
        return false;
    // Each record is filled before it is appended, so that it reaches the file in one write.
    const auto fill = [&](Error& fillErr) {
        for (const auto& m : map) {
            const FieldInfo& sf = src.fields_[size_t(m.from)];
            const FieldInfo& df = fields_[size_t(m.to)];
            bool ok = true;
            if (isMemoField(df) || isMemoField(sf)) {
                std::string text;
                if (isMemoField(sf)) {
                    if (!src.memoForCopy(m.from, text, fillErr))
                        return false;
                } else {
                    text = rtrim(src.getString(m.from));
                }
                if (df.type == 'C') {
                    std::string raw = sys::fromUtf8(text, cp_);
                    if (int(raw.size()) > df.length)
                        raw.resize(size_t(df.length));
                    text = sys::toUtf8(raw, cp_);
                } else if (!isMemoField(df)) {
                    // A note into a number, date or logical field goes in as the value it names
                    // (checked before the first record), never cut to the field's width.
                    text = trim(text);
                }
                ok = text.empty() || putString(m.to, text, fillErr);
            } else if (df.type == 'C' && sf.type == 'C') {
                std::string raw = sys::convert(src.rawField(m.from), src.cp_, cp_);
                raw.resize(size_t(df.length), ' ');
                ok = putRaw(m.to, raw, fillErr);
            } else if (isNumericField(df) && isNumericField(sf)) {
                ok = putDouble(m.to, src.getDouble(m.from), fillErr);
            } else if ((df.type == 'D' || df.type == 'T') && (sf.type == 'D' || sf.type == 'T')) {
                ok = putJulian(m.to, src.getJulian(m.from), fillErr);
            } else if (df.type == 'L' && sf.type == 'L') {
                // A logical without a value ("?" or blank) stays blank, as the new record holds
                // it: it is no "false".
                const std::string raw = src.rawField(m.from);
                if (raw.find_first_not_of(" ?") != std::string::npos)
                    ok = putBool(m.to, src.getBool(m.from), fillErr);
            } else if (df.type == 'C') {
                std::string raw = sys::fromUtf8(src.getString(m.from), cp_);
                raw.resize(size_t(df.length), ' ');
                ok = putRaw(m.to, raw, fillErr);
            } else {
                ok = takeOtherType(src, m.from, m.to, true, fillErr);
            }
            if (!ok) {
                fillErr.message = atField(src.recno(), df.name, fillErr.message);
                return false;
            }
        }
        if (src.deleted())
            rec_[0] = '*';
        return true;
    };
    while (!src.eof()) {
        if (!appendRecord(fill, err))
            return false;
        if (!src.skip(1, &err))
            return false;
    }
    Error e;
    src.go(saved, &e);
    return flush(err);
}

bool Table::takeOtherType(const Table& src, int from, int to, bool write, Error& err)
{
    const FieldInfo& sf = src.fields_[size_t(from)];
    const FieldInfo& df = fields_[size_t(to)];
    if (src.rawField(from).find_first_not_of(' ') == std::string::npos)
        return true; // no value: the field stays blank
    const std::string text = trim(src.getString(from));
    bool ok = false;
    if (sf.type == 'C') {
        // A text as the field reads a typed one; putString refuses the same texts.
        double n = 0;
        bool b = false;
        std::string fits;
        if (df.type == 'N' || df.type == 'F')
            ok = parseNumberText(text, n) && formatDbfNumber(n, df.length, df.decimals, fits);
        else if (isNumericField(df))
            ok = parseNumberText(text, n);
        else if (df.type == 'D')
            ok = text.size() == 8 && julianFromDbfDate(text) != 0;
        else if (df.type == 'L')
            ok = parseLogical(text, b);
        if (ok && write)
            return putString(to, text, err);
    } else if (df.type == 'L' && isNumericField(sf)) {
        // Of the numbers only 0 and 1 name a logical; a date names none.
        const double v = src.getDouble(from);
        ok = v == 0 || v == 1;
        if (ok && write)
            return putBool(to, v == 1, err);
    }
    if (ok)
        return true;
    return fail(&err, ErrorCode::TypeMismatch,
                "Der Wert " + inQuotes(text) + " des Feldes " + sf.name +
                    " passt nicht in das Feld " + df.name + ".");
}

} // namespace xbase
