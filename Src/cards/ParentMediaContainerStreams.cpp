// The clip's stream records, "@NFO" and "@MIX": built by the decoding layer
// from the clip's segments.
#include "cards/ParentMediaContainer.h"
#include "decode/StreamRecords.h"

namespace Vexilo {

std::uint32_t ParentMediaContainer::GetStreamInfo(FrameBufferRef& buffer, std::uint64_t& size) const
{
    // Set before anything can fail, so a return without data leaves a size of 0.
    size = 0;
    const MediaFileDescriptorPtr first = GetPrimaryDescriptor();
    if (!first)
        return kStreamRecordNoData;
    return WriteStreamInfoBuffer(BuildStreamInfoRecord(*first), buffer, size);
}

std::uint32_t ParentMediaContainer::GetMixStreamInfo(FrameBufferRef& buffer, std::uint64_t& size) const
{
    size = 0;
    const std::shared_ptr<EssenceDescriptor> essence = GetEssenceDescriptor();
    if (!essence)
        return kStreamRecordNoData;
    std::vector<StreamSegment> segments;
    // A segment that was never opened has no primary yet; its empty pointer is passed on as it is.
    for (const MediaSegmentPtr& segment : mSegments)
        segments.push_back({segment->GetStartPosition(), segment->GetPrimary()});
    StreamInfo info;
    const std::uint32_t collected = CollectStreamInfo(*essence, segments, info);
    // Other codes go to the caller unchanged, before a buffer is asked for.
    if (collected != kStreamRecordDone)
        return collected;
    return WriteMixStreamBuffer(info, buffer, size);
}

std::uint32_t ParentMediaContainer::PickPixelFormat(const std::vector<StreamFormat>& formats)
{
    // The qualified name reaches the free function of the namespace; unqualified, the call would
    // find this member and recurse without end.
    return Vexilo::PickPixelFormat(formats);
}

}  // namespace Vexilo
