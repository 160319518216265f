#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "cards/ParentMediaContainer.h"

namespace Vexilo {

class DecoderStateMXF;
class EssenceDescriptor;

// Answers of the synchronous frame request besides success.
constexpr std::int32_t kSourceVideoFailed = 5;
constexpr std::int32_t kSourceVideoNotLocated = 28;

// What a synchronous frame request works on besides its record: the
// importer's clip and the importer fields it reads.
struct SourceVideoRequest {
    ParentMediaContainerPtr mContainer;
    std::shared_ptr<EssenceDescriptor> mEssenceDescriptor;
    std::int64_t mTicksPerFrame = 1;
    std::uint32_t mCacheImporterID = 0;
    // The clip's decoder state, made on first use; empty when none can be made.
    std::function<std::shared_ptr<DecoderStateMXF>()> mDecoderState;
};

// One video frame of the clip now, on the calling thread, into the host frame
// buffer whose handle goes to the record's result place: a placeholder for
// missing media, a GOP decode of long-GOP essence, the clip's "@MIX" record,
// the frame's compressed bytes for a compressed stream format, or an intra
// decode. 0; 5 when no frame can be given (a failed read or decode is a failed
// frame, never memory the host takes for one); 28 when the frame cannot be
// located in its file.
std::int32_t GetSourceVideo(const SourceVideoRequest& request, void* frameRecord);

}  // namespace Vexilo
