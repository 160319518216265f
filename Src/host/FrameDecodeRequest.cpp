/*
 * Carries one asynchronous frame request from its read to its result. InitiateIO serves a record
 * or packet at once, or locates the frame's bytes and starts a read that ends in CompleteIO or
 * ReadLargeFrame; both finish through Complete, which tells the queue. DoCPUProcessing then takes
 * what the read stage left in mRawBuffer, mDataOffset and mRawSize, and wraps the bytes for a
 * stream code or decodes them to a picture. Those three fields have no lock, so the read stage
 * must be over before DoCPUProcessing runs.
 */
#include "host/FrameDecodeRequest.h"

#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "Tolvar/AsyncFileReader.h"
#include "brellcore/utility/Guid.h"
#include "cards/ParentMediaContainer.h"
#include "decode/DecoderStateMXF.h"
#include "decode/HostRawCache.h"
#include "essence/EssenceDescriptor.h"
#include "essence/FourCharCode.h"
#include "file/MediaFileDescriptor.h"
#include "file/mxf/ByteUtils.h"
#include "file/mxf/FrameErrorEvents.h"
#include "host/FrameBytes.h"
#include "host/PacketStreamReader.h"
#include "host/services/ExceptionTrace.h"
#include "host/services/TraceLine.h"
#include "hostsdk/PixelFormats.h"

