/*
 * Turns the compressed bytes a read left behind into pictures in the host's frame cache. DecodeGOP
 * is the entry and relies on an earlier ReadGOP of the same object for the buffer, the picture
 * count, the GOP start positions and the promised frames. DecodePictures sets up a stream decoder,
 * then asks for one picture per unit to process, numbers it and files it. FinishDecode settles the
 * promised frames afterwards, whether or not decoding succeeded. The GOP lock is taken only for
 * brief checks and for that last step, so a request can be cancelled between two pictures.
 */
#include <algorithm>
#include <vector>

#include "brellcore/debug/CodeProfiler.h"
#include "decode/GOPDecoder.h"
#include "essence/EssenceDescriptor.h"
#include "essence/FourCharCode.h"
#include "file/MediaFileDescriptor.h"
#include "host/services/ExceptionTrace.h"
#include "host/services/TraceLine.h"
#include "hostsdk/PixelFormats.h"

namespace Vexilo {

using brellcore::threads::RecursiveMutexLock;

namespace {

constexpr std::uint32_t kTagMPEG2 = CodecTag("mpg2");
constexpr std::uint32_t kTagAVC = CodecTag("avc ");
constexpr std::uint32_t kTagMPEG4 = CodecTag("mpg4");

}  // namespace

// Returns null when no decoder can be created for the codec tag, which DecodePictures reports as
// kGOPNotDecoded. A tag outside the three below keeps the decoder's own defaults.
std::shared_ptr<Quenza::StreamDecoder> GOPDecoder::MakeStreamDecoder() const
{
    const std::uint32_t tag = mEssenceDescriptor->mCodecTag;
    std::shared_ptr<Quenza::StreamDecoder> decoder = Quenza::StreamDecoder::Create(tag, mCacheImporterID);
    if (!decoder)
        return nullptr;
    if (tag == kTagMPEG2) {
        decoder->SetChromaFormat(hostsdk::IsPackedFormat(mEssenceDescriptor->mPixelFormat) ? 2 : 1);
        decoder->SetUseFrameSpoofing(false);
    } else if (tag == kTagAVC) {
        decoder->SetChromaFormat(mDecodeToFullRange ? 100 : 2);
        decoder->SetUseFrameSpoofing(true);
    } else if (tag == kTagMPEG4) {
        decoder->SetChromaFormat(2);
        decoder->SetUseFrameSpoofing(true);
    }
    return decoder;
}

// One outstanding frame is enough to keep the whole GOP going. The lock is taken anew at each
// call, which lets CancelFrameInGOP in between pictures.
bool GOPDecoder::IsGOPStillWanted() const
{
    RecursiveMutexLock lock(mGOPLock, "DecodeGOP checking mOutstandingFrameRequests");
    for (const std::int64_t frame : mFramesInGOP)
        if (mOutstandingFrameRequests.count(frame) != 0)
            return true;
    return false;
}

std::int64_t GOPDecoder::PictureFrameNumber(std::int32_t index, std::int32_t temporalReference,
                                            std::int32_t gopCount) const
{
    const std::int64_t startFrame = static_cast<std::int64_t>(mMediaFile->GetStartFrame());
    // A proxy's index is already a frame number, since the read starts at its block's first frame:
    // at 25 fps frame 60 lies in the block starting at 50, so pictures count from 50.
    if (mEssenceDescriptor->mFlags & kProxy)
        return index + static_cast<std::int64_t>(mGOPLength) * gopCount;
    if (mEssenceDescriptor->mCodecTag == kTagAVC) {
        // The n-th picture takes the n-th promised frame. An index before mGOPStart wraps to a
        // huge value and so also yields -1.
        const std::size_t at = static_cast<std::size_t>(index - mGOPStart);
        return at < mFramesInGOP.size() ? mFramesInGOP[at] : -1;
    }
    // Each GOP's pictures count from where that GOP begins, so GOPs of different
    // lengths in one buffer are numbered right.
    std::int64_t gopStart = mGOPStart + static_cast<std::int64_t>(mGOPLength) * gopCount;
    if (gopCount >= 0 && static_cast<std::size_t>(gopCount) < mGOPStartPositions.size())
        gopStart = mGOPStartPositions[static_cast<std::size_t>(gopCount)];
    // Stored positions include the start offset, so it comes off again here. With GOPs opening at
    // 0 and 15 and no offsets, temporal reference 2 in the second GOP gives frame 17.
    return gopStart + temporalReference - mEssenceDescriptor->mStartOffset + startFrame;
}

std::uint32_t GOPDecoder::DecodeGOP()
{
    VEXILO_TRACE(kTraceVexilo, 8) << "DecodeGOP request for frame " << mRequestedFrame
                                  << ", mFramesToProcess: " << mFramesToProcess.load() << TraceEnd;
    // Leaves before FinishDecode, so no outstanding frame or gate is touched when the read left
    // nothing to decode.
    if (mFramesToProcess.load() == 0)
        return kGOPNotDecoded;
    static brellcore::debug::ProfileDataLog* const sProfile =
        brellcore::debug::CodeProfilerManager::Instance().CreateNewProfileDataLog("Vexilo::DecodeGOP", 6);
    brellcore::debug::CodeProfiler profile(sProfile);

    std::uint32_t result = kGOPNotDecoded;
    // An exception must not skip FinishDecode, or the promised frames would stay outstanding and
    // later requests would take them for in flight.
    try {
        result = DecodePictures();
    } catch (const std::exception& error) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "DecodeGOP", error);
        result = kGOPNotDecoded;
    }
    FinishDecode();
    return result;
}

