#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Tevlon/DecodeRequest.h"
#include "brellcore/threads/AsyncThreadedExecutor.h"
#include "decode/HostFrames.h"

namespace Vexilo {

class DecoderStateMXF;
class EssenceDescriptor;
class MediaFileDescriptor;
class PacketStreamReader;

// Failure codes of the asynchronous requests.
constexpr std::int32_t kRequestNotLocated = static_cast<std::int32_t>(0xa00f0001u);
constexpr std::int32_t kRequestReadFailed = static_cast<std::int32_t>(0xa00f0005u);
constexpr std::int32_t kRequestNoBuffer = static_cast<std::int32_t>(0xa00f0006u);
constexpr std::int32_t kRequestNothingToDo = static_cast<std::int32_t>(0xa00f0007u);

// One frame for the host's asynchronous reads, through the file's decode queue:
// the stream records ("@NFO", "@MIX") and the packets of the packet streams
// ("@ANC", "@DVM": a u64 byte count, then the packet's value) served at once;
// otherwise the frame's
// compressed bytes read (through the file's asynchronous reader, or on the
// importer's I/O executor for frames above 1 MiB), then decoded into the host's
// frame cache under (importer identifier, frame) or, for compressed streams,
// wrapped and filed under the text of the request's identifier.
//
// The frame is a clip frame in display order, the one the host asked for and
// looks up. A request lives while the queue, a read or a posted task holds it;
// each of them holds a reference of its own, so a read completing after a
// cancel or a flush finds the request alive. After InitiateIO answered 0 the
// completion comes exactly once, whatever fails on the way.
class FrameDecodeRequest : public TVL::IdentifiedDecodeRequest {
public:
    FrameDecodeRequest(brellcore::threads::ExecutorPtr ioExecutor, const TVL::DecodeIdentifier& identifier,
                       std::int64_t frame, std::uint32_t width, std::uint32_t height, std::uint32_t streamCode,
                       std::shared_ptr<DecoderStateMXF> decoderState,
                       std::shared_ptr<PacketStreamReader> packetReader = nullptr);
    ~FrameDecodeRequest() override;

    std::int32_t InitiateIO(IOCompletion completion) override;
    std::int32_t DoCPUProcessing() override;
    std::int32_t CancelIO() override;
    std::int32_t CancelDuringCPUProcessing() override;
    TVL::DecodeIdentifier GetIdentifier() const override { return mIdentifier; }

    std::int64_t GetFrame() const { return mFrame; }
    std::uint32_t GetStreamCode() const { return mStreamCode; }
    bool HasRawBuffer() const { return static_cast<bool>(mRawBuffer); }
    std::uint32_t GetDataOffset() const { return mDataOffset; }
    std::uint64_t GetRawSize() const { return mRawSize; }

    // Requests alive in the process (tests of what a cancel leaves).
    static std::size_t LiveCount();
    // Frames up to this size go through the asynchronous reader.
    static constexpr std::uint64_t kLargestAsyncRead = 1048576;

    // The aligned range that holds [offset, offset + size): its start, its length
    // and where the bytes begin in it.
    static void AlignedRange(std::uint64_t offset, std::uint64_t size, std::uint32_t alignment, std::uint64_t& start,
                             std::uint64_t& length, std::uint32_t& dataOffset);

protected:
    // The clip's file of the frame and its essence descriptor, opened; false without.
    bool FindFile(std::shared_ptr<MediaFileDescriptor>& file, std::shared_ptr<EssenceDescriptor>& essence) const;
    // The same without opening the file (nor taking its lock).
    bool FindFileObjects(std::shared_ptr<MediaFileDescriptor>& file,
                         std::shared_ptr<EssenceDescriptor>& essence) const;
    // The file, opened again when it was quieted; false when it cannot be.
    static bool Opened(MediaFileDescriptor& file);
    // Keeps the queue's completion; Complete calls it once, later calls do nothing.
    void SetCompletion(IOCompletion completion);
    void Complete(std::int32_t result);
    bool IsCancelled() const { return mCancelled.load(); }
    void SetCancelled() { mCancelled.store(true); }
    std::shared_ptr<FrameDecodeRequest> Self();

    const brellcore::threads::ExecutorPtr mIOExecutor;
    const TVL::DecodeIdentifier mIdentifier;
    const std::int64_t mFrame;
    const std::uint32_t mWidth;
    const std::uint32_t mHeight;
    const std::shared_ptr<DecoderStateMXF> mDecoderState;
    const std::uint32_t mStreamCode;
    const std::shared_ptr<PacketStreamReader> mPacketReader;

private:
    std::int32_t ServeStreamRecord();
    std::int32_t SerializeANCPacket();
    std::int32_t QueueAsyncIO();
    void CompleteIO(std::int64_t bytesRead);
    void ReadLargeFrame();
    std::int32_t WrapCompressedFrame(const std::uint8_t* bytes);
    std::int32_t DecodePicture(const std::uint8_t* bytes);

    FrameBufferRef mRawBuffer;
    std::uint64_t mRawSize = 0;
    std::uint32_t mDataOffset = 0;
    std::uint64_t mReadStart = 0;
    std::uint64_t mReadLength = 0;
    std::mutex mCompletionLock;
    IOCompletion mCompletion;
    std::atomic<bool> mCancelled{false};
};

// The 36-character text under which the cache files a request's result: the
// identifier as a GUID in its Windows text form, lower case.
std::string FrameIdentifierText(const TVL::DecodeIdentifier& identifier);

}  // namespace Vexilo
