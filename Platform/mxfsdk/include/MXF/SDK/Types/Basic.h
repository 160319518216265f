#pragma once
#include <cstdint>

namespace MXF {
namespace SDK {
namespace Types {

// The integer kinds of the MXF type system, named as the registers name them.
using UInt8 = std::uint8_t;
using UInt16 = std::uint16_t;
using UInt32 = std::uint32_t;
using UInt64 = std::uint64_t;
using Int8 = std::int8_t;
using Int16 = std::int16_t;
using Int32 = std::int32_t;
using Int64 = std::int64_t;
using Boolean = bool;
// An edit-unit count or position on a track; -1 marks an unknown length.
using Position = std::int64_t;
using Length = std::int64_t;

}  // namespace Types
}  // namespace SDK
}  // namespace MXF
