#pragma once
#include <cstdint>

namespace MXF {
namespace SDK {
namespace MetaMetadata {

// How a property's value is coded in a local set. The numbers are stored in the
// dictionary files; keep them stable.
enum class PropertyType : std::uint8_t {
    UInt8 = 1,
    UInt16 = 2,
    UInt32 = 3,
    UInt64 = 4,
    Int8 = 5,
    Int16 = 6,
    Int32 = 7,
    Int64 = 8,
    Boolean = 9,
    Rational = 10,
    UL = 11,                  // 16-byte label (also AUID)
    UUID = 12,                // 16 bytes
    UMID = 13,                // 32 bytes
    Timestamp = 14,           // 8 bytes
    UTF16String = 15,         // big-endian UTF-16, ends at the first NUL
    VersionType = 16,         // u16
    ProductVersion = 17,      // five u16
    StrongRef = 18,           // UUID of the set referred to
    WeakRef = 19,             // UUID of the set referred to
    StrongRefArray = 20,      // count, item size 16, UUIDs
    WeakRefArray = 21,        // count, item size 16, UUIDs
    ULBatch = 22,             // count, item size 16, labels
    UInt32Batch = 23,         // count, item size 4
    Int32Array = 24,          // count, item size 4
    RGBALayout = 25,          // up to 8 (code, depth) byte pairs
    J2KComponentSizing = 26,  // count, item size 3, (Ssiz, XRsiz, YRsiz)
    Raw = 27,                 // bytes kept as they are
    Position = 28,            // Int64
    Length = 29,              // Int64
};

constexpr bool isKnownPropertyType(std::uint8_t value) { return value >= 1 && value <= 29; }

}  // namespace MetaMetadata
}  // namespace SDK
}  // namespace MXF
