// The records of the index driver and its seeds: NAME C(20) and BETRAG N(8,2), values spread by
// the record number.
#pragma once

#include "platform/xbase/test_records.h"

#include <string>
#include <vector>

namespace fuzzsupport
{

inline const std::vector<xbase::FieldInfo>& indexFelder()
{
    static const std::vector<xbase::FieldInfo> f{{"NAME", 'C', 20, 0}, {"BETRAG", 'N', 8, 2}};
    return f;
}

inline std::vector<xbase::Value> indexWerte(uint32_t nr)
{
    return {xbase_test::padded(std::string("K").append(std::to_string(nr * 37 % 1000)), 20),
            xbase::Value::numeric(double(int(nr * 53 % 2000) - 1000) / 100, 8, 2)};
}

} // namespace fuzzsupport
