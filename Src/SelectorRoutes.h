#pragma once
#include <cstddef>
#include <cstdint>

#include "hostsdk/AudioRecords.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"

// Where each selector's record keeps the importer object, and what the
// dispatcher answers when it finds none.
enum class ObjectPlace : std::uint8_t {
    kNone,          // the handler runs without an object
    kParam2Itself,  // param2 is the object pointer
    kParam1Field,   // the 8-byte pointer at an offset of param1
    kParam2Field,   // the 8-byte pointer at an offset of param2
};

struct SelectorRoute {
    ObjectPlace place;
    std::size_t offset;
    std::int32_t answerWithoutObject;
};

constexpr SelectorRoute RouteOf(std::int32_t selector)
{
    using namespace hostsdk;
    switch (selector) {
    case kSelectorQuietFile:
    case kSelectorCloseFile:
        return {ObjectPlace::kParam2Itself, 0, kResultUnhandled};
    case kSelectorImportAudio:
        return {ObjectPlace::kParam2Field, AudioRequestRecord::kImporter, kResultNoImporter};
    case kSelectorGetInfo:
        return {ObjectPlace::kParam2Field, FileInfoRecord::kImporter, kResultNoImporter};
    case kSelectorOpenFile:
        return {ObjectPlace::kParam2Field, OpenRecord::kImporter, kResultNoImporter};
    case kSelectorGetFileDetailsText:
    case kSelectorEnumeratePixelFormats:
    case kSelectorGetSourceVideo:
    case kSelectorGetEmbeddedNames:
    case kSelectorQuery58:
    case kSelectorInitiateAsyncClosedCaptionScan:
    case kSelectorGetNextClosedCaption:
    case kSelectorCompleteAsyncClosedCaptionScan:
    case kSelectorGetAudioChannelLabels:
        return {ObjectPlace::kParam2Field, 0, kResultNoImporter};
    case kSelectorGetFrameSize:
    case kSelectorCreateAsyncImporter:
    case kSelectorCopyClipFiles:
    case kSelectorClipFileOperation:
    case kSelectorGetClipFileList:
    case kSelectorQuery60:
        return {ObjectPlace::kParam1Field, 0, kResultNoImporter};
    default:
        return {ObjectPlace::kNone, 0, kResultUnhandled};
    }
}
