/*
 * Reads and decodes the whole GOP around a requested frame in two stages. InitiateIO answers at
 * once when there is nothing to read; otherwise it creates a GOPDecoder and posts ReadGOP to the
 * I/O executor, and DoCPUProcessing later decodes with that same decoder. The decoder is shared
 * with the cancel calls, which may come from another thread, so it is set and fetched under
 * mDecoderLock.
 */
#include "host/GOPDecodeRequest.h"

#include <exception>

#include "decode/DecoderStateMXF.h"
#include "decode/GOPDecoder.h"
#include "essence/EssenceDescriptor.h"
#include "essence/FourCharCode.h"
#include "file/MediaFileDescriptor.h"
#include "host/services/ExceptionTrace.h"
#include "host/services/TraceLine.h"

namespace Vexilo {

GOPDecodeRequest::GOPDecodeRequest(brellcore::threads::ExecutorPtr ioExecutor, const TVL::DecodeIdentifier& identifier,
                                   std::int64_t frame, std::uint32_t width, std::uint32_t height,
                                   std::shared_ptr<DecoderStateMXF> decoderState)
    : FrameDecodeRequest(std::move(ioExecutor), identifier, frame, width, height, kPixelFormatBad,
                         std::move(decoderState))
{
}

GOPDecodeRequest::~GOPDecodeRequest() = default;

// Returns a reference of its own, so the caller can work with the decoder for long without holding
// the lock.
std::shared_ptr<GOPDecoder> GOPDecodeRequest::Decoder() const
{
    std::lock_guard<std::mutex> lock(mDecoderLock);
    return mGOPDecoder;
}

std::int32_t GOPDecodeRequest::InitiateIO(IOCompletion completion)
{
    try {
        std::shared_ptr<MediaFileDescriptor> file;
        std::shared_ptr<EssenceDescriptor> essence;
        if (!FindFileObjects(file, essence))
            return kRequestNotLocated;
        // A frame that another request's decoder already reads, or that is in the
        // cache, needs no turn on the serial read executor: the request ends here
        // as its read would have ended it, without waiting for the file's lock,
        // which the read of another GOP holds while it runs. The growing file of
        // one frame, whose frame 0 gets its placeholder from the read, is asked
        // only for that frame.
        const std::uint32_t cacheImporterID = mDecoderState->GetCacheImporterID();
        const std::uint32_t status = GOPDecoder::FrameReadStatus(*file, cacheImporterID, essence->mPixelFormat, mFrame);
        if ((status == kGOPFrameInFlight || status == kGOPNothingToDo) &&
            !(mFrame == 0 && file->IsGrowing() && file->GetVideoInfo().mDuration == 1))
            return kRequestNothingToDo;
        if (!Opened(*file))
            return kRequestNotLocated;
        const std::uint32_t size[2] = {mWidth, mHeight};
        auto decoder = std::make_shared<GOPDecoder>(essence, cacheImporterID, file, size, false);
        decoder->SetGOPsToRead(mGOPsToRead);
        {
            // Decoder and file are in place before the task is posted, since ReadGOP uses both and
            // may start at once.
            std::lock_guard<std::mutex> lock(mDecoderLock);
            mGOPDecoder = std::move(decoder);
            mFile = file;
        }
        std::shared_ptr<FrameDecodeRequest> self = Self();
        SetCompletion(std::move(completion));
        // Self() gives the base type; the cast back holds because the object is this very request.
        mIOExecutor->Post([self] { static_cast<GOPDecodeRequest&>(*self).ReadGOP(); });
        return 0;
    } catch (const std::exception& e) {
        static TraceSite site(kTraceAsyncDecodeRequest, 5);
        TraceCaughtException(site, "InitiateIO", e);
    }
    return kRequestNotLocated;
}

void GOPDecodeRequest::ReadGOP()
{
    std::int32_t result = 0;
    try {
        const std::shared_ptr<GOPDecoder> decoder = Decoder();
        if (IsCancelled() || !decoder) {
            result = 0;
        } else if (mFile->IsGrowing() && mFile->GetVideoInfo().mDuration == 1) {
            // A growing file with a single frame is not read; its placeholder is stashed for frame
            // 0.
            decoder->StashFrame(0, 0);
        } else {
            const std::uint32_t status = decoder->ReadGOP(mFrame, true);
            // Another decoder holds the frame, so this request has nothing to decode. An
            // unexpected status is passed on to the queue as it is.
            if (status == kGOPFrameInFlight)
                result = kRequestNothingToDo;
            else if (status == kGOPDone || status == kGOPNothingToDo)
                result = 0;
            else
                result = static_cast<std::int32_t>(status);
        }
    } catch (const std::exception& e) {
        static TraceSite site(kTraceAsyncDecodeRequest, 5);
        TraceCaughtException(site, "DoAsyncGOPRead", e);
        result = kRequestNotLocated;
    } catch (...) {
        result = kRequestNotLocated;
    }
    Complete(result);
}

// Without a decoder InitiateIO ended early and there is nothing to do, which counts as success.
std::int32_t GOPDecodeRequest::DoCPUProcessing()
{
    const std::shared_ptr<GOPDecoder> decoder = Decoder();
    if (!decoder)
        return 0;
    try {
        return static_cast<std::int32_t>(decoder->DecodeGOP());
    } catch (const std::exception& e) {
        static TraceSite site(kTraceAsyncDecodeRequest, 5);
        TraceCaughtException(site, "DecodeGOP", e);
    }
    return -1;
}

// The flag is set before the decoder is fetched. If no decoder is there yet, InitiateIO has still
// to post ReadGOP, which then sees the flag; if there is one, it is told directly, and for this
// frame alone.
std::int32_t GOPDecodeRequest::Cancel()
{
    SetCancelled();
    if (const std::shared_ptr<GOPDecoder> decoder = Decoder())
        decoder->CancelFrameInGOP(mFrame);
    return 0;
}

// Tells the decoder but answers that the request carries on: the read is not broken off here, and
// ReadGOP still calls the completion.
std::int32_t GOPDecodeRequest::CancelIO()
{
    Cancel();
    return kCarriesOn;
}

std::int32_t GOPDecodeRequest::CancelDuringCPUProcessing()
{
    Cancel();
    return kCarriesOn;
}

}  // namespace Vexilo
