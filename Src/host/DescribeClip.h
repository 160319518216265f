#pragma once
#include <cstdint>

#include "cards/ParentMediaContainer.h"
#include "host/AudioHandler.h"
#include "host/OpenForInfo.h"

namespace Vexilo {

class IEssenceDescriptorSupport;

// What a file-information request works on besides its two records: the
// importer's clip and the importer fields it sets.
struct ClipInfoRequest {
    ParentMediaContainerPtr mContainer;
    InfoImporterFields& mImporter;
    AudioHandler* mAudioHandler;  // null: the audio handler is not configured
    std::uint64_t mFileReference;
    IEssenceDescriptorSupport* mSupport;
    AudioReaderFunction mAudioReader = nullptr;  // what the audio handler reads through
};

// Describes the opened clip into the host's file-information record: video,
// audio, durations, rates, timecode, field order, pixel aspect, clip name and
// path. 0; 2 for a clip that cannot be described (no file, no Preface, damaged
// or empty); 9 when no essence descriptor accepts the video; for a clip without
// video the audio description's answer; 32 when neither video nor audio is
// there. MXF library exceptions are traced and answered 2.
std::int32_t DescribeClip(ClipInfoRequest& request, const void* accessRecord, void* infoRecord);

}  // namespace Vexilo
