#pragma once
#include <cstdint>

namespace hostsdk {

// Selectors of the import entry that the host sends (0 to 66). Selectors not
// named here are never handled.
enum Selector : std::int32_t {
    kSelectorInit = 0,
    kSelectorShutdown = 1,
    kSelectorQuietFile = 8,
    kSelectorCloseFile = 9,
    kSelectorGetFileDetailsText = 12,
    kSelectorDescribeFormat = 14,
    kSelectorImportAudio = 25,
    kSelectorEnumeratePixelFormats = 27,
    kSelectorQuery28 = 28,
    kSelectorQuery36 = 36,
    kSelectorGetInfo = 37,
    kSelectorQuery38 = 38,
    kSelectorOpenFile = 39,
    kSelectorGetFrameSize = 45,
    kSelectorCreateAsyncImporter = 46,
    kSelectorGetSourceVideo = 47,
    kSelectorCopyClipFiles = 51,
    kSelectorGetEmbeddedNames = 52,
    kSelectorClipFileOperation = 56,
    kSelectorGetFileIdentity = 57,
    kSelectorQuery58 = 58,
    kSelectorGetClipFileList = 59,
    kSelectorQuery60 = 60,
    kSelectorInitiateAsyncClosedCaptionScan = 61,
    kSelectorGetNextClosedCaption = 62,
    kSelectorCompleteAsyncClosedCaptionScan = 63,
    kSelectorGetAudioChannelLabels = 64,
};

// The highest selector the host sends.
constexpr std::int32_t kLastSelector = 66;

}  // namespace hostsdk
