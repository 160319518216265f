/*
 * Compares the first bytes of two labels, 16 at most, leaving out byte 7 when the pattern has the
 * SMPTE prefix, so labels that differ just in version still match.
 */
#include "MXF/SDK/Types/LabelMatch.h"

namespace MXF {
namespace SDK {
namespace Types {

namespace {
constexpr std::size_t kVersionByte = 7;
}  // namespace

bool matches(const UniversalLabel& label, const UniversalLabel& pattern, std::size_t length)
{
    const bool skipVersion = pattern.isSMPTELabel();
    for (std::size_t i = 0; i < length && i < 16; ++i) {
        if (i == kVersionByte && skipVersion)
            continue;
        if (label[i] != pattern[i])
            return false;
    }
    return true;
}

}  // namespace Types
}  // namespace SDK
}  // namespace MXF
