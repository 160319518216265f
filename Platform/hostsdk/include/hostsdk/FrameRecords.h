#pragma once
#include <cstddef>

namespace hostsdk {

// param2 of selector 47: one synchronous frame.
namespace FrameRequestRecord {
constexpr std::size_t kImporter = 0;
constexpr std::size_t kTime = 12;          // i64, host ticks
constexpr std::size_t kFormat = 20;        // pointer to a FrameFormatRecord
constexpr std::size_t kResultHandle = 36;  // pointer to the slot that receives the frame handle
constexpr std::size_t kMinSize = 44;
}  // namespace FrameRequestRecord

namespace FrameFormatRecord {
constexpr std::size_t kWidth = 0;   // u32
constexpr std::size_t kHeight = 4;  // u32
constexpr std::size_t kCode = 8;    // u32 four-character pixel format
constexpr std::size_t kMinSize = 12;
}  // namespace FrameFormatRecord

// param1 of selector 45.
namespace FrameSizeRecord {
constexpr std::size_t kImporter = 0;
constexpr std::size_t kCode = 16;    // u32
constexpr std::size_t kIndex = 20;   // u32
constexpr std::size_t kWidth = 24;   // u32, written
constexpr std::size_t kHeight = 28;  // u32, written
constexpr std::size_t kMinSize = 32;
}  // namespace FrameSizeRecord

// param2 of selector 27 (param1 carries the index).
namespace PixelFormatRecord {
constexpr std::size_t kImporter = 0;
constexpr std::size_t kCode = 8;  // u32, written
constexpr std::size_t kMinSize = 12;
}  // namespace PixelFormatRecord

}  // namespace hostsdk
