// The comparison of an index with the records it is built from: every key against the key
// expression evaluated on its record, by record number. A structure check (Index::check) sees
// only the file; this one finds the keys that disagree with the table (a key left over from a
// change that never reached the index, a record without its key, a key for no record).
#pragma once

#include "platform/xbase/error.h"
#include "platform/xbase/index.h"

#include <cstdint>
#include <string>
#include <vector>

namespace xbase
{

struct KeyFault {
    enum class Kind {
        Stale,   // the index holds another key than the record gives
        Missing, // the record belongs in the index and has no key there
        Extra,   // a key for no record, for a record the FOR condition leaves out, or a second one
    };
    Kind kind;
    uint32_t recno;
};

// Walks `index` in its order and every record of `records` and lists each disagreement, in
// record order. False with err when the index or a record cannot be read (the list is then
// incomplete). A unique index holds one record per key value: a record whose key value is held
// by another record is not missing.
bool compareIndexWithRecords(Index& index, RecordSource& records, std::vector<KeyFault>& faults,
                             Error& err);

// compareIndexWithRecords for several indexes of one table, reading each record once for all of
// them: faults[i] and errors[i] (set when index i or a record could not be read) as that function
// gives them for indexes[i].
void compareIndexesWithRecords(const std::vector<Index*>& indexes, RecordSource& records,
                               std::vector<std::vector<KeyFault>>& faults,
                               std::vector<Error>& errors);

// The faults as German text for a message, the first `max` of them by record number.
std::string describeKeyFaults(const std::vector<KeyFault>& faults, size_t max = 10);

} // namespace xbase
