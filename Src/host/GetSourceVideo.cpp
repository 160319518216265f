/*
 * Answers one synchronous frame request of the host. GetSourceVideo fills a FrameWork step by
 * step, first the frame number, then its file, then the wanted size and format, and picks one way
 * to make the result: a placeholder, a GOP decode, a copy of the mix record, the compressed bytes
 * as they are, or an intra-frame decode. The last two share ReadFrameBytes. Successful paths end
 * in Answer, which hands the buffer to the host.
 */
#include "host/GetSourceVideo.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "decode/DecoderStateMXF.h"
#include "decode/HostFrames.h"
#include "essence/EssenceDescriptor.h"
#include "essence/FourCharCode.h"
#include "host/FrameBytes.h"
#include "file/mxf/FrameErrorEvents.h"
#include "host/services/ExceptionTrace.h"
#include "host/services/TraceLine.h"
#include "hostsdk/FrameRecords.h"
#include "hostsdk/PixelFormats.h"
#include "hostsdk/Records.h"

namespace Vexilo {
namespace {

using hostsdk::ReadField;
using hostsdk::WriteField;
namespace FrameRequest = hostsdk::FrameRequestRecord;
namespace FrameFormat = hostsdk::FrameFormatRecord;

constexpr std::uint32_t kMixCode = PixelFormatCode("@MIX");
constexpr std::uint32_t kMPEG2Stream420 = PixelFormatCode("@M40");
constexpr std::uint32_t kMPEG2Stream422 = PixelFormatCode("@M42");

// What the steps of one request share.
struct FrameWork {
    FrameWork(const SourceVideoRequest& r, void* frameRecord) : request(r), record(frameRecord) {}

