#pragma once
#include <cstddef>

namespace hostsdk {

// param2 of selector 12.
namespace FileDetailsRecord {
constexpr std::size_t kImporter = 0;
constexpr std::size_t kText = 20;  // pointer to a UTF-8 buffer
constexpr std::size_t kMinSize = 28;
}  // namespace FileDetailsRecord

// param2 of selector 14.
namespace FormatRecord {
constexpr std::size_t kFormatCode = 0;  // "FFXM"
constexpr std::size_t kFlags = 4;       // 0xC008
constexpr std::size_t kName = 12;       // UTF-16 [256]
constexpr std::size_t kShortName = 268; // UTF-16 [32]
constexpr std::size_t kExtension = 300; // "mxf\0"
constexpr std::size_t kMinSize = 304;
}  // namespace FormatRecord

// param2 of selector 52.
namespace EmbeddedNamesRecord {
constexpr std::size_t kImporter = 0;
constexpr std::size_t kTimecode = 16;         // narrow [18]
constexpr std::size_t kRate = 34;             // two u32
constexpr std::size_t kAlternateRate = 60;    // two u32, when the u32 at 64 is 0
constexpr std::size_t kTapeName = 68;         // [40]
constexpr std::size_t kAlternateTapeName = 108;  // [40]
constexpr std::size_t kMinSize = 148;
}  // namespace EmbeddedNamesRecord

// param1 of selector 57.
namespace FileIdentityRecord {
constexpr std::size_t kPath = 0;       // pointer to UTF-16 path
constexpr std::size_t kIdentity = 8;   // 37-byte identity text, written
constexpr std::size_t kMinSize = 45;
}  // namespace FileIdentityRecord

// param1 of selector 59.
namespace ClipFileListRecord {
constexpr std::size_t kImporter = 0;
constexpr std::size_t kHostString = 16;  // 16-byte host string
constexpr std::size_t kCount = 32;       // u32 capacity in, count out
constexpr std::size_t kStrings = 36;     // pointer to an array of 16-byte host strings
constexpr std::size_t kMinSize = 44;
}  // namespace ClipFileListRecord

// param1 of selector 56.
namespace ClipFileOperationRecord {
constexpr std::size_t kImporter = 0;
constexpr std::size_t kSourcePath = 16;       // pointer to UTF-16
constexpr std::size_t kDestinationPath = 24;  // pointer to UTF-16
constexpr std::size_t kResult = 32;           // written: host-allocated UTF-16 text
constexpr std::size_t kMinSize = 40;
}  // namespace ClipFileOperationRecord

// param1 of selector 51.
namespace CopyClipRecord {
constexpr std::size_t kImporter = 0;
constexpr std::size_t kSourcePath = 16;       // pointer to UTF-16
constexpr std::size_t kDestinationPath = 24;  // pointer to UTF-16
constexpr std::size_t kProgress = 32;         // (i32 value, i32 total, void* context) -> i32
constexpr std::size_t kContext = 40;
constexpr std::size_t kMinSize = 48;
}  // namespace CopyClipRecord

}  // namespace hostsdk
