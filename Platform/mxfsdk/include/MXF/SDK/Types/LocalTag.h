#pragma once
#include <cstdint>
#include <string>

#include "MXF/SDK/Export.h"

namespace MXF {
namespace SDK {
namespace Types {

// The 2-byte tag of an item in a local set. Tags of 0x8000 and above are dynamic:
// their meaning comes from the partition's primer pack.
class MXFSDK_API LocalTag {
public:
    constexpr LocalTag() = default;
    constexpr LocalTag(std::uint16_t value) : mValue(value) {}
    // "3F.0B" or "3f0b" in either case; throws InvalidFormat otherwise.
    explicit LocalTag(const std::string& text);

    constexpr std::uint16_t value() const { return mValue; }
    constexpr operator std::uint16_t() const { return mValue; }
    constexpr bool isDynamic() const { return mValue >= 0x8000; }
    // "3f.0b".
    std::string toString(int encoding = 0) const;
    static bool fromString(const std::string& text, LocalTag& out);

private:
    std::uint16_t mValue = 0;
};

}  // namespace Types
}  // namespace SDK
}  // namespace MXF
