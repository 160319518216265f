/*
 * Describes a clip's compressed stream to the host in two forms: an "@MIX" JSON text that lists
 * the frames, and a fixed binary "@NFO" record. For the first, CollectStreamInfo fills a
 * StreamInfo from the essence descriptor and each segment's index table, and WriteMixStreamBuffer
 * serializes it into a host buffer. For the second, BuildStreamInfoRecord reads one file and
 * WriteStreamInfoBuffer copies the result. The writers do not check what they are given, so the
 * collecting step's answer has to be looked at first.
 */
#include "decode/StreamRecords.h"

#include <cstring>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "brellcore/json/JSON.h"
#include "host/services/ExceptionTrace.h"
#include "host/services/TraceLine.h"
#include "index/IndexTable.h"

namespace Vexilo {
namespace {

constexpr std::uint32_t kMixCode = PixelFormatCode("@MIX");

// Shifting out one byte at a time gives the same layout on any host byte order. The caller must
// have eight bytes of room at the address.
void PutLittleEndian(std::uint8_t* at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool NamesCompressedStream(std::uint32_t code)
{
    // The first character of a stream code sits in its low byte.
    const char first = static_cast<char>(code & 0xFF);
    return first == '@' || first == '_';
}

}  // namespace

boost::any SerializeStreamInfo(const StreamInfo& info)
{
    namespace json = brellcore::json;
    boost::any object = json::MakeJSONObject();
    json::AddToObject(object, u"mPixelFormat", static_cast<std::uint64_t>(info.mPixelFormat));
    json::AddToObject(object, u"mBitrate", static_cast<std::int64_t>(info.mBitrate));
    json::AddToObject(object, u"mIFrameOnly", info.mIFrameOnly);
    boost::any frames = json::MakeJSONArray();
    // Each frame becomes a two-element array, stored position first, so a reader tells the numbers
    // apart only by their order.
    for (const auto& [stored, keyDistance] : info.mStorageFrames) {
        boost::any pair = json::MakeJSONArray();
        json::AppendToArray(pair, stored);
        json::AppendToArray(pair, keyDistance);
        json::AppendToArray(frames, std::move(pair));
    }
    json::AddToObject(object, u"mStorageFrames", std::move(frames));
    json::AddToObject(object, u"mEstimatedStreamSize", info.mEstimatedStreamSize);
    json::AddToObject(object, u"mOrigin", static_cast<std::int64_t>(info.mOrigin));
    return object;
}

std::u16string StreamInfoToJSON(const StreamInfo& info)
{
    return brellcore::json::GetJSONString(SerializeStreamInfo(info));
}

StreamInfoRecord BuildStreamInfoRecord(MediaFileDescriptor& first)
{
    const VideoInfo video = first.GetVideoInfo();
    std::uint64_t largest = 0;
    // Without an index table the largest element is written as 0. The total that
    // GetTotalElementBytes returns is not needed here.
    if (const std::shared_ptr<IndexTable> table = first.GetIndexTable()) {
        bool variable = false;
        table->GetTotalElementBytes(variable, largest);
    }
    // Zeroed at the start, because the first eight bytes are never written below.
    StreamInfoRecord record{};
    PutLittleEndian(record.data() + 8, largest);
    PutLittleEndian(record.data() + 16, static_cast<std::uint64_t>(video.mAvcBitstreamKind));
    PutLittleEndian(record.data() + 24, static_cast<std::uint64_t>(video.mAvcClass));
    // Going through a signed 32-bit value extends the sign, so a negative width or height would
    // fill the upper four bytes with 0xFF.
    PutLittleEndian(record.data() + 32,
                    static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(video.mWidth))));
    PutLittleEndian(record.data() + 40,
                    static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(video.mHeight))));
    return record;
}

std::uint32_t PickPixelFormat(const std::vector<StreamFormat>& formats)
{
    // List order decides: "@MIX" followed by "@AVC" gives "@AVC".
    for (const StreamFormat& format : formats)
        if (NamesCompressedStream(format.mFormat) && format.mFormat != kMixCode)
            return format.mFormat;
    return kMixCode;
}

