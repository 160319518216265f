#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/any.hpp>

#include "decode/HostFrames.h"
#include "essence/EssenceDescriptor.h"
#include "file/MediaFileDescriptor.h"

namespace Vexilo {

// Answers of the stream records.
constexpr std::uint32_t kStreamRecordDone = 0;
constexpr std::uint32_t kStreamRecordNoData = 0xA00F0001;
constexpr std::uint32_t kStreamRecordNoBuffer = 0xA00F0006;

// The clip's compressed frames as the "@MIX" record describes them for
// pass-through: for each frame in display order, its stored position as a clip
// position and the distance from there back to the key frame decoding starts at.
struct StreamInfo {
    std::uint32_t mPixelFormat = 0;
    std::int32_t mBitrate = 0;
    bool mIFrameOnly = false;
    std::vector<std::pair<std::int64_t, std::int64_t>> mStorageFrames;
    std::uint64_t mEstimatedStreamSize = 0;
    std::int32_t mOrigin = 0;
};

boost::any SerializeStreamInfo(const StreamInfo& info);
std::u16string StreamInfoToJSON(const StreamInfo& info);

// One file of the clip as the records see it.
struct StreamSegment {
    std::int64_t mStartPosition = 0;
    MediaFileDescriptorPtr mFile;
};

// The 48-byte "@NFO" record of the clip's first file (little-endian): 0, the
// largest element, the AVC bitstream kind and class, width and height.
using StreamInfoRecord = std::array<std::uint8_t, 48>;
StreamInfoRecord BuildStreamInfoRecord(MediaFileDescriptor& first);

// The first stream code of the list that names a compressed stream ('@' or '_'
// first) other than "@MIX"; "@MIX" when there is none.
std::uint32_t PickPixelFormat(const std::vector<StreamFormat>& formats);

// The "@MIX" description of a clip's segments. kStreamRecordNoData when the
// frames cannot be collected (a file without an index, or an index that fails),
// so that a wrong record is never answered as a good one.
std::uint32_t CollectStreamInfo(const EssenceDescriptor& essence, const std::vector<StreamSegment>& segments,
                                StreamInfo& info);
// The record in a host raw buffer: the text's byte length as u64, then the
// UTF-16 little-endian text without terminator.
std::uint32_t WriteMixStreamBuffer(const StreamInfo& info, FrameBufferRef& buffer, std::uint64_t& size);
// The "@NFO" record in a host raw buffer.
std::uint32_t WriteStreamInfoBuffer(const StreamInfoRecord& record, FrameBufferRef& buffer, std::uint64_t& size);

}  // namespace Vexilo
