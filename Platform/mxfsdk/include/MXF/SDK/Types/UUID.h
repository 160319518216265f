#pragma once
#include <cstddef>
#include <string>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/Types/ByteArrayValue.h"

namespace MXF {
namespace SDK {
namespace Types {

// A 16-byte UUID, as used for InstanceUIDs of metadata sets and index segments.
class MXFSDK_API UUID : public ByteArrayValue<16> {
public:
    UUID() = default;
    explicit UUID(const std::uint8_t* bytes) : ByteArrayValue<16>(bytes) {}
    explicit UUID(const std::string& text);  // throws InvalidFormat

    // Encoding 0: dotted lower-case hex like a label; encoding 1: the
    // 8-4-4-4-12 form "xxxxxxxx-xxxx-...".
    std::string toString(int encoding = 0) const;
    static bool fromString(const std::string& text, UUID& out);
};

struct MXFSDK_API UUIDHash {
    std::size_t operator()(const UUID& id) const;
};

}  // namespace Types
}  // namespace SDK
}  // namespace MXF