    // A reference, so the work must not outlive the GetSourceVideo call that was given the
    // request.
    const SourceVideoRequest& request;
    void* record;
    std::int64_t frame = 0;         // the requested frame
    std::int64_t clippedFrame = 0;  // inside the clip
    MediaFileDescriptorPtr file;
    VideoInfo video;
    std::uint32_t size[2] = {0, 0};
    std::uint32_t format = 0;
    FrameBytes bytes;  // the frame's compressed bytes, byteCount of them
    std::size_t byteCount = 0;
};

// The record holds the address where the handle belongs, not the handle itself. Release passes the
// buffer's reference to the host; on the failing paths it stays with BUFFER and ends with it. A
// null buffer is accepted, so callers can pass on a failed decode unchecked.
std::int32_t Answer(FrameWork& work, FrameBufferRef buffer)
{
    if (!buffer)
        return kSourceVideoFailed;
    void* place = ReadField<void*>(work.record, FrameRequest::kResultHandle);
    if (!place)
        return kSourceVideoFailed;
    WriteField<void*>(place, 0, buffer.Release());
    return 0;
}

bool IsCompressedStream(std::uint32_t format)
{
    const char first = static_cast<char>(format & 0xFF);
    return first == '@' || first == '_';
}

// The frame of the request's time, and the same frame kept inside the clip: a
// request past the end of a clip of several files must reach the last file.
bool FindFrame(FrameWork& work)
{
    // Also keeps the division below from dividing by zero.
    if (work.request.mTicksPerFrame <= 0)
        return false;
    // The division cuts off the remainder: with 10 ticks per frame, time 25 is frame 2. In a clip
    // of 100 frames, frame 120 is clipped to 99 and frame -2 to 0. The unclipped number is kept
    // because MakePlaceholder treats frames outside the clip differently.
    work.frame = ReadField<std::int64_t>(work.record, FrameRequest::kTime) / work.request.mTicksPerFrame;
    work.clippedFrame = std::max<std::int64_t>(work.frame, 0);
    const std::int64_t duration = work.request.mContainer->GetDuration();
    if (duration > 0 && work.clippedFrame >= duration)
        work.clippedFrame = duration - 1;
    return true;
}

bool FindFile(FrameWork& work)
{
    const MediaSegmentPtr segment = work.request.mContainer->SegmentForFrame(work.clippedFrame);
    work.file = segment ? segment->GetPrimary() : nullptr;
    if (!work.file)
        return false;
    if (!work.file->IsOpen() && !work.file->OpenFile())
        return false;
    work.video = work.file->GetVideoInfo();
    // An empty file is refused here, which also gives MakePlaceholder a duration it can divide by.
    return work.video.mDuration > 0;
}

bool ReadFormat(FrameWork& work)
{
    const void* format = ReadField<const void*>(work.record, FrameRequest::kFormat);
    if (!format)
        return false;
    work.size[0] = ReadField<std::uint32_t>(format, FrameFormat::kWidth);
    work.size[1] = ReadField<std::uint32_t>(format, FrameFormat::kHeight);
    work.format = ReadField<std::uint32_t>(format, FrameFormat::kCode);
    return true;
}

// A missing essence descriptor counts like one without DV frames, so an unknown codec tag alone is
// then enough.
bool IsMissingMedia(const FrameWork& work)
{
    const std::shared_ptr<EssenceDescriptor>& essence = work.request.mEssenceDescriptor;
    return work.video.mCodecTag == kCodecTagUnknown && !(essence && essence->HasDVFrames());
}

// A frame from red at the clip's first frame to blue at its last.
std::int32_t MakePlaceholder(FrameWork& work)
{
    FrameBufferRef frame = MakePictureFrame(hostsdk::PixelFormat("bgra"), work.size[0], work.size[1],
                                            work.video.mPixelAspectNumerator, work.video.mPixelAspectNumerator);
    if (!frame)
        return kSourceVideoFailed;
    // Frames before the clip count as past its end, as the host's unsigned
    // comparison of a negative level has it.
    const std::int64_t duration = work.video.mDuration;
    std::uint32_t level = 255;
    // The product is formed in 128 bits, so a large frame number cannot overflow it. With a
    // duration of 100, frame 0 gives level 0, frame 50 gives 12750 / 100 = 127 and frame 99 gives
    // 252; frames outside keep 255.
    if (work.frame >= 0 && work.frame < duration)
        level = static_cast<std::uint32_t>(static_cast<__int128>(work.frame) * 255 / duration);
    if (!FillFrameBuffer(frame.Get(), LevelColour(level)))
        return kSourceVideoFailed;
    return Answer(work, std::move(frame));
}

// A decode that gives no frame comes back as null, which Answer turns into a failure.
std::int32_t DecodeLongGOP(FrameWork& work)
{
    void* frame = work.file->DecodeGOPForFrame(static_cast<std::int32_t>(work.clippedFrame), work.size,
                                               work.request.mCacheImporterID, work.file,
                                               work.request.mEssenceDescriptor);
    return Answer(work, FrameBufferRef(frame));
}

// The host gets a buffer of its own, typed @MIX, and the container's record is not handed out.
// Both buffers must hold SIZE bytes before anything is copied.
std::int32_t CopyMixRecord(FrameWork& work)
{
    FrameBufferRef record;
    std::uint64_t size = 0;
    if (work.request.mContainer->GetMixStreamInfo(record, size) != 0 || !record)
        return kSourceVideoFailed;
    std::uint64_t available = 0;
    const std::uint8_t* from = GetWritablePixels(record.Get(), available);
    FrameBufferRef copy = MakeTypedRawBuffer(kMixCode, size);
    std::uint64_t capacity = 0;
    std::uint8_t* to = copy ? GetWritablePixels(copy.Get(), capacity) : nullptr;
    if (!from || !to || available < size || capacity < size)
        return kSourceVideoFailed;
    std::memcpy(to, from, static_cast<std::size_t>(size));
    return Answer(work, std::move(copy));
}

// The frame's compressed bytes. A frame that cannot be read whole is a failed
// frame with a read-error event.
std::int32_t ReadFrameBytes(FrameWork& work)
{
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    // A frame that cannot be located has its own answer and sends no event, unlike a failed read.
    if (work.file->LocateFrame(work.request.mEssenceDescriptor, work.clippedFrame, size, offset) != kFrameFound)
        return kSourceVideoNotLocated;
    bool read = false;
    // A size of 0 or above the limit leaves READ false and so ends as a read error, without asking
    // for memory.
    if (size > 0 && size <= kLargestFrameBytes) {
        try {
            std::uint8_t* to = work.bytes.Reserve(static_cast<std::size_t>(size));
            work.byteCount = static_cast<std::size_t>(size);
            // Reserve answers null when memory runs out, and RawMediaRead is then not called.
            read = to && work.file->RawMediaRead(to, size, offset) == kFrameFound;
        } catch (const std::bad_alloc&) {
            read = false;
        } catch (const std::exception& error) {
            static TraceSite site(kTraceVexilo, 5);
            TraceCaughtException(site, "RawMediaRead", error);
            read = false;
        }
    }
    if (!read) {
        // The count was set before the read, so it is cleared to keep it from describing bytes
        // that did not arrive.
        work.byteCount = 0;
        ReportFrameError(work.file->GetPath(), work.clippedFrame, kFrameReadError, -1);
        return kSourceVideoFailed;
    }
    return 0;
}

std::int32_t PassThroughBytes(FrameWork& work)
{
    FrameBufferRef raw = MakeTypedRawBuffer(work.format, work.byteCount);
    std::uint64_t capacity = 0;
    std::uint8_t* to = raw ? GetWritablePixels(raw.Get(), capacity) : nullptr;
    if (!to || capacity < work.byteCount)
        return kSourceVideoFailed;
    std::memcpy(to, work.bytes.Data(), work.byteCount);
    // The time code is written into the host's copy; work.bytes keeps the bytes as they were read.
    if (work.format == kMPEG2Stream420 || work.format == kMPEG2Stream422)
        work.file->InsertTimeCodeIntoGOPHeader(work.clippedFrame, to, work.byteCount);
    return Answer(work, std::move(raw));
}

// The decoder state is asked for here and not earlier, so the other ways to a result do without
// one.
std::int32_t DecodeIntraFrame(FrameWork& work)
{
    const std::shared_ptr<DecoderStateMXF> decoder =
        work.request.mDecoderState ? work.request.mDecoderState() : nullptr;
    if (!decoder)
        return kSourceVideoFailed;
    FrameBufferHandle frame = nullptr;
    if (decoder->DecodeFrame(frame, work.bytes.Data(), work.byteCount,
                             static_cast<std::uint32_t>(work.clippedFrame), work.size, kPixelFormatBad) &&
        frame)
        return Answer(work, FrameBufferRef(frame));
    // A failed decode may still have left a handle; taking it over here gives its reference back
    // on return.
    FrameBufferRef failed(frame);
    ReportFrameError(work.file->GetPath(), work.clippedFrame, kFrameDecodeError, -1);
    return kSourceVideoFailed;
}

}  // namespace

std::int32_t GetSourceVideo(const SourceVideoRequest& request, void* record)
{
    if (!record || !request.mContainer)
        return kSourceVideoFailed;
    FrameWork work(request, record);
    if (!FindFrame(work) || !FindFile(work) || !ReadFormat(work))
        return kSourceVideoFailed;
    // Comes before the descriptor is required, so that missing media gets its placeholder even
    // without one.
    if (IsMissingMedia(work))
        return MakePlaceholder(work);
    if (!request.mEssenceDescriptor)
        return kSourceVideoFailed;

    const bool compressed = IsCompressedStream(work.format);
    // A long-GOP clip asked for as a compressed stream skips the decode and has its bytes passed
    // through below.
    if (work.video.mLongGOP && !compressed)
        return DecodeLongGOP(work);
    // The mix record belongs to the container and not to a frame, so it is served before any frame
    // is located.
    if (compressed && work.format == kMixCode)
        return CopyMixRecord(work);
    if (const std::int32_t read = ReadFrameBytes(work); read != 0)
        return read;
    if (compressed)
        return PassThroughBytes(work);
    return DecodeIntraFrame(work);
}

}  // namespace Vexilo
