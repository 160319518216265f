#pragma once
#include <cstddef>
#include <cstdint>

namespace hostsdk {

// Answer of selectors 61 and 62: no caption track, or the end of the scan.
constexpr std::int32_t kResultNoCaptions = 40;
// The caption format selector 62 reports: CEA-708.
constexpr std::uint32_t kCaptionFormatCEA708 = 708;

// param2 of selector 61.
namespace CaptionScanStartRecord {
constexpr std::size_t kImporter = 0;
constexpr std::size_t kScanner = 16;          // written
constexpr std::size_t kRateNumerator = 24;    // i64, written
constexpr std::size_t kRateDenominator = 32;  // i64, written
constexpr std::size_t kDuration = 40;         // i64, written
constexpr std::size_t kMinSize = 48;
}  // namespace CaptionScanStartRecord

// param2 of selector 62.
namespace CaptionPacketRecord {
constexpr std::size_t kImporter = 0;
constexpr std::size_t kScanner = 16;
constexpr std::size_t kProgress = 24;         // f32, written
constexpr std::size_t kRateDenominator = 28;  // i64, written
constexpr std::size_t kRateNumerator = 36;    // i64, written
constexpr std::size_t kEditUnit = 44;         // i64, written
constexpr std::size_t kCaptionFormat = 52;    // u32, written 708
constexpr std::size_t kBuffer = 56;           // pointer to the packet buffer
constexpr std::size_t kBufferBytes = 576;     // u64: capacity in, bytes written out
constexpr std::size_t kMinSize = 584;
}  // namespace CaptionPacketRecord

// param2 of selector 63.
namespace CaptionScanEndRecord {
constexpr std::size_t kImporter = 0;
constexpr std::size_t kScanner = 16;  // cleared
constexpr std::size_t kDone = 24;     // u32, written 1 or 0
constexpr std::size_t kMinSize = 28;
}  // namespace CaptionScanEndRecord

}  // namespace hostsdk
