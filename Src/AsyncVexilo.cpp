/*
 * Serves the host's asynchronous frame requests through a decode queue. OnInitiateAsyncIO queues a
 * GOP or single-frame decode under an identifier hashed from clip, frame and format;
 * OnCancelAsyncIO rebuilds that identifier to find the request, and OnGetCachedFrame looks for the
 * finished frame. Sequential forward play of long-GOP files also queues frames ahead. The atomics
 * for the last frame, the read-ahead range and the shortened distance link these calls, and a
 * flush must precede destruction.
 */
#include "AsyncVexilo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>

#include "brellcore/utility/Murmur3Mixer.h"
#include "cards/ParentMediaContainer.h"
#include "decode/DecoderStateMXF.h"
#include "decode/GOPDecoder.h"
#include "decode/HostFrames.h"
#include "decode/HostRawCache.h"
#include "essence/EssenceDescriptor.h"
#include "essence/FourCharCode.h"
#include "file/MediaFileDescriptor.h"
#include "host/FrameDecodeRequest.h"
#include "host/GOPDecodeRequest.h"
#include "host/PacketStreamReader.h"
#include "host/services/SettingKeys.h"
#include "host/services/Settings.h"
#include "host/services/TraceLine.h"
#include "hostsdk/Records.h"

namespace Vexilo {
namespace {

using hostsdk::ReadField;
using hostsdk::WriteField;

std::atomic<std::size_t> sLiveObjects{0};

// Seed and text go into every frame identifier, so changing either changes them all.
constexpr std::uint64_t kIdentifierSeed = 0xC29DE5B8264CD69Eull;
constexpr char kIdentifierText[] = "MXF Frame Identifier Hash";
// OnInitiateAsyncIO answers this for a request it cannot take on.
constexpr std::int32_t kRefused = 2;
constexpr std::int32_t kNotCached = 3;
constexpr std::uint32_t kANCCode = PixelFormatCode("@ANC");
constexpr std::uint32_t kDolbyCode = PixelFormatCode("@DVM");

// Offsets within a request block (the record from offset 12 on).
constexpr std::size_t kBlockTime = 12;
// Holds a pointer to the format, not the format itself. As the block starts at byte 12 of the
// record, this is record offset 32.
constexpr std::size_t kBlockFormat = 20;
constexpr std::size_t kBlockRenderIntent = 76;
constexpr std::size_t kBlockRate = 88;
// Offsets within a cached-frame and an alias record.
constexpr std::size_t kCachedTime = 12;
// Counted from the start of the record, unlike the block offsets above.
constexpr std::size_t kCachedFormat = 20;
constexpr std::size_t kCachedResult = 36;
constexpr std::size_t kAliasTime = 20;
constexpr std::size_t kAliasRenderIntent = 28;
constexpr std::size_t kAliasRate = 40;

// Tests the character in the lowest byte. Such codes skip the GOP path and are looked up by
// identifier instead of by picture size and format.
bool IsStreamCode(std::uint32_t code)
{
    const char first = static_cast<char>(code & 0xFF);
    return first == '@' || first == '_';
}

struct RequestFormat {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t code = 0;
};

// A null format leaves OUT untouched, so its zero defaults remain; MakeFrameIdentifier relies on
// that and ignores the answer.
bool ReadFormat(const void* format, RequestFormat& out)
{
    if (!format)
        return false;
    out.width = ReadField<std::uint32_t>(format, 0);
    out.height = ReadField<std::uint32_t>(format, 4);
    out.code = ReadField<std::uint32_t>(format, 8);
    return true;
}

}  // namespace

// A negative read-ahead setting becomes 0, which makes ReadAhead return at once.
AsyncVexilo::AsyncVexilo(std::shared_ptr<DecoderStateMXF> decoderState, TVL::IdentifiedDecodeQueuePtr decodeQueue)
    : mDecoderState(std::move(decoderState)),
      mDecodeQueue(std::move(decodeQueue)),
      mIOExecutor(brellcore::threads::CreateSubExecutor(brellcore::threads::CreateIOBoundExecutor(), 1)),
      mAncillaryReader(std::make_shared<PacketStreamReader>(PacketStreamReader::Kind::kAncillaryData)),
      mDolbyReader(std::make_shared<PacketStreamReader>(PacketStreamReader::Kind::kDolbyMetadata)),
      mReadAheadFrames(std::max(0, GetDebugInt(kSettingAsyncReadAheadFrames, kDefaultReadAheadFrames)))
{
    ++sLiveObjects;
}

AsyncVexilo::~AsyncVexilo()
{
    // Queued requests are cancelled and running ones waited for while the members are still alive.
    // Called from a destructor, this resolves to the class's own OnFlush.
    OnFlush();
    --sLiveObjects;
}

std::size_t AsyncVexilo::LiveCount() { return sLiveObjects.load(); }

// Turns host ticks into a frame number by whole division: with 100 ticks per frame, time 250 is
// frame 2, or frame 1 in a clip of 2 frames. Without a known duration there is no upper limit, and
// without decoder state or ticks the answer is 0.
std::int64_t AsyncVexilo::ClampFrame(std::int64_t time) const
{
    const std::int64_t ticks = mDecoderState ? mDecoderState->GetTicksPerFrame() : 0;
    const std::int64_t frame = ticks > 0 ? time / ticks : 0;
    const ParentMediaContainerPtr container = mDecoderState ? mDecoderState->GetParentMediaContainer() : nullptr;
    const std::int64_t duration = container ? container->GetDuration() : 0;
    // The clip's own frames, from its first to its last, as the synchronous
    // frames are clamped.
    if (duration > 0 && frame >= duration)
        return duration - 1;
    return frame < 0 ? 0 : frame;
}

// Intents 1 and 6 count at any rate, intent 2 above normal speed and intent 4 from 8 times on. The
// sign is ignored: intent 2 at -2.0 counts, at 1.0 it does not.
bool AsyncVexilo::IsFastScrub(std::uint32_t renderIntent, double rate)
{
    return renderIntent == 1 || renderIntent == 6 || (renderIntent == 2 && std::fabs(rate) > 1.0) ||
           (renderIntent == 4 && std::fabs(rate) >= 8.0);
}

// Goes by the codec tag of the whole clip, whereas IsLongGOPFile asks a single file.
bool AsyncVexilo::IsLongGOPCodec() const
{
    const ParentMediaContainerPtr container = mDecoderState ? mDecoderState->GetParentMediaContainer() : nullptr;
    const std::shared_ptr<EssenceDescriptor> essence = container ? container->GetEssenceDescriptor() : nullptr;
    return essence && (essence->mCodecTag == CodecTag("mpg2") || essence->mCodecTag == CodecTag("avc "));
}

// Initiating, cancelling and looking up must arrive at the same identifier, so the order and width
// of the hashed fields matter. Missing decoder state or format is hashed as zeros.
TVL::DecodeIdentifier AsyncVexilo::MakeFrameIdentifier(std::int64_t time, const void* format) const
{
    brellcore::utility::Murmur3Mixer mixer(kIdentifierSeed, kIdentifierSeed);
    // The terminating null is left out of the hash.
    mixer.Mix(kIdentifierText, sizeof kIdentifierText - 1);
    std::uint8_t guid[16] = {};
    if (mDecoderState)
        mDecoderState->GetDecoderIdentifier(guid);
    mixer.Mix(guid, sizeof guid);
    std::uint8_t frame[8];
    // The clamped frame is hashed, not the raw time, so times within one frame share an
    // identifier, as do those past the end of the clip.
    const std::uint64_t clamped = static_cast<std::uint64_t>(ClampFrame(time));
    for (int i = 0; i < 8; ++i)
        frame[i] = static_cast<std::uint8_t>(clamped >> (8 * i));
    mixer.Mix(frame, sizeof frame);
    RequestFormat f;
    ReadFormat(format, f);
    // Written byte by byte, lowest first, so the hash does not depend on struct padding or the
    // machine's byte order.
    for (const std::uint32_t value : {f.width, f.height, f.code}) {
        std::uint8_t bytes[4];
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
        mixer.Mix(bytes, sizeof bytes);
    }
    TVL::DecodeIdentifier identifier{};
    brellcore::utility::Guid::GuidToBytes(mixer.ToGuid(), identifier.data());
    return identifier;
}

// Answers 0 once the request is queued, or kRefused. Exceptions are caught here so that they do
// not reach the host's call.
std::int32_t AsyncVexilo::OnInitiateAsyncIO(void* block)
{
    try {
        if (!block || !mDecodeQueue || !mDecoderState)
            return kRefused;
        const std::int64_t time = ReadField<std::int64_t>(block, kBlockTime);
        const void* format = ReadField<const void*>(block, kBlockFormat);
        RequestFormat f;
        if (!ReadFormat(format, f))
            return kRefused;
        const std::int64_t frame = ClampFrame(time);
        VEXILO_TRACE(kTraceAsyncVexilo, 8) << "OnInitiateAsyncIO(), frame: " << frame << TraceEnd;
        const ParentMediaContainerPtr container = mDecoderState->GetParentMediaContainer();
        const MediaFileDescriptorPtr file = container ? container->FileForFrame(frame) : nullptr;
        if (!file)
            return kRefused;
        std::shared_ptr<PacketStreamReader> packetReader;
        // The ancillary and Dolby codes need a packet reader prepared for this file before the
        // request is made; for other codes the reader passed on stays null.
        if (f.code == kANCCode || f.code == kDolbyCode) {
            packetReader = f.code == kANCCode ? mAncillaryReader : mDolbyReader;
            if (!packetReader->Prepare(file))
                return kRefused;
        }
        const TVL::DecodeIdentifier identifier = MakeFrameIdentifier(time, format);
        std::shared_ptr<TVL::IdentifiedDecodeRequest> request;
        const bool longGOP = !IsStreamCode(f.code) && IsLongGOPFile(file);
        if (longGOP) {
            VEXILO_TRACE(kTraceAsyncDecodeRequest, 6) << "GOP decode.  Frame requested: " << frame << TraceEnd;
            request = std::make_shared<GOPDecodeRequest>(mIOExecutor, identifier, frame, f.width, f.height,
                                                         mDecoderState);
        } else {
            request = std::make_shared<FrameDecodeRequest>(mIOExecutor, identifier, frame, f.width, f.height, f.code,
                                                           mDecoderState, std::move(packetReader));
        }
        // Forward play at normal speed, one frame after the other.
        bool sequential = false;
        if (longGOP) {
            // Exchanged for long-GOP requests alone, so stream requests in between do not break a
            // run of frames.
            const std::int64_t previous = mLastFrame.exchange(frame);
            const double rate = ReadField<double>(block, kBlockRate);
            // The lowest int64 stands for no earlier frame. After frame 41 at rate 1.0 with intent
            // 2, frame 42 is sequential; 43, or 41 again, is not.
            sequential = previous != std::numeric_limits<std::int64_t>::min() && frame == previous + 1 &&
                         rate > 0.0 && !IsFastScrub(ReadField<std::uint32_t>(block, kBlockRenderIntent), rate);
            // A break in the run also ends the read-ahead range, since frames asked for earlier
            // say nothing about the new position.
            if (sequential && DroppedFromCache(frame))
                ShortenReadAhead(frame);
            else if (!sequential)
                mReadAheadFrom.store(-1);
        }
        if (mDecodeQueue->Enqueue(std::move(request)) < 0)
            return kRefused;
        // Comes after the frame's own request has been queued, so the frame wanted now is asked
        // for before the one ahead.
        if (sequential)
            ReadAhead(frame, format, f.width, f.height);
        return 0;
    } catch (const std::exception& e) {
        VEXILO_TRACE(kTraceAsyncDecodeRequest, 5)
            << "Vexilo caught the following exception during InitiateAsyncIO(): " << e.what() << TraceEnd;
    } catch (...) {
        VEXILO_TRACE(kTraceAsyncDecodeRequest, 5) << "Vexilo caught an unknown exception during InitiateAsyncIO()"
                                                  << TraceEnd;
    }
    return kRefused;
}

// Remembers the answer for the latest file, as successive frames mostly come from the same one.
// File and flag change under one lock, so they belong together.
bool AsyncVexilo::IsLongGOPFile(const std::shared_ptr<MediaFileDescriptor>& file)
{
    {
        std::lock_guard<std::mutex> lock(mLongGOPLock);
        if (file == mLongGOPFile)
            return mLongGOPFlag;
    }
    // Asked outside the lock, so a slow answer does not hold up other threads. Two threads may
    // both ask, and each stores its own result.
    const bool longGOP = file->GetVideoInfo().mLongGOP;
    std::lock_guard<std::mutex> lock(mLongGOPLock);
    mLongGOPFile = file;
    mLongGOPFlag = longGOP;
    return longGOP;
}

// Tells whether a frame read ahead has since left the cache. Callers must have checked
// mDecoderState, which is used here without a test.
bool AsyncVexilo::DroppedFromCache(std::int64_t frame) const
{
    const std::int64_t from = mReadAheadFrom.load();
    // Frames asked for ahead at least kShortReadAheadFrames frames ago: their
    // read has long been promised them.
    const std::int64_t settled = mReadAheadTo.load() - kShortReadAheadFrames;
    // A negative start means that no run is under way. If frames 100 to 160 were asked for ahead
    // and kShortReadAheadFrames were 10, frames 100 to 150 could be judged.
    if (from < 0 || frame < from || frame > settled)
        return false;
    const ParentMediaContainerPtr container = mDecoderState->GetParentMediaContainer();
    const std::shared_ptr<EssenceDescriptor> essence = container ? container->GetEssenceDescriptor() : nullptr;
    const MediaFileDescriptorPtr file = container ? container->FileForFrame(frame) : nullptr;
    if (!essence || !file)
        return false;
    const auto status = [&](std::int64_t at) {
        return GOPDecoder::FrameReadStatus(*file, mDecoderState->GetCacheImporterID(), essence->mPixelFormat, at);
    };
    // Reads that have not come yet (they wait behind the decodes) leave the
    // later frames asked for ahead unread too; a cache that dropped the frame
    // still holds or awaits the frames filed after it.
    return status(frame) == kGOPDone && status(settled) != kGOPDone;
}

void AsyncVexilo::ShortenReadAhead(std::int64_t frame)
{
    // The exchange lets just the first caller write the trace line. From then on ReadAhead uses
    // the shorter distance and reads one GOP per request.
    if (mShortReadAhead.exchange(true))
        return;
    VEXILO_TRACE(kTraceAsyncDecodeRequest, 6) << "Frame " << frame
                                              << " read ahead left the frame cache unused; reading ahead "
                                              << kShortReadAheadFrames << " frames from now on" << TraceEnd;
}

// Asks for one frame, a fixed distance past the current one, so successive calls move a window
// along. At frame 50 with a distance of 30 that is frame 80. Nothing is queued past the end of the
// clip or of the current file.
void AsyncVexilo::ReadAhead(std::int64_t frame, const void* format, std::uint32_t width, std::uint32_t height)
{
    const ParentMediaContainerPtr container = mDecoderState->GetParentMediaContainer();
    const std::int64_t ticks = mDecoderState->GetTicksPerFrame();
    if (mReadAheadFrames <= 0 || !container || ticks <= 0)
        return;
    const bool shortReadAhead = mShortReadAhead.load();
    const std::int64_t ahead =
        frame + (shortReadAhead ? std::min(mReadAheadFrames, kShortReadAheadFrames) : mReadAheadFrames);
    if (ahead >= container->GetDuration())
        return;
    // Within the file of the frame asked for: another file of the clip is opened
    // only when the host gets there.
    const MediaSegmentPtr segment = container->SegmentForFrame(frame);
    if (!segment)
        return;
    // A clip of one file may leave its segment's length unset.
    const std::int64_t segmentEnd = segment->GetSegmentDuration() > 0
                                        ? segment->GetStartPosition() + segment->GetSegmentDuration()
                                        : container->GetSegments().size() == 1 ? container->GetDuration() : 0;
    if (ahead >= segmentEnd)
        return;
    // A frame that a GOP read already promised, or that the cache holds, needs
    // no request: most frames of forward play find the GOP read ahead for them
    // on its way, and a request that ends at once still costs its turn.
    const MediaFileDescriptorPtr file = segment->GetPrimary();
    const std::shared_ptr<EssenceDescriptor> essence = container->GetEssenceDescriptor();
    if (!file || !essence)
        return;
    std::int64_t expected = -1;
    // Succeeds only from -1, so it keeps the first frame of the run while the end advances with
    // each call. Both are set before the status test because a frame already promised by another
    // read belongs to the range too.
    mReadAheadFrom.compare_exchange_strong(expected, ahead);
    mReadAheadTo.store(ahead);
    const std::uint32_t status =
        GOPDecoder::FrameReadStatus(*file, mDecoderState->GetCacheImporterID(), essence->mPixelFormat, ahead);
    if (status == kGOPFrameInFlight || status == kGOPNothingToDo)
        return;
    VEXILO_TRACE(kTraceAsyncDecodeRequest, 8) << "Read ahead: frame " << ahead << TraceEnd;
    // Multiplying by the ticks gives a time that ClampFrame divides back to the same frame, so the
    // identifier matches the host's later request with this format.
    const TVL::DecodeIdentifier identifier = MakeFrameIdentifier(ahead * ticks, format);
    auto request = std::make_shared<GOPDecodeRequest>(mIOExecutor, identifier, ahead, width, height, mDecoderState);
    request->SetGOPsToRead(shortReadAhead ? 1 : kReadAheadGOPs);
    // A refusal is ignored, as the host can still request the frame itself.
    mDecodeQueue->Enqueue(std::move(request));
}

std::int32_t AsyncVexilo::OnCancelAsyncIO(void* block)
{
    if (!block)
        return 0;
    const std::int64_t time = ReadField<std::int64_t>(block, kBlockTime);
    VEXILO_TRACE(kTraceAsyncVexilo, 8) << "OnCancelAsyncIO(), frame: " << ClampFrame(time) << TraceEnd;
    // The request is found by its identifier, so the host must pass the time and format it
    // initiated with. Cancelling answers 0 whether or not a request was found.
    if (mDecodeQueue)
        mDecodeQueue->CancelRequest(MakeFrameIdentifier(time, ReadField<const void*>(block, kBlockFormat)));
    return 0;
}

std::int32_t AsyncVexilo::OnFlush()
{
    VEXILO_TRACE(kTraceAsyncVexilo, 8) << "OnFlush()" << TraceEnd;
    if (mDecodeQueue) {
        // Cancelling first means that the wait covers running requests, not the whole backlog. The
        // executor that the requests were given is flushed last.
        mDecodeQueue->CancelQueued();
        mDecodeQueue->WaitForRunning();
    }
    if (mIOExecutor)
        mIOExecutor->Flush();
    return 0;
}

// Writes the buffer's address to the place the record points at and answers 0, or answers
// kNotCached and leaves that place alone.
std::int32_t AsyncVexilo::OnGetCachedFrame(void* record)
{
    if (!record || !mDecoderState)
        return kNotCached;
    const std::int64_t time = ReadField<std::int64_t>(record, kCachedTime);
    const void* format = ReadField<const void*>(record, kCachedFormat);
    void* result = ReadField<void*>(record, kCachedResult);
    RequestFormat f;
    if (!ReadFormat(format, f) || !result)
        return kNotCached;
    // A host that asks for the plug-in's own format ("badf") takes whatever it filed.
    FrameBufferRef found = IsStreamCode(f.code)
                               ? LookupBufferByKey(FrameIdentifierText(MakeFrameIdentifier(time, format)))
                               : LookupCachedFrame(mDecoderState->GetCacheImporterID(), ClampFrame(time), f.width,
                                                   f.height, f.code == kPixelFormatBad ? 0 : f.code);
    if (!found) {
        // A frame decoded ahead that the cache dropped before the host took it
        // is decoded again now, not once the host gives up waiting and asks
        // again.
        const std::int64_t frame = ClampFrame(time);
        // The answer is still kNotCached; the new request carries the identifier that
        // OnInitiateAsyncIO would give it, so OnCancelAsyncIO can find it too.
        if (!IsStreamCode(f.code) && mDecodeQueue && DroppedFromCache(frame)) {
            ShortenReadAhead(frame);
            mDecodeQueue->Enqueue(std::make_shared<GOPDecodeRequest>(
                mIOExecutor, MakeFrameIdentifier(time, format), frame, f.width, f.height, mDecoderState));
        }
        return kNotCached;
    }
    WriteField<void*>(result, 0, found.Release());
    return 0;
}

std::int32_t AsyncVexilo::OnAliasRequest(void* record)
{
    if (!record || !mDecoderState || !IsLongGOPCodec())
        return 1;
    const std::uint32_t intent = ReadField<std::uint32_t>(record, kAliasRenderIntent);
    const double rate = ReadField<double>(record, kAliasRate);
    if (!IsFastScrub(intent, rate)) {
        VEXILO_TRACE(kTraceAsyncDecodeRequest, 8)
            << "Alias request denied, render intent: " << intent << ", playback rate: " << rate << TraceEnd;
        return 1;
    }
    const std::int64_t frame = ClampFrame(ReadField<std::int64_t>(record, kAliasTime));
    // A rate of 0, possible with intents 1 and 6, searches backwards.
    const bool forward = rate > 0.0;
    const ParentMediaContainerPtr container = mDecoderState->GetParentMediaContainer();
    MediaSegmentPtr segment = container ? container->SegmentForFrame(frame) : nullptr;
    const auto offer = [&](const MediaSegmentPtr& in, std::int64_t from) {
        const MediaFileDescriptorPtr file = in ? in->GetPrimary() : nullptr;
        std::int64_t nearest = 0;
        if (!file || !file->LocateNearestIFrame(from, nearest, forward))
            return false;
        WriteField<std::int64_t>(record, kAliasTime, mDecoderState->GetTicksPerFrame() * nearest);
        VEXILO_TRACE(kTraceAsyncDecodeRequest, 6)
            << "Alias request for frame: " << frame << ", nearest I frame: " << nearest << TraceEnd;
        return true;
    };
    if (offer(segment, frame))
        return 0;
    // None in this file in that direction: the next file's first frame when
    // playing forwards, the previous file's last when playing backwards.
    if (segment && container->GetSegments().size() > 1) {
        // For a file starting at frame 100 with 50 frames this is 150 forwards and 99 backwards.
        // Before the first file it becomes -1, which the test below rejects; one neighbouring file
        // is tried and no more.
        const std::int64_t next =
            forward ? segment->GetStartPosition() + segment->GetSegmentDuration() : segment->GetStartPosition() - 1;
        if (next >= 0 && next < container->GetDuration() && offer(container->SegmentForFrame(next), next))
            return 0;
    }
    return 1;
}

}  // namespace Vexilo
