#pragma once
#include <cstddef>
#include <iterator>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace Types {

// The one label comparison of the library and its callers that leaves out the
// registry version byte (byte 7 of an SMPTE label): writers set it to the
// version of the register they used, and it is no part of a label's identity.
// Whether the first LENGTH bytes (at most 16) of LABEL are those of PATTERN,
// byte 7 left out when PATTERN is an SMPTE label (06.0e.2b.34); labels of other
// forms, such as the AAF object model's byte-swapped identifiers, compare
// exactly. Label equality (operator==) stays exact.
MXFSDK_API bool matches(const UniversalLabel& label, const UniversalLabel& pattern, std::size_t length = 16);

// A row's label pattern: the label and how many of its first bytes count.
struct LabelPattern {
    UniversalLabel mLabel;
    std::size_t mLength = 16;
};

// The first of ROWS (each with a LabelPattern mPattern) whose pattern LABEL
// matches; null when none does.
template <class Rows>
auto findRow(const UniversalLabel& label, const Rows& rows) -> decltype(&*std::begin(rows))
{
    for (const auto& row : rows)
        if (matches(label, row.mPattern.mLabel, row.mPattern.mLength))
            return &row;
    return nullptr;
}

}  // namespace Types
}  // namespace SDK
}  // namespace MXF
