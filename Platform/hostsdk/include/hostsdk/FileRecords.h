#pragma once
#include <cstddef>

namespace hostsdk {

// param2 of selector 39: the file to open.
namespace OpenRecord {
constexpr std::size_t kFileReference = 0;    // u64, the host's reference of the file
constexpr std::size_t kPath = 12;            // pointer to a NUL-terminated UTF-16 path
constexpr std::size_t kImporter = 36;        // importer object (read and written)
constexpr std::size_t kCacheImporterId = 52; // u32
constexpr std::size_t kStreamIndex = 64;     // u32
constexpr std::size_t kMinSize = 68;
}  // namespace OpenRecord

// param1 of selector 39 points to a u64 that a successful open sets to 1.
constexpr std::size_t kOpenResultSize = 8;

// param1 of selector 37: which file the information is about.
namespace FileAccessRecord {
constexpr std::size_t kPath = 12;  // pointer to a NUL-terminated UTF-16 path
constexpr std::size_t kMinSize = 20;
}  // namespace FileAccessRecord

// param2 of selector 37: the file-information report.
namespace FileInfoRecord {
constexpr std::size_t kHasVideo = 0;             // u8
constexpr std::size_t kHasAudio = 1;             // u8
constexpr std::size_t kImageInfo = 2;            // image-information record of image 0
constexpr std::size_t kImageWidth = 2;           // u32
constexpr std::size_t kImageHeight = 6;          // u32
constexpr std::size_t kImageDepth = 12;          // u16, written 32
constexpr std::size_t kCodecSubtype = 14;        // u32
constexpr std::size_t kFieldType = 18;           // u8
constexpr std::size_t kNativeFormatFlag = 22;    // u8, 1 for the "bgra" formats
constexpr std::size_t kNativeFormatClear = 26;   // u8, 0 for the "bgra" formats
constexpr std::size_t kPixelAspectNumerator = 34;    // i32
constexpr std::size_t kPixelAspectDenominator = 38;  // i32
constexpr std::size_t kPulldown = 58;             // u32, 1 for DV frames with 24p pulldown
constexpr std::size_t kPulldownPhase = 62;        // u32, the pulldown's cadence and phase
constexpr std::size_t kSingleFrame = 31;         // u8, 1 for a one-frame clip without audio
constexpr std::size_t kEditRateNumerator = 162;  // u32
constexpr std::size_t kEditRateDenominator = 166;  // u32
constexpr std::size_t kAudioChannels = 174;      // u32
constexpr std::size_t kAudioSampleRate = 178;    // f32, Hz
constexpr std::size_t kAudioSampleType = 182;    // u32
constexpr std::size_t kAudioSampleCount = 186;   // i64
constexpr std::size_t kAudioReserved194 = 194;   // u32, 0 with audio
constexpr std::size_t kImporter = 198;           // importer object (read and written)
constexpr std::size_t kPersistentJson = 206;     // pointer to UTF-16 JSON, or null (read)
constexpr std::size_t kPersistentTag = 215;      // u32 (read)
constexpr std::size_t kAudioReserved219 = 219;   // u8, 0 with audio
constexpr std::size_t kClipName = 220;           // UTF-16 text with NUL
constexpr std::size_t kClipNameCapacity = 259;   // UTF-16 units, NUL included
constexpr std::size_t kFilePath = 738;           // UTF-16 text with NUL
constexpr std::size_t kFilePathCapacity = 2048;  // UTF-16 units, NUL included
constexpr std::size_t kStillGrowing = 4835;      // u8
constexpr std::size_t kStopGrowingMonitor = 4836;  // u8 (read)
constexpr std::size_t kFileDataSize = 5349;      // i64
constexpr std::size_t kMinSize = 5357;
}  // namespace FileInfoRecord

// param1 of selector 46.
namespace AsyncImporterRecord {
constexpr std::size_t kImporter = 0;        // importer object
constexpr std::size_t kEntryFunction = 16;  // written: the asynchronous entry
constexpr std::size_t kAsyncImporter = 24;  // written: the asynchronous importer object
constexpr std::size_t kMinSize = 32;
}  // namespace AsyncImporterRecord

}  // namespace hostsdk