std::uint32_t GOPDecoder::DecodePictures()
{
    mDecoder = MakeStreamDecoder();
    if (!mDecoder)
        return kGOPNotDecoded;
    mDecoder->SetCompressedBuffer(mCompressedBuffer);
    mDecoder->SetInfo(mCompressedSize);
    // A read that stopped at a unit keeps its bytes only to complete the
    // pictures before it: the decoder need not decode that unit itself.
    mDecoder->SetPicturesWanted(mFramesToProcess.load());
    mDecoder->FlushCache();

    // Sampled once before the loop: if a caller waits on a gate of this GOP, the cancellation
    // check is bypassed and every picture is attempted.
    bool synchronousWaiter = false;
    {
        RecursiveMutexLock lock(mGOPLock, "DecodeGOP checking for synchronous status");
        for (const std::int64_t frame : mFramesInGOP)
            if (mWaitingGates.count(frame) != 0)
                synchronousWaiter = true;
    }

    // The parameter sets for a proxy come from the file, and must reach the decoder before it
    // looks for the sequence header.
    if (mEssenceDescriptor->mCodecTag == kTagMPEG4) {
        std::vector<std::uint8_t> header(kProxyParameterSetBytes);
        if (mMediaFile->ReadSPSDataForProxy(header.data()))
            mDecoder->SetSPSData(header.data(), header.size());
    }
    if (!mDecoder->FindSequenceHeader() || !mDecoder->ProcessSequenceHeader())
        return kGOPNotDecoded;

    const std::int64_t fileEnd = static_cast<std::int64_t>(mMediaFile->GetStartFrame()) + mVideoDuration;
    std::uint32_t result = kGOPNotDecoded;
    std::int32_t gopCount = 0;
    std::int64_t lastFrame = 0;
    const std::int64_t end = mGOPStart + mFramesToProcess.load();
    // Here i is a stored position, not a frame number: a start of 30 with 15 pictures runs from 30
    // to 44.
    for (std::int64_t i = mGOPStart; i < end; ++i) {
        if (!synchronousWaiter && !IsGOPStillWanted()) {
            VEXILO_TRACE(kTraceVexilo, 8) << "DecodeGOP (frame " << mRequestedFrame
                                          << ") : Canceled an entire gop decode during the decode phase." << TraceEnd;
            // Pictures filed so far stay in the cache, and DecodeGOP still runs FinishDecode for
            // the rest.
            return kGOPNothingToDo;
        }
        // The coded height can exceed the shown one, as with 1080 lines coded as 1088, and the
        // decoder needs room for all its rows. The surplus is cut off below through a view.
        const std::uint32_t height = std::max(mHeight, mDecoder->GetHeight());
        // Filed only once the decoder has written every row of it.
        FrameBufferRef buffer = MakePictureBuffer(height, false);
        Quenza::PictureBuffer target;
        std::int32_t temporalReference = 0;
        std::int32_t newGOP = 0;
        const bool decoded = buffer && GetDecodeTarget(buffer.Get(), target) &&
                             mDecoder->SetDestinationBuffer(target) &&
                             mDecoder->GetNextPicture(temporalReference, newGOP);
        // A failed picture costs only itself; the loop goes on with the next.
        if (!decoded) {
            VEXILO_TRACE(kTraceVexilo, 1) << "Requested frame " << lastFrame << "  wasn't decoded!" << TraceEnd;
            continue;
        }
        if (height > mHeight) {
            FrameBufferRef view = MakeSubFrameBuffer(buffer.Get(), mWidth, mHeight);
            if (!view)
                continue;
            buffer = std::move(view);
        }
        // The first picture belongs to GOP 0 even if it reports a new GOP, which keeps gopCount in
        // step with mGOPStartPositions.
        if (i > mGOPStart && newGOP == 1)
            ++gopCount;
        const std::int64_t frame =
            PictureFrameNumber(static_cast<std::int32_t>(i), temporalReference, gopCount);
        lastFrame = frame;
        if (fileEnd == -1 || frame < fileEnd) {
            VEXILO_TRACE(kTraceVexilo, 7) << mMediaFile->GetPath() << " : Stashing frame " << frame << " in cache"
                                          << TraceEnd;
            FileFrameInCache(mCacheImporterID, buffer.Get(), frame);
        } else {
            VEXILO_TRACE(kTraceVexilo, 7) << "Discarding frame " << frame
                                          << " as it's outside the reported duration of the clip." << TraceEnd;
        }
        // A picture discarded for lying past the clip's end is still recorded as decoded.
        mDecodedFrames.insert(frame);
        if (frame == mRequestedFrame)
            result = kGOPDone;
    }
    return result;
}

// Negative frame numbers, which lie before the clip's first frame, are skipped. The requested
// frame is finished separately because the promised list need not contain it.
void GOPDecoder::FinishDecode()
{
    RecursiveMutexLock lock(mGOPLock, "DecodeGOP removing from mOutstandingFrameRequests");
    for (const std::int64_t frame : mFramesInGOP)
        if (frame >= 0)
            FinishFrame(frame);
    FinishFrame(mRequestedFrame);
    mDecodedFrames.clear();
}

}  // namespace Vexilo
