// Comparison of an index with its records (see index_records.h).
#include "platform/xbase/index_records.h"

#include <algorithm>
#include <unordered_set>

namespace xbase
{

namespace
{

// The key as the index stores it: cut or padded to the key length as Index::insert does.
std::string storedForm(const Index& index, std::string key)
{
    const bool text = index.keyType() == Type::Character || index.keyType() == Type::Logical;
    key.resize(size_t(index.keyLength()), text ? ' ' : '\0');
    return key;
}

} // namespace

bool compareIndexWithRecords(Index& index, RecordSource& records, std::vector<KeyFault>& faults,
                             Error& err)
{
    faults.clear();
    const uint32_t count = records.recordCount();
    std::vector<std::string> held(size_t(count) + 1);
    std::vector<uint8_t> times(size_t(count) + 1, 0);
    std::unordered_set<std::string> heldKeys;
    // The walk is bounded: an index with far more keys than records is damaged beyond listing.
    const uint64_t budget = uint64_t(count) * 2 + 1024;
    uint64_t steps = 0;
    Error e;
    for (uint32_t r = index.first(e); r != 0 && !e; r = index.next(e)) {
        if (++steps > budget) {
            err.set(ErrorCode::CorruptIndex,
                    "Die Indexdatei \"" + index.path() +
                        "\" enthält mehr Schlüssel als die Tabelle Sätze.");
            return false;
        }
        if (r > count || times[r] > 0) {
            faults.push_back({KeyFault::Kind::Extra, r});
            continue;
        }
        times[r] = 1;
        held[r] = index.currentKey();
        if (index.unique())
            heldKeys.insert(held[r]);
    }
    if (e) {
        err = e;
        return false;
    }
    for (uint32_t r = 1; r <= count; ++r) {
        const RecordView& rec = records.at(r);
        if (records.failed(err))
            return false;
        const bool belongs = index.accepts(rec);
        const std::string key = storedForm(index, index.keyOf(rec));
        if (times[r] > 0) {
            if (!belongs)
                faults.push_back({KeyFault::Kind::Extra, r});
            else if (held[r] != key)
                faults.push_back({KeyFault::Kind::Stale, r});
        } else if (belongs && !(index.unique() && heldKeys.count(key))) {
            faults.push_back({KeyFault::Kind::Missing, r});
        }
    }
    std::stable_sort(faults.begin(), faults.end(),
                     [](const KeyFault& a, const KeyFault& b) { return a.recno < b.recno; });
    return true;
}

std::string describeKeyFaults(const std::vector<KeyFault>& faults, size_t max)
{
    std::string text;
    for (size_t i = 0; i < faults.size() && i < max; ++i) {
        if (!text.empty())
            text += "; ";
        text += "Satz " + std::to_string(faults[i].recno) + ": ";
        switch (faults[i].kind) {
        case KeyFault::Kind::Stale:
            text += "veralteter Schlüssel";
            break;
        case KeyFault::Kind::Missing:
            text += "Schlüssel fehlt";
            break;
        case KeyFault::Kind::Extra:
            text += "überzähliger Schlüssel";
            break;
        }
    }
    if (faults.size() > max)
        text += "; und " + std::to_string(faults.size() - max) + " weitere";
    return text;
}

} // namespace xbase
