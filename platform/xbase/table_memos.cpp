// The notes of a table beyond reading one: the check (Table::checkMemos), where every note that
// cannot be read as it was written, and every note that another record's note reaches into, is
// named; and a note for a copy of its record (Table::memoForCopy).
#include "platform/xbase/table.h"
#include "platform/xbase/table_internal.h"

#include <algorithm>
#include <string>
#include <vector>

namespace xbase
{

using namespace table_internal;

bool Table::checkMemos(Error& err)
{
    std::vector<int> memoFields;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (isMemoField(fields_[i]))
            memoFields.push_back(int(i));
    if (memoFields.empty())
        return true;
    // A note that reads well, where it starts and ends in the file.
    struct Note {
        uint32_t start;
        uint64_t end;
        std::string name; // field and record
    };
    std::vector<Note> notes;
    std::string faults;
    size_t count = 0;
    const auto fault = [&](const std::string& name, const std::string& why) {
        if (++count <= 20)
            faults += "\n" + name + ": " + why;
    };
    // Every note of every record (deleted ones' too) is read: one that is lost or cut is named.
    const uint32_t at = recno_;
    for (uint32_t r = 1; r <= count_; ++r) {
        Error e;
        if (!go(r, &e))
            return fail(&err, e.code, e.message);
        for (const int i : memoFields) {
            const std::string name = fields_[size_t(i)].name + " im Satz " + std::to_string(r);
            std::string text;
            if (!getMemo(i, text, e)) {
                fault(name, e.message);
                continue;
            }
            uint32_t block = 0;
            if (!memoPointer(rec_.data() + offsets_[size_t(i)], fields_[size_t(i)].length, block) ||
                block == 0)
                continue;
            uint64_t end = 0;
            std::string why;
            if (!memo_.noteEnd(block, end, why))
                fault(name, why);
            else
                notes.push_back({block, end, name});
        }
    }
    Error e;
    (void)go(at, &e);
    // Two records on one note, or a note that starts inside another one (a pointer into the
    // middle of a note, or a note whose length or missing end mark runs over the next): each
    // reads the other's text.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return a.start < b.start; });
    const uint64_t bs = memo_.blockSize();
    const Note* widest = nullptr; // of the notes before, the one that reaches furthest
    for (size_t k = 0; k < notes.size(); ++k) {
        const Note& n = notes[k];
        if (k > 0 && notes[k - 1].start == n.start)
            fault(n.name, "teilt sich die Notiz in Block " + std::to_string(n.start) + " mit " +
                              notes[k - 1].name);
        else if (widest && uint64_t(n.start) * bs < widest->end)
            fault(n.name, "beginnt in Block " + std::to_string(n.start) +
                              " mitten in der Notiz von " + widest->name + " (Block " +
                              std::to_string(widest->start) + ")");
        if (!widest || n.end > widest->end)
            widest = &n;
    }
    if (count == 0)
        return true;
    if (count > 20)
        faults += "\n… und " + std::to_string(count - 20) + " weitere.";
    return fail(&err, ErrorCode::CorruptMemo,
                std::to_string(count) + (count == 1 ? " Notiz" : " Notizen") + " der Tabelle " +
                    path_ + " " + (count == 1 ? "ist" : "sind") +
                    " verloren, abgeschnitten oder mit einer anderen verschränkt:" + faults);
}

bool Table::memoForCopy(int field, std::string& utf8, Error& err) const
{
    Error e;
    if (getMemo(field, utf8, e))
        return true;
    uint32_t block = 0;
    // A note that cannot be read is one of a memo field with a memo file (getMemo checked).
    std::string raw;
    if (e.code == ErrorCode::CorruptMemo && memo_.isOpen() &&
        memoPointer(rec_.data() + offsets_[size_t(field)], fields_[size_t(field)].length, block) &&
        memo_.readForCopy(block, raw, e)) {
        utf8 = sys::toUtf8(raw, cp_);
        return true;
    }
    err = e;
    return false;
}

} // namespace xbase
