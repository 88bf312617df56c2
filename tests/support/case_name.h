#pragma once

// Names for the cases of a parameterised test, made from their labels: gtest takes letters,
// digits and '_' only.

#include <cctype>
#include <string>

namespace testsupport
{

inline std::string caseName(std::string label)
{
    for (char& ch : label)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return label;
}

// The name of a case whose parameter has a `label`.
struct ByLabel {
    template <typename Info> std::string operator()(const Info& info) const
    {
        return caseName(info.param.label);
    }
};

} // namespace testsupport
