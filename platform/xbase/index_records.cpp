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
    std::vector<std::vector<KeyFault>> all(1);
    std::vector<Error> errors(1);
    compareIndexesWithRecords({&index}, records, all, errors);
    faults = std::move(all.front());
    if (errors.front()) {
        err = errors.front();
        return false;
    }
    return true;
}

namespace
{

// What one index holds, by record number, for the pass over the records.
struct HeldKeys {
    std::vector<std::string> held;
    std::vector<uint8_t> times;
    std::unordered_set<std::string> heldKeys;
};

// Walks `index` in its order into `h`; false with err when it cannot be read or holds far more
// keys than the table has records.
bool walkIndex(Index& index, uint32_t count, HeldKeys& h, std::vector<KeyFault>& faults, Error& err)
{
    h.held.assign(size_t(count) + 1, std::string());
    h.times.assign(size_t(count) + 1, 0);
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
        if (r > count || h.times[r] > 0) {
            faults.push_back({KeyFault::Kind::Extra, r});
            continue;
        }
        h.times[r] = 1;
        h.held[r] = index.currentKey();
        if (index.unique())
            h.heldKeys.insert(h.held[r]);
    }
    if (e) {
        err = e;
        return false;
    }
    return true;
}

} // namespace

void compareIndexesWithRecords(const std::vector<Index*>& indexes, RecordSource& records,
                               std::vector<std::vector<KeyFault>>& faults,
                               std::vector<Error>& errors)
{
    const size_t n = indexes.size();
    faults.assign(n, {});
    errors.assign(n, Error());
    const uint32_t count = records.recordCount();
    std::vector<HeldKeys> held(n);
    std::vector<size_t> walked; // the indexes whose keys were read
    for (size_t i = 0; i < n; ++i)
        if (walkIndex(*indexes[i], count, held[i], faults[i], errors[i]))
            walked.push_back(i);
    for (uint32_t r = 1; r <= count && !walked.empty(); ++r) {
        const RecordView& rec = records.at(r);
        if (Error e; records.failed(e)) {
            for (size_t i : walked)
                errors[i] = e;
            return;
        }
        for (size_t i : walked) {
            Index& index = *indexes[i];
            HeldKeys& h = held[i];
            const bool belongs = index.accepts(rec);
            const std::string key = storedForm(index, index.keyOf(rec));
            if (h.times[r] > 0) {
                if (!belongs)
                    faults[i].push_back({KeyFault::Kind::Extra, r});
                else if (h.held[r] != key)
                    faults[i].push_back({KeyFault::Kind::Stale, r});
            } else if (belongs && !(index.unique() && h.heldKeys.count(key))) {
                faults[i].push_back({KeyFault::Kind::Missing, r});
            }
        }
    }
    for (size_t i : walked)
        std::stable_sort(faults[i].begin(), faults[i].end(),
                         [](const KeyFault& a, const KeyFault& b) { return a.recno < b.recno; });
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