namespace Vexilo {
namespace {

std::atomic<std::size_t> sLiveRequests{0};

constexpr std::uint32_t kInfoCode = PixelFormatCode("@NFO");
constexpr std::uint32_t kMixCode = PixelFormatCode("@MIX");
constexpr std::uint32_t kAVCCode = PixelFormatCode("@AVC");
constexpr std::uint32_t kMPEG2Stream420 = PixelFormatCode("@M40");
constexpr std::uint32_t kMPEG2Stream422 = PixelFormatCode("@M42");
constexpr std::uint32_t kANCCode = PixelFormatCode("@ANC");
constexpr std::uint32_t kDolbyCode = PixelFormatCode("@DVM");
// Three little-endian u64 values at 0, 8 and 16, then 24 zero bytes, as WrapCompressedFrame writes
// them.
constexpr std::uint64_t kAVCHeaderBytes = 48;
constexpr std::uint64_t kParameterSetBytes = 512;

bool IsStreamCode(std::uint32_t code)
{
    const char first = static_cast<char>(code & 0xFF);
    return first == '@' || first == '_';
}

// Written byte by byte, lowest first, so the layout does not depend on the machine's byte order
// and AT needs no alignment: 300 becomes 2C 01 and six zero bytes.
void PutU64(std::uint8_t* at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::string FrameIdentifierText(const TVL::DecodeIdentifier& identifier)
{
    return brellcore::utility::Guid::FromBytes(identifier.data()).AsUTF8String();
}

FrameDecodeRequest::FrameDecodeRequest(brellcore::threads::ExecutorPtr ioExecutor,
                                       const TVL::DecodeIdentifier& identifier, std::int64_t frame,
                                       std::uint32_t width, std::uint32_t height, std::uint32_t streamCode,
                                       std::shared_ptr<DecoderStateMXF> decoderState,
                                       std::shared_ptr<PacketStreamReader> packetReader)
    : mIOExecutor(std::move(ioExecutor)),
      mIdentifier(identifier),
      mFrame(frame),
      mWidth(width),
      mHeight(height),
      mDecoderState(std::move(decoderState)),
      mStreamCode(streamCode),
      mPacketReader(std::move(packetReader))
{
    ++sLiveRequests;
}

FrameDecodeRequest::~FrameDecodeRequest()
{
    if (mRawBuffer) {
        VEXILO_TRACE(kTraceAsyncDecodeRequest, 9)
            << "request=" << static_cast<const void*>(this) << " frame=" << mFrame
            << " releasing raw buffer " << mRawBuffer.Get() << TraceEnd;
    }
    --sLiveRequests;
}

std::size_t FrameDecodeRequest::LiveCount() { return sLiveRequests.load(); }

// Rounds the start down and the end up to the alignment, with 0 taken as 1. Offset 1000, size 3000
// and alignment 512 give start 512, end 4511 / 512 * 512 = 4096 and so length 3584, with the
// frame's bytes beginning 488 into the range. With alignment 1 the range is the frame itself and
// the data offset is 0.
void FrameDecodeRequest::AlignedRange(std::uint64_t offset, std::uint64_t size, std::uint32_t alignment,
                                      std::uint64_t& start, std::uint64_t& length, std::uint32_t& dataOffset)
{
    const std::uint64_t b = alignment > 0 ? alignment : 1;
    start = offset / b * b;
    length = (b - 1 + size + offset) / b * b - start;
    dataOffset = static_cast<std::uint32_t>(offset - start);
}

std::shared_ptr<FrameDecodeRequest> FrameDecodeRequest::Self()
{
    return std::static_pointer_cast<FrameDecodeRequest>(shared_from_this());
}

void FrameDecodeRequest::SetCompletion(IOCompletion completion)
{
    std::lock_guard<std::mutex> lock(mCompletionLock);
    mCompletion = std::move(completion);
}

// The completion is taken out under the lock but called after it is released, so a completion that
// comes back into this request does not deadlock, and of two racing calls one finds nothing to
// call.
void FrameDecodeRequest::Complete(std::int32_t result)
{
    IOCompletion completion;
    {
        std::lock_guard<std::mutex> lock(mCompletionLock);
        completion = std::move(mCompletion);
        mCompletion = nullptr;
    }
    if (completion)
        completion(result);
}

bool FrameDecodeRequest::FindFileObjects(std::shared_ptr<MediaFileDescriptor>& file,
                                         std::shared_ptr<EssenceDescriptor>& essence) const
{
    const ParentMediaContainerPtr container = mDecoderState ? mDecoderState->GetParentMediaContainer() : nullptr;
    if (!container)
        return false;
    file = container->FileForFrame(mFrame);
    essence = container->GetEssenceDescriptor();
    return file && essence;
}

// FILE can be set although the answer is false, when opening fails; ReadLargeFrame uses that to
// name the path in its error event.
bool FrameDecodeRequest::FindFile(std::shared_ptr<MediaFileDescriptor>& file,
                                  std::shared_ptr<EssenceDescriptor>& essence) const
{
    return FindFileObjects(file, essence) && Opened(*file);
}

bool FrameDecodeRequest::Opened(MediaFileDescriptor& file)
{
    // A quieted file is opened again, as the synchronous reads do.
    return file.IsOpen() || file.OpenFile();
}

// An answer of 0 promises a completion. With any other answer the outcome is known now and a
// stored completion is dropped; records and packets return before one is stored, as they need no
// read.
std::int32_t FrameDecodeRequest::InitiateIO(IOCompletion completion)
{
    VEXILO_TRACE(kTraceFrameDecodeRequest, 8) << "InitiateIO(): " << mFrame << TraceEnd;
    try {
        if (mStreamCode == kInfoCode || mStreamCode == kMixCode)
            return ServeStreamRecord();
        if (mStreamCode == kANCCode || mStreamCode == kDolbyCode)
            return SerializeANCPacket();
        // Stored before the read is queued: the read can finish on another thread before
        // QueueAsyncIO returns, and Complete would then find nothing to call.
        SetCompletion(std::move(completion));
        const std::int32_t answer = QueueAsyncIO();
        if (answer != 0)
            SetCompletion(nullptr);
        return answer;
    } catch (const std::exception& e) {
        static TraceSite site(kTraceAsyncDecodeRequest, 5);
        TraceCaughtException(site, "InitiateIO", e);
    } catch (...) {
        static TraceSite site(kTraceAsyncDecodeRequest, 5);
        TraceUnknownException(site, "InitiateIO");
    }
    // The queue is told that no completion comes, so one that comes anyway from
    // what was queued before the failure is ignored there.
    SetCompletion(nullptr);
    return kRequestNotLocated;
}

// Puts the container's record where a read would have put a frame's bytes, so DoCPUProcessing
// wraps and files it like any compressed frame.
std::int32_t FrameDecodeRequest::ServeStreamRecord()
{
    const ParentMediaContainerPtr container = mDecoderState ? mDecoderState->GetParentMediaContainer() : nullptr;
    if (!container)
        return kRequestNotLocated;
    FrameBufferRef record;
    std::uint64_t size = 0;
    const std::uint32_t status = mStreamCode == kInfoCode ? container->GetStreamInfo(record, size)
                                                          : container->GetMixStreamInfo(record, size);
    if (status != 0 || !record)
        return kRequestNoBuffer;
    mRawBuffer = std::move(record);
    mRawSize = size;
    mDataOffset = 0;
    return kServedWithoutIO;
}

// Reads the packet on the calling thread and builds its record in a raw buffer: a value of 300
// bytes gives a record of 308.
std::int32_t FrameDecodeRequest::SerializeANCPacket()
{
    std::shared_ptr<MediaFileDescriptor> file;
    std::shared_ptr<EssenceDescriptor> essence;
    if (!mPacketReader || !FindFile(file, essence))
        return kRequestNotLocated;
    // The packet readers count the edit units of the file's own essence.
    const std::int64_t editUnit =
        essence->FrameToEditUnit(mFrame) - static_cast<std::int64_t>(file->GetStartFrame());
    std::vector<std::uint8_t> value;
    // A frame that lies before the file's start frame, such as edit unit 3 with start frame 10,
    // skips the reader and yields an empty packet, 8 bytes holding a count of 0. A packet that the
    // reader cannot deliver is a failure instead.
    if (editUnit >= 0 && !mPacketReader->ReadPacketValue(static_cast<std::uint64_t>(editUnit), value))
        return kRequestNotLocated;
    const std::uint64_t size = 8 + value.size();
    FrameBufferRef buffer = MakeRawBuffer(size, 1);
    std::uint64_t capacity = 0;
    std::uint8_t* bytes = buffer ? GetWritablePixels(buffer.Get(), capacity) : nullptr;
    if (!bytes || capacity < size)
        return kRequestNoBuffer;
    PutU64(bytes, value.size());
    if (!value.empty())
        std::memcpy(bytes + 8, value.data(), value.size());
    mRawBuffer = std::move(buffer);
    mRawSize = size;
    mDataOffset = 0;
    return kServedWithoutIO;
}

std::int32_t FrameDecodeRequest::QueueAsyncIO()
{
    if (IsCancelled()) {
        VEXILO_TRACE(kTraceFrameDecodeRequest, 8) << "QueueAsyncIO(): skipping read request for cancelled frame "
                                                  << mFrame << TraceEnd;
        // The answer 0 promises a completion, so a cancelled request gets one too. It has no raw
        // buffer, and DoCPUProcessing then has nothing to decode.
        Complete(0);
        return 0;
    }
    std::shared_ptr<MediaFileDescriptor> file;
    std::shared_ptr<EssenceDescriptor> essence;
    std::uint64_t offset = 0;
    // LocateFrame writes mRawSize, so the size checks must come after it. They also keep a damaged
    // size from reaching the allocation below.
    if (!FindFile(file, essence) || file->LocateFrame(essence, mFrame, mRawSize, offset) != 0 || mRawSize == 0 ||
        mRawSize > kLargestFrameBytes) {
        VEXILO_TRACE(kTraceVexilo, 1) << "QueueAsyncIO(): Error locating frame " << mFrame << "!" << TraceEnd;
        return kRequestNotLocated;
    }
    const std::shared_ptr<Tolvar::AsyncFileReader> reader = file->GetAsyncFileReader();
    // A frame of exactly 1048576 bytes still takes the asynchronous reader; one byte more goes to
    // the executor, as does any frame of a file without such a reader.
    const bool large = mRawSize > kLargestAsyncRead || !reader;
    const std::uint32_t alignment = large ? 1 : static_cast<std::uint32_t>(reader->GetAlignment());
    AlignedRange(offset, mRawSize, alignment, mReadStart, mReadLength, mDataOffset);

    const std::uint32_t cacheImporterID = mDecoderState->GetCacheImporterID();
    // A raw buffer of the frame read before comes with a reference of its own.
    if (FrameBufferRef cached = LookupRawBuffer(cacheImporterID, mFrame)) {
        std::uint64_t capacity = 0;
        if (GetWritablePixels(cached.Get(), capacity) && capacity >= mReadLength) {
            VEXILO_TRACE(kTraceAsyncDecodeRequest, 9) << "request=" << static_cast<const void*>(this)
                                                      << " raw frame=" << mFrame << " found in cache! " << TraceEnd;
            mRawBuffer = std::move(cached);
            return kServedWithoutIO;
        }
    }
    // Set before the read is queued, because the read can complete before the queueing call
    // returns and CompleteIO takes the buffer from this field.
    mRawBuffer = MakeRawBuffer(mReadLength, alignment);
    std::uint64_t capacity = 0;
    std::uint8_t* bytes = mRawBuffer ? GetWritablePixels(mRawBuffer.Get(), capacity) : nullptr;
    if (!bytes || capacity < mReadLength) {
        mRawBuffer.Reset();
        return kRequestNoBuffer;
    }
    // Held by the posted task or the read's callback, this reference keeps the request, and with
    // it the memory being written, alive until the read is done.
    std::shared_ptr<FrameDecodeRequest> self = Self();
    if (large) {
        // Read on the importer's I/O executor, so that a decode thread does not
        // wait for the disk.
        mIOExecutor->Post([self] { self->ReadLargeFrame(); });
        return 0;
    }
    VEXILO_TRACE(kTraceAsyncDecodeRequest, 9) << "request=" << static_cast<const void*>(this) << " frame=" << mFrame
                                              << " raw buffer " << mRawBuffer.Get() << TraceEnd;
    const std::int32_t queued = reader->QueueReadRequest(mReadStart, static_cast<std::uint32_t>(mReadLength), bytes,
                                                         [self](std::int64_t read) { self->CompleteIO(read); });
    if (queued < 0) {
        VEXILO_TRACE(kTraceAsyncDecodeRequest, 9) << "IO FAIL" << TraceEnd;
        ReportFrameError(file->GetPath(), mFrame, kFrameReadError, -1);
        return queued;
    }
    return 0;
}

// The cancelled flag is not looked at here: a frame that was read whole is filed in the cache of
// raw frames, where a later request can find it.
void FrameDecodeRequest::CompleteIO(std::int64_t bytesRead)
{
    std::int32_t result = 0;
    try {
        // Compared with the end of the frame's bytes and not with the aligned length, because the
        // end of the file may cut the last block short. With data offset 488 and size 3000, 3488
        // bytes are enough though 3584 were asked for. The sign is tested first, as a negative
        // count would become huge when cast.
        if (bytesRead >= 0 && static_cast<std::uint64_t>(bytesRead) >= mDataOffset + mRawSize) {
            FileRawBufferInCache(mDecoderState->GetCacheImporterID(), mRawBuffer.Get(), mFrame);
        } else {
            // A failed or short read: no bytes of this read are decoded.
            result = kRequestReadFailed;
            const ParentMediaContainerPtr container = mDecoderState->GetParentMediaContainer();
            const MediaSegmentPtr segment = container ? container->SegmentForFrame(mFrame) : nullptr;
            if (segment)
                ReportFrameError(segment->GetPath(), mFrame, kFrameReadError, -1);
        }
    } catch (...) {
        // An exception must stop here, or Complete would be skipped and the queue left without its
        // completion.
        result = kRequestReadFailed;
    }
    Complete(result);
}

void FrameDecodeRequest::ReadLargeFrame()
{
    std::int32_t result = 0;
    try {
        if (IsCancelled()) {
            VEXILO_TRACE(kTraceFrameDecodeRequest, 8)
                << "DoAsyncSDKRead(): skipping read request for cancelled frame " << mFrame << TraceEnd;
            // Nothing was read into the buffer, so it is dropped; DoCPUProcessing then answers -1
            // instead of decoding whatever the memory holds.
            mRawBuffer.Reset();
        } else {
            std::shared_ptr<MediaFileDescriptor> file;
            std::shared_ptr<EssenceDescriptor> essence;
            std::uint64_t capacity = 0;
            std::uint8_t* bytes = GetWritablePixels(mRawBuffer.Get(), capacity);
            // The file is looked up again since it may have been closed after the request was
            // queued; FindFile opens it when needed.
            if (!FindFile(file, essence) || !bytes ||
                file->RawMediaRead(bytes, mReadLength, mReadStart) != 0) {
                VEXILO_TRACE(kTraceVexilo, 1) << "DoAsyncSDKRead() : error reading compressed data at frame "
                                              << mFrame << "!" << TraceEnd;
                if (file)
                    ReportFrameError(file->GetPath(), mFrame, kFrameReadError, -1);
                result = kRequestReadFailed;
            } else {
                FileRawBufferInCache(mDecoderState->GetCacheImporterID(), mRawBuffer.Get(), mFrame);
            }
        }
    } catch (...) {
        result = kRequestReadFailed;
    }
    Complete(result);
}

std::int32_t FrameDecodeRequest::DoCPUProcessing()
{
    VEXILO_TRACE(kTraceFrameDecodeRequest, 8) << "DoCPUProcessing(): " << mFrame << TraceEnd;
    if (!mRawBuffer) {
        VEXILO_TRACE(kTraceAsyncDecodeRequest, 9)
            << "request=" << static_cast<const void*>(this) << " has no raw buffer to decode" << TraceEnd;
        return -1;
    }
    std::uint64_t capacity = 0;
    const std::uint8_t* bytes = GetWritablePixels(mRawBuffer.Get(), capacity);
    // The offset is tested first because the subtraction is unsigned: capacity 100 with data
    // offset 488 would wrap to a huge number and pass the second test.
    if (!bytes || capacity < mDataOffset || capacity - mDataOffset < mRawSize)
        return -1;
    bytes += mDataOffset;
    try {
        return IsStreamCode(mStreamCode) ? WrapCompressedFrame(bytes) : DecodePicture(bytes);
    } catch (const std::exception& e) {
        static TraceSite site(kTraceAsyncDecodeRequest, 5);
        TraceCaughtException(site, "DoCPUProcessing", e);
    }
    return -1;
}

// Copies the frame into a new buffer typed with the stream code. For @AVC the header comes first,
// then the parameter sets if they are needed, then the frame: 1000 bytes become 48 + 512 + 1000 =
// 1560 with the sets and 1048 without.
std::int32_t FrameDecodeRequest::WrapCompressedFrame(const std::uint8_t* bytes)
{
    std::uint64_t size = mRawSize;
    std::shared_ptr<brellcore::utility::RecycledMemory> parameterSets;
    VideoInfo video;
    std::int64_t bitstreamKind = 0;
    if (mStreamCode == kAVCCode) {
        size += kAVCHeaderBytes;
        std::shared_ptr<MediaFileDescriptor> file;
        std::shared_ptr<EssenceDescriptor> essence;
        if (FindFile(file, essence)) {
            video = file->GetVideoInfo();
            bitstreamKind = essence->mAvcBitstreamKind;
            parameterSets = essence->GetHeaderBuffer();
        }
        // IsAUDFollowedBySPS is given no length, so the size is checked first. A frame that brings
        // its own SPS gets no parameter sets in front of it.
        const bool startsWithSPS = mRawSize >= 11 && IsAUDFollowedBySPS(bytes);
        if (startsWithSPS || !parameterSets || !parameterSets->Buffer() || parameterSets->Size() < kParameterSetBytes)
            parameterSets.reset();
        else
            size += kParameterSetBytes;
    }
    FrameBufferRef wrapped = MakeTypedRawBuffer(mStreamCode, size);
    std::uint64_t capacity = 0;
    std::uint8_t* out = wrapped ? GetWritablePixels(wrapped.Get(), capacity) : nullptr;
    if (!out || capacity < size)
        return static_cast<std::int32_t>(kRequestNoBuffer);
    std::uint8_t* at = out;
    if (mStreamCode == kAVCCode) {
        std::memset(at, 0, kAVCHeaderBytes);
        // 0 without a largest element size, 1 for elements of variable size, 2 for elements of
        // fixed size.
        PutU64(at, video.mLargestElement == 0 ? 0 : video.mVariableSizeElements ? 1 : 2);
        PutU64(at + 8, video.mLargestElement);
        PutU64(at + 16, static_cast<std::uint64_t>(bitstreamKind));
        at += kAVCHeaderBytes;
        if (parameterSets) {
            std::memcpy(at, parameterSets->Buffer(), kParameterSetBytes);
            at += kParameterSetBytes;
        }
    }
    std::memcpy(at, bytes, static_cast<std::size_t>(mRawSize));
    // The time code goes into the copy and not into the raw buffer, which other requests may share
    // through the cache. These codes have no header, so AT is still the start of the frame.
    if (mStreamCode == kMPEG2Stream420 || mStreamCode == kMPEG2Stream422) {
        std::shared_ptr<MediaFileDescriptor> file;
        std::shared_ptr<EssenceDescriptor> essence;
        if (FindFile(file, essence))
            file->InsertTimeCodeIntoGOPHeader(mFrame, at, mRawSize);
    }
    if (!FileBufferByKey(FrameIdentifierText(mIdentifier), wrapped.Get()))
        return -1;
    return 0;
}

// The picture goes straight into the host's frame cache. The answer is 0 either way; a failed
// decode shows as a frame error event.
std::int32_t FrameDecodeRequest::DecodePicture(const std::uint8_t* bytes)
{
    VEXILO_TRACE(kTraceAsyncVexilo, 9) << "request=" << static_cast<const void*>(this) << " frame=" << mFrame
                                       << " raw buffer " << mRawBuffer.Get() << TraceEnd;
    const std::uint32_t size[2] = {mWidth, mHeight};
    // Decoded to the picture format the synchronous frames have, under the frame
    // the host asked for and looks up.
    if (!mDecoderState->DecodeIntoCache(bytes, mRawSize, static_cast<std::uint32_t>(mFrame), size, kPixelFormatBad)) {
        std::shared_ptr<MediaFileDescriptor> file;
        std::shared_ptr<EssenceDescriptor> essence;
        if (FindFile(file, essence))
            ReportFrameError(file->GetPath(), mFrame, kFrameDecodeError, -1);
    }
    return 0;
}

// Sets the flag that QueueAsyncIO and ReadLargeFrame test before they read. A read already queued
// runs to its end and completes as usual.
std::int32_t FrameDecodeRequest::CancelIO()
{
    VEXILO_TRACE(kTraceFrameDecodeRequest, 8) << "CancelIO(): " << mFrame << TraceEnd;
    SetCancelled();
    return 0;
}

std::int32_t FrameDecodeRequest::CancelDuringCPUProcessing()
{
    VEXILO_TRACE(kTraceFrameDecodeRequest, 8) << "CancelDuringCPUProcessing(): " << mFrame << TraceEnd;
    return kCarriesOn;
}

}  // namespace Vexilo
