/*
 * Handles the bookkeeping around a GOP decode: which frames are requested, who waits for them, and
 * what goes into the host's frame cache when a frame fails. FinishFrame and HandleReadGOPException
 * put a patch or a filled error frame in the cache before they open the frame's gate, so a woken
 * caller has something to look up. CancelFrameInGOP withdraws requests unless someone waits. The
 * request and gate tables come from the media file, whose GOP lock guards them.
 */
#include "decode/GOPDecoder.h"

#include <limits>

#include "MXF/SDK/Essence/ElementReader.h"
#include "brellcore/debug/DebugDatabase.h"
#include "brellcore/utility/exceptions/ProcessorFault.h"
#include "brellcore/utility/exceptions/SEHFilter.h"
#include "essence/EssenceDescriptor.h"
#include "file/MediaFileDescriptor.h"
#include "file/mxf/FrameErrorEvents.h"
#include "host/services/Settings.h"
#include "host/services/TraceLine.h"

namespace Vexilo {

using brellcore::threads::RecursiveMutexLock;

namespace {

constexpr char kPatchGOPSetting[] = "DecodeErrors.MXF.PatchGOP";
constexpr char kSeekFaultSite[] = "GOPDecoder::ElementSeek";

}  // namespace

// The descriptor and media file must not be null, as both are used here unchecked. The later
// initialisers go through mMediaFile because the parameter has already been moved from. A null
// size gives a width and height of 0.
GOPDecoder::GOPDecoder(std::shared_ptr<EssenceDescriptor> essenceDescriptor, std::uint32_t cacheImporterID,
                       std::shared_ptr<MediaFileDescriptor> mediaFile, const std::uint32_t* size, bool synchronous)
    : mEssenceDescriptor(std::move(essenceDescriptor)),
      mCacheImporterID(cacheImporterID),
      mMediaFile(std::move(mediaFile)),
      mSynchronous(synchronous),
      mWidth(size ? size[0] : 0),
      mHeight(size ? size[1] : 0),
      mOutstandingFrameRequests(mMediaFile->OutstandingFrameRequests()),
      mWaitingGates(mMediaFile->WaitingGates()),
      mGOPLock(mMediaFile->GetGOPLock())
{
    mDecodeToFullRange =
        mEssenceDescriptor->mDecoderParameters.GetBool("DecoderParameter_DecodeToFullRange").value_or(false);
}

GOPDecoder::~GOPDecoder() = default;

FrameBufferRef GOPDecoder::GetCachedFrame(std::int64_t frame) const
{
    return LookupCachedFrame(mCacheImporterID, frame, 0, 0, mEssenceDescriptor->mPixelFormat);
}

bool GOPDecoder::IsFrameCached(std::int64_t frame) const { return static_cast<bool>(GetCachedFrame(frame)); }

std::uint32_t GOPDecoder::FrameReadStatus(std::int64_t frame) const
{
    return FrameReadStatus(*mMediaFile, mCacheImporterID, mEssenceDescriptor->mPixelFormat, frame);
}

// A request in flight is reported before the cache is consulted. kGOPDone here means the frame is
// neither in flight nor cached, and DecodeGOPForFrame goes on to decode on a status of that value.
// The lock covers the request table only and is released before the cache lookup.
std::uint32_t GOPDecoder::FrameReadStatus(MediaFileDescriptor& file, std::uint32_t cacheImporterID,
                                          std::uint32_t pixelFormat, std::int64_t frame)
{
    {
        RecursiveMutexLock lock(file.GetGOPLock(), "FrameReadStatus checking for frames in process");
        if (file.OutstandingFrameRequests().count(frame) != 0)
            return kGOPFrameInFlight;
    }
    return LookupCachedFrame(cacheImporterID, frame, 0, 0, pixelFormat) ? kGOPNothingToDo : kGOPDone;
}

FrameBufferRef GOPDecoder::MakePictureBuffer(std::uint32_t height, bool cleared) const
{
    // The pixel aspect is passed as a fraction over mWidth. A 16:9 picture of 1440 by 1080 gives
    // 1080 * 16 / 9 = 1920, so 1920 over 1440, or 4:3. It is worked out from mHeight, so asking
    // for a buffer of another height doesn't change it.
    const MXF::SDK::Types::Rational& aspect = mEssenceDescriptor->mAspectRatio;
    std::uint32_t aspectNumerator = mHeight;
    if (aspect.denominator != 0)
        aspectNumerator = static_cast<std::uint32_t>(static_cast<double>(mHeight) * aspect.numerator /
                                                     aspect.denominator);
    return cleared ? MakeVideoFrameBuffer(mEssenceDescriptor->mPixelFormat, mWidth, height, aspectNumerator, mWidth)
                   : MakeUnclearedVideoFrameBuffer(mEssenceDescriptor->mPixelFormat, mWidth, height,
                                                   aspectNumerator, mWidth);
}

void GOPDecoder::StashFrame(std::int64_t frame, std::uint32_t status)
{
    // Reported before the buffer is made, so the error is recorded even when no buffer can be had.
    // The -1 says that no other frame stands in.
    if (status != 0)
        ReportFrameError(mMediaFile->GetPath(), frame, static_cast<std::int32_t>(status), -1);
    FrameBufferRef buffer = MakePictureBuffer(mHeight);
    if (!buffer) {
        VEXILO_TRACE(kTraceVexilo, 1) << "No frame buffer for the error frame " << frame << TraceEnd;
        return;
    }
    FillFrameBuffer(buffer.Get(), status == 0 ? 0xFF000000u : LevelColour(0));
    VEXILO_TRACE(kTraceVexilo, 8) << "Stashing frame " << frame
                                  << (status == 1 ? " in cache (READ ERROR!)" : " in cache (ERROR!)") << TraceEnd;
    FileFrameInCache(mCacheImporterID, buffer.Get(), frame);
}

// Picks the decoded frame to show in place of a missing one, or -1 when patching is switched off
// or nothing was decoded. An earlier frame wins even if a later one is nearer: with 10 and 20
// decoded, frame 19 gets 10, while frame 8 gets 10 from the other side.
std::int64_t GOPDecoder::FindPatchFrame(std::int64_t frame) const
{
    if (!GetDebugFlag(brellcore::debug::DebugDatabase::Instance(), kPatchGOPSetting, true) || mDecodedFrames.empty())
        return -1;
    constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
    std::int64_t before = kNone;
    std::int64_t after = kNone;
    for (const std::int64_t decoded : mDecodedFrames) {
        if (decoded == frame)
            return frame;
        if (decoded < frame)
            before = std::min(before, frame - decoded);
        else
            after = std::min(after, decoded - frame);
    }
    if (before != kNone)
        return frame - before;
    // Reached only when every decoded frame lies later, so after has been set.
    return frame + after;
}

void GOPDecoder::FinishFrame(std::int64_t frame)
{
    // A cancelled frame is no longer in the request table, so it gets no patch and no error
    // report.
    if (mOutstandingFrameRequests.count(frame) != 0 && mDecodedFrames.count(frame) == 0 && !IsFrameCached(frame)) {
        const std::int64_t patch = FindPatchFrame(frame);
        // The patch frame may have left the cache since it was decoded; the filled error frame
        // then takes its place.
        FrameBufferRef patchBuffer = patch >= 0 ? GetCachedFrame(patch) : FrameBufferRef();
        if (patchBuffer) {
            ReportFrameError(mMediaFile->GetPath(), frame, kFrameDecodeError, patch);
            FileFrameInCache(mCacheImporterID, patchBuffer.Get(), frame);
        } else {
            StashFrame(frame, kFrameDecodeError);
        }
    }
    const auto gate = mWaitingGates.find(frame);
    if (gate != mWaitingGates.end()) {
        // A waiter in DecodeGOPForFrame holds its own reference to the gate, so erasing the entry
        // doesn't destroy the gate under it.
        gate->second->Open();
        mWaitingGates.erase(gate);
    }
    mOutstandingFrameRequests.erase(frame);
}

void GOPDecoder::HandleReadGOPException(std::int64_t frame)
{
    // The error frame goes in first, because releasing the request wakes the waiter, which then
    // looks in the cache.
    StashFrame(frame, kFrameReadError);
    ReleaseRequestedFrame(frame);
}

void GOPDecoder::ReleaseRequestedFrame(std::int64_t frame)
{
    RecursiveMutexLock lock(mGOPLock, "ReadGOP exception handling");
    const auto gate = mWaitingGates.find(frame);
    if (gate != mWaitingGates.end()) {
        gate->second->Open();
        mWaitingGates.erase(gate);
    }
    mOutstandingFrameRequests.erase(frame);
}

// Reads the shared gate table without locking, so the caller must hold mGOPLock, as
// CancelFrameInGOP does. The GOP's frame list counts only while frames remain to be processed.
bool GOPDecoder::HasWaiter(std::int64_t frame) const
{
    if (mWaitingGates.count(frame) != 0)
        return true;
    if (mFramesToProcess.load() == 0)
        return false;
    for (const std::int64_t promised : mFramesInGOP)
        if (mWaitingGates.count(promised) != 0)
            return true;
    return false;
}

void GOPDecoder::CancelFrameInGOP(std::int64_t frame)
{
    VEXILO_TRACE(kTraceVexilo, 8) << "Frame " << frame << " cancel request" << TraceEnd;
    RecursiveMutexLock lock(mGOPLock, "CancelFrameInGOP");
    // A GOP of which a synchronous caller waits for any frame goes on: giving it
    // up would leave that caller without its frame.
    if (HasWaiter(frame))
        return;
    mCancelled.store(true);
    mOutstandingFrameRequests.erase(frame);
    // The other frames promised by this GOP are withdrawn too; otherwise FrameReadStatus would
    // keep reporting them as in flight.
    if (mFramesToProcess.load() != 0)
        for (const std::int64_t promised : mFramesInGOP)
            mOutstandingFrameRequests.erase(promised);
}

bool ProtectedElementSeek(MXF::SDK::MXFIO::ElementReader& reader, std::int64_t position)
{
    namespace exceptions = brellcore::utility::exceptions;
    try {
        exceptions::RaiseArmedProcessorFault(kSeekFaultSite);
        // The sign is tested before the cast, which would turn -1 into a huge unsigned offset.
        return position >= 0 && reader.seek(static_cast<std::uint64_t>(position));
    } catch (const exceptions::ProcessorFault& fault) {
        // A fault becomes a failed seek only if the filter chooses to handle it; otherwise it is
        // thrown on. Exceptions of other types aren't caught here.
        if (exceptions::InternalHiddenFilterWindowsSEHException(fault.Code(), "GOPDecoder", 85,
                                                                "ProtectedElementSeek") !=
            exceptions::kExceptionExecuteHandler)
            throw;
        return false;
    }
}

}  // namespace Vexilo
