#pragma once
#include <memory>
#include <mutex>

#include "host/FrameDecodeRequest.h"

namespace Vexilo {

class GOPDecoder;

// A frame of long-GOP essence for the host's asynchronous reads: the GOP that
// holds it is read on the importer's I/O executor and decoded on the queue's
// thread, and every picture of it filed in the host's frame cache, as the
// synchronous GOP decode does. When another decoder of the file already reads
// the GOP, this request ends after its read stage and that decoder files the
// frame.
class GOPDecodeRequest : public FrameDecodeRequest {
public:
    GOPDecodeRequest(brellcore::threads::ExecutorPtr ioExecutor, const TVL::DecodeIdentifier& identifier,
                     std::int64_t frame, std::uint32_t width, std::uint32_t height,
                     std::shared_ptr<DecoderStateMXF> decoderState);
    ~GOPDecodeRequest() override;

    std::int32_t InitiateIO(IOCompletion completion) override;
    std::int32_t DoCPUProcessing() override;
    std::int32_t Cancel() override;
    std::int32_t CancelIO() override;
    std::int32_t CancelDuringCPUProcessing() override;

    // Whole GOPs the request's read takes (GOPDecoder::SetGOPsToRead); set
    // before the request is queued.
    void SetGOPsToRead(std::int32_t gops) { mGOPsToRead = gops; }

private:
    void ReadGOP();
    std::shared_ptr<GOPDecoder> Decoder() const;

    mutable std::mutex mDecoderLock;
    std::shared_ptr<GOPDecoder> mGOPDecoder;
    std::shared_ptr<MediaFileDescriptor> mFile;
    std::int32_t mGOPsToRead = 1;
};

}  // namespace Vexilo