std::uint32_t CollectStreamInfo(const EssenceDescriptor& essence, const std::vector<StreamSegment>& segments,
                                StreamInfo& info)
{
    // Clears whatever the caller's object held, since the loop below appends frames and adds to
    // the size.
    info = StreamInfo();
    info.mPixelFormat = PickPixelFormat(essence.mStreamFormats);
    info.mBitrate = static_cast<std::int32_t>(static_cast<std::uint32_t>(essence.mBitRate));
    info.mIFrameOnly = false;
    info.mOrigin = static_cast<std::int32_t>(static_cast<std::uint64_t>(essence.mStartOffset));
    if (segments.empty())
        return kStreamRecordNoData;
    // The list grows with the frames the index holds; a duration from the header
    // metadata could claim any number.
    try {
        for (const StreamSegment& segment : segments) {
            // On this return the frames of earlier segments are still in info, so only the answer
            // tells whether the list is complete.
            const std::shared_ptr<IndexTable> table = segment.mFile ? segment.mFile->GetIndexTable() : nullptr;
            if (!table)
                return kStreamRecordNoData;
            const std::int64_t start = segment.mStartPosition;
            const std::int32_t duration = static_cast<std::int32_t>(table->GetDuration());
            // A zero or negative duration adds no frames.
            for (std::int32_t i = 0; i < duration; ++i) {
                const std::int64_t clip = start + i;
                const std::int64_t stored = table->DisplayToStoredPosition(clip, start);
                const std::int64_t key = table->FindGOPStart(clip, false, false, start);
                // The index counts from the segment's start, so start is added to make a clip
                // position. The second number is zero for a key frame and negative otherwise: with
                // start 100, stored 5 and key 3 the pair is (105, -2).
                info.mStorageFrames.emplace_back(start + stored, key - stored);
            }
            bool variable = false;
            std::uint64_t largest = 0;
            info.mEstimatedStreamSize += table->GetTotalElementBytes(variable, largest);
        }
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "GetMixStreamInfo", error);
        // Drops the partly built list, which would otherwise look like a shorter clip.
        info.mStorageFrames.clear();
        info.mEstimatedStreamSize = 0;
        return kStreamRecordNoData;
    } catch (const std::bad_alloc&) {
        info.mStorageFrames.clear();
        info.mEstimatedStreamSize = 0;
        return kStreamRecordNoData;
    }
    return kStreamRecordDone;
}

std::uint32_t WriteMixStreamBuffer(const StreamInfo& info, FrameBufferRef& buffer, std::uint64_t& size)
{
    const std::u16string text = StreamInfoToJSON(info);
    const std::uint64_t length = 2 * static_cast<std::uint64_t>(text.size());
    // Eight bytes for the length, then two per UTF-16 unit: 100 units give a length of 200 and a
    // size of 208.
    size = length + 8;
    buffer = MakeRawBuffer(size, 1);
    std::uint64_t capacity = 0;
    std::uint8_t* bytes = buffer ? GetWritablePixels(buffer.Get(), capacity) : nullptr;
    // The buffer is released on failure so that the caller gets none, though size still holds the
    // amount asked for.
    if (!bytes || capacity < size) {
        buffer.Reset();
        return kStreamRecordNoBuffer;
    }
    PutLittleEndian(bytes, length);
    // Written low byte first by hand, so the text does not depend on the host's byte order.
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[8 + 2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
        bytes[8 + 2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    return kStreamRecordDone;
}

std::uint32_t WriteStreamInfoBuffer(const StreamInfoRecord& record, FrameBufferRef& buffer, std::uint64_t& size)
{
    size = record.size();
    buffer = MakeRawBuffer(size, 8);
    std::uint64_t capacity = 0;
    std::uint8_t* bytes = buffer ? GetWritablePixels(buffer.Get(), capacity) : nullptr;
    if (!bytes || capacity < size) {
        buffer.Reset();
        return kStreamRecordNoBuffer;
    }
    std::memcpy(bytes, record.data(), record.size());
    return kStreamRecordDone;
}

}  // namespace Vexilo
