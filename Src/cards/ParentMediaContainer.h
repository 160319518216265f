#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "cards/MediaSegment.h"
#include "decode/HostFrames.h"
#include "essence/EssenceDescriptor.h"

namespace Vexilo {


// An opened clip: its files in clip order as media segments, their total
// length and the essence descriptor chosen for the clip. The segment list is
// built once on the open selector's thread and afterwards only read, by
// selector threads and decode requests alike.
class ParentMediaContainer {
public:
    ParentMediaContainer() = default;
    // A clip whose files are known already; InitSegmentList opens them as they are.
    explicit ParentMediaContainer(MediaSegmentList segments) : mSegments(std::move(segments)) {}
    ~ParentMediaContainer();
    ParentMediaContainer(const ParentMediaContainer&) = delete;
    ParentMediaContainer& operator=(const ParentMediaContainer&) = delete;

    // Builds the list (once) and opens every segment; false at the first segment
    // that does not open. MXF library exceptions of the clip's recognition pass.
    bool InitSegmentList(const std::u16string& path);
    // Fills an empty list: the files of a card clip or clip chain, else the file
    // alone. Does nothing when the list holds segments.
    void BuildSegmentList(const std::u16string& path);
    // Quiets the clip: a clip of several files gives their handles back, a clip
    // of one file closes it.
    void CloseAll();

    // The segment that holds a host frame; the others give their handles back.
    // A frame before the first segment gives the first; a frame in a gap or past
    // the end gives the segment it follows. Empty for an empty list.
    MediaSegmentPtr SegmentForFrame(std::int64_t frame);
    // The primary file of that segment; empty without one.
    MediaFileDescriptorPtr FileForFrame(std::int64_t frame);
    // The segment that holds an audio sample position; the position becomes
    // relative to that segment. Outside every segment: the first, unchanged.
    MediaSegmentPtr SegmentForPosition(std::int64_t& position);
    void ReleaseFileHandlesExcept(const MediaSegmentPtr& kept);

    // The clip's duration in frames.
    std::int64_t GetDuration() const;
    MediaFileDescriptorPtr GetPrimaryDescriptor() const;
    // Files open for the first segment; 0 for an empty list.
    std::uint32_t CountOpenFiles() const;

    void SetEssenceDescriptor(std::shared_ptr<EssenceDescriptor> descriptor);
    std::shared_ptr<EssenceDescriptor> GetEssenceDescriptor() const;

    // The clip's stream records in host raw buffers the caller owns: the 48-byte
    // "@NFO" record of the first file (0, or 0xA00F0001 without a segment) and
    // the "@MIX" description of its compressed frames (0, or 0xA00F0001 without
    // an essence descriptor or when its frames cannot be collected); 0xA00F0006
    // when the host cannot make the buffer.
    std::uint32_t GetStreamInfo(FrameBufferRef& buffer, std::uint64_t& size) const;
    std::uint32_t GetMixStreamInfo(FrameBufferRef& buffer, std::uint64_t& size) const;
    // The stream code "@MIX" records announce for a list of stream formats.
    static std::uint32_t PickPixelFormat(const std::vector<StreamFormat>& formats);

    const MediaSegmentList& GetSegments() const { return mSegments; }
    std::int64_t GetTotalDuration() const { return mTotalDuration.load(); }

private:
    MediaSegmentList mSegments;
    std::atomic<std::int64_t> mTotalDuration{0};
    // Chosen by the file-information request while decode threads may read it.
    mutable std::mutex mDescriptorLock;
    std::shared_ptr<EssenceDescriptor> mEssenceDescriptor;
};

using ParentMediaContainerPtr = std::shared_ptr<ParentMediaContainer>;

}  // namespace Vexilo
