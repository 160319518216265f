#include <algorithm>
#include <limits>
#include <new>

#include "MXF/SDK/Essence/ElementReader.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "brellcore/debug/CodeProfiler.h"
#include "decode/AVCPictureOrder.h"
#include "decode/GOPDecoder.h"
#include "essence/EssenceDescriptor.h"
#include "essence/FourCharCode.h"
#include "file/MediaFileDescriptor.h"
#include "host/services/ExceptionTrace.h"
#include "host/services/TraceLine.h"
#include "index/AVCPictureHeaders.h"
#include "index/IndexTable.h"

namespace Vexilo {

using brellcore::threads::RecursiveMutexLock;

namespace {

// Index entry flags of an edit unit.
constexpr std::uint8_t kKeyFrameFlags = 0xC0;
constexpr std::uint8_t kBackwardPrediction = 0x10;
constexpr std::uint8_t kForwardPrediction = 0x20;

// Frames after the display start of the GOP within which an outstanding frame
// still wants the read.
constexpr std::int64_t kWantedWindow = 60;
constexpr std::int32_t kLongestRead = 25;
constexpr std::int32_t kLongestIntraRead = 13;

brellcore::debug::ProfileDataLog* ProfilePoint(const char* name, int volume)
{
    return brellcore::debug::CodeProfilerManager::Instance().CreateNewProfileDataLog(name, volume);
}

void TraceUnit(const MXF::SDK::MXFIO::ElementRecord& unit, std::uint32_t fromStart)
{
    VEXILO_TRACE(kTraceVexilo, 7) << "Edit Unit from start: " << fromStart
                                  << ", temporal reference: " << unit.temporalReference
                                  << ", keyframe offset: " << int(unit.keyFrameOffset)
                                  << ", temporal offset: " << int(unit.temporalOffset) << ", flags: " << std::hex
                                  << int(unit.flags) << std::dec << ", preload: " << unit.preload
                                  << ", preEditUnits: " << unit.preEditUnits
                                  << ", postEditUnits: " << unit.postEditUnits << ", closed GOP: " << unit.closedGOP
                                  << TraceEnd;
}

// Whether the last of the read's units is a key frame whose picture is an H.264
// IDR picture.
bool EndsWithIDR(const std::uint8_t* buffer, const std::vector<AVCCodedUnit>& units)
{
    if (units.empty() || !units.back().mKeyFrame || units.back().mEnd <= units.back().mBegin)
        return false;
    AVCPictureHeaders headers;
    return ParseAVCPictureHeaders(buffer + units.back().mBegin, units.back().mEnd - units.back().mBegin, headers) &&
           headers.idr;
}

}  // namespace

bool OpensMPEG2GOP(const std::uint8_t* bytes, std::uint64_t size)
{
    for (std::uint64_t i = 0; i + 3 < size; ++i) {
        if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1)
            continue;
        const std::uint8_t code = bytes[i + 3];
        if (code == 0xB8)
            return true;
        if (code <= 0xAF)
            return false;  // the picture header or a slice came first
        i += 2;
    }
    return false;
}

// What ReadUnits counts while it walks the edit units of a read.
struct GOPDecoder::ReadCounters {
    std::uint32_t units = 0;
    std::uint32_t keyFrames = 0;
    std::uint32_t pFrames = 0;
    std::uint32_t bFrames = 0;
    std::uint64_t bytes = 0;
    bool secondKeyFrameSeen = false;
    std::uint8_t previousFlags = 0;
    // The appended units, and whether every one of them has temporal offset 0.
    std::vector<AVCCodedUnit> appended;
    bool offsetsZero = true;
};

bool GOPDecoder::IsAnyFrameWanted(std::int64_t frame, std::int64_t lower, std::int64_t upper) const
{
    // The requested frame counts whatever its distance from the GOP's start: a
    // frame far into a long GOP is still wanted until it is cancelled.
    if (mOutstandingFrameRequests.count(frame) != 0)
        return true;
    const auto first = mOutstandingFrameRequests.lower_bound(lower);
    return first != mOutstandingFrameRequests.end() && *first < upper;
}

std::uint32_t GOPDecoder::ReadGOP(std::int64_t frame, bool skipLeadingBFrames)
{
    mRequestedFrame = frame;
    VEXILO_TRACE(kTraceVexilo, 8) << "ReadGOP request for frame " << frame << TraceEnd;
    static brellcore::debug::ProfileDataLog* const sProfile = ProfilePoint("Vexilo::ReadGOP", 6);
    brellcore::debug::CodeProfiler profile(sProfile);

    {
        RecursiveMutexLock lock(mGOPLock, "ReadGOP checking for frames in process");
        if (mOutstandingFrameRequests.count(frame) != 0) {
            VEXILO_TRACE(kTraceVexilo, 8) << "Frame " << frame << " already in flight" << TraceEnd;
            return kGOPFrameInFlight;
        }
    }
    if (IsFrameCached(frame))
        return kGOPNothingToDo;

    RecursiveMutexLock fileLock(mMediaFile->GetLock(), "GOPDecoder::ReadGOP");
    // Taken now, under the lock this read holds anyway: the decode, which may
    // run on another thread while another read holds the lock, needs no turn.
    mVideoDuration = mMediaFile->GetVideoInfo().mDuration;
    {
        RecursiveMutexLock lock(mGOPLock, "ReadGOP checking for frames in process");
        if (mOutstandingFrameRequests.count(frame) != 0) {
            VEXILO_TRACE(kTraceVexilo, 8) << "Frame " << frame << " already in flight" << TraceEnd;
            return kGOPFrameInFlight;
        }
        if (IsFrameCached(frame))
            return kGOPNothingToDo;
        if (mCancelled.load() && !mSynchronous)
            return kGOPNothingToDo;
        mOutstandingFrameRequests.insert(frame);
    }

    std::uint32_t result;
    try {
        result = (mEssenceDescriptor->mFlags & kProxy) ? ReadGOPForProxy(frame)
                                                       : ReadGOPLocked(frame, skipLeadingBFrames);
    } catch (const std::exception& error) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "ReadGOP", error);
        HandleReadGOPException(frame);
        return kGOPNotDecoded;
    }
    // A read that promises no frame must not leave the requested one outstanding:
    // every later request of it would take it for in flight and wait in vain. A
    // read that found nothing to decode files an error frame for it.
    if (mFramesInGOP.empty()) {
        mFramesToProcess.store(0);
        if (result == kGOPDone && !mCancelled.load())
            HandleReadGOPException(frame);
        else
            ReleaseRequestedFrame(frame);
    }
    return result;
}

std::uint32_t GOPDecoder::ReadGOPLocked(std::int64_t frame, bool skipLeadingBFrames)
{
    const std::shared_ptr<IndexTable> table = mMediaFile->GetIndexTable();
    // The descriptor's own reader, used under its lock, which ReadGOP holds.
    MXF::SDK::MXFIO::ElementReader* reader = mMediaFile->GetVideoElementReader();
    if (!table || !reader) {
        HandleReadGOPException(frame);
        return kGOPNotDecoded;
    }
    const std::int64_t startFrame = static_cast<std::int64_t>(mMediaFile->GetStartFrame());
    const std::int64_t startOffset = mEssenceDescriptor->mStartOffset;
    std::int64_t displayStart;
    try {
        mGOPStart = table->FindGOPStart(startOffset + frame, false, mEssenceDescriptor->mLegacyMatrox, startFrame);
        std::int64_t earliest = table->GetEarliestStoredPosition(mGOPStart, startFrame);
        // Without an entry for the GOP's start the earliest position stays unknown.
        if (earliest > mGOPStart + startFrame + kWantedWindow)
            earliest = mGOPStart + startFrame;
        displayStart = earliest - startOffset;
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "ReadGOP", error);
        HandleReadGOPException(frame);
        return kGOPNotDecoded;
    }
    mGOPLength = 0;
    mFramesToProcess.store(0);
    mGOPStartPositions.clear();

    {
        static brellcore::debug::ProfileDataLog* const sSeekProfile = ProfilePoint("Vexilo::ReadGOP::Seek", 8);
        brellcore::debug::CodeProfiler seekProfile(sSeekProfile);
        if (!ProtectedElementSeek(*reader, mGOPStart)) {
            HandleReadGOPException(frame);
            return kGOPNotDecoded;
        }
    }
    try {
        mCompressedBuffer = brellcore::utility::RecycledMemory::Create();
        mCompressedBuffer->Allocate(kGOPBufferBytes);
    } catch (const std::bad_alloc&) {
        mCompressedBuffer.reset();
        HandleReadGOPException(frame);
        return kGOPNoBuffer;
    }

    std::vector<std::int64_t> frames;
    // One GOP's walk over its elements sees the file at the size it had when the
    // walk began, rather than asking the system for the size at every element.
    const MXFUtils::HeldSizeScope heldSize(mMediaFile->GetDataSource().get());
    const std::uint32_t result = ReadUnits(*reader, frame, displayStart, skipLeadingBFrames, frames);
    if (result == kGOPDone)
        PromiseFrames(frames);
    return result;
}

std::uint32_t GOPDecoder::ReadUnits(MXF::SDK::MXFIO::ElementReader& reader, std::int64_t frame,
                                    std::int64_t displayStart, bool skipLeadingBFrames,
                                    std::vector<std::int64_t>& frames)
{
    const std::shared_ptr<IndexTable> table = mMediaFile->GetIndexTable();
    const std::int64_t startFrame = static_cast<std::int64_t>(mMediaFile->GetStartFrame());
    const std::int64_t startOffset = mEssenceDescriptor->mStartOffset;
    const bool legacyMatrox = mEssenceDescriptor->mLegacyMatrox;
    const bool mpeg2 = mEssenceDescriptor->mCodecTag == CodecTag("mpg2");
    const bool avc = mEssenceDescriptor->mCodecTag == CodecTag("avc ");
    std::uint8_t* const buffer = mCompressedBuffer->Buffer();
    ReadCounters c;

    MXF::SDK::MXFIO::ElementRecord unit;
    bool failedUnit = false;
    // Reads the unit at the reader's position; a library failure leaves it out
    // and moves the reader past it.
    const auto nextUnit = [&]() {
        failedUnit = false;
        unit.reset();
        try {
            return reader.nextEditUnit(0, unit);
        } catch (const MXF::SDK::Exceptions::BaseException& error) {
            static TraceSite site(kTraceVexilo, 5);
            TraceCaughtException(site, "ReadGOP", error);
            failedUnit = true;
            return true;
        }
    };

    bool more = nextUnit();
    while (more) {
        if (!failedUnit)
            TraceUnit(unit, c.units);
        {
            RecursiveMutexLock lock(mGOPLock, "ReadGOPIntoBuffer checking mOutstandingFrameRequests");
            const std::int64_t lower = std::min(mGOPStart, displayStart);
            if (!IsAnyFrameWanted(frame, lower, displayStart + kWantedWindow)) {
                VEXILO_TRACE(kTraceVexilo, 8) << "ReadGOP (frame " << frame
                                              << ") : Canceled an entire gop decode during the disk read phase."
                                              << TraceEnd;
                return kGOPNothingToDo;
            }
        }

        bool appended = false;
        bool isKeyFrame = false;
        bool isPFrame = false;
        if (!failedUnit && unit.packet) {
            const std::uint8_t flags = unit.flags;
            isKeyFrame = (flags & kKeyFrameFlags) != 0 || unit.keyFrameOffset == 0;
            if (isKeyFrame) {
                ++c.keyFrames;
                if (c.keyFrames == 2) {
                    mGOPLength = c.units;
                    c.secondKeyFrameSeen = true;
                }
            } else if (flags & kBackwardPrediction) {
                ++c.bFrames;
            } else if (flags & kForwardPrediction) {
                isPFrame = true;
                ++c.pFrames;
            }
            const bool leadingB = skipLeadingBFrames && !c.secondKeyFrameSeen && c.pFrames == 0 && !isKeyFrame &&
                                  (flags & kBackwardPrediction) &&
                                  ((flags & kForwardPrediction) || (legacyMatrox && mGOPStart > 0));
            if (!leadingB) {
                const std::uint64_t length = unit.packet->length();
                if (length > kGOPBufferBytes - c.bytes) {
                    HandleReadGOPException(frame);
                    return kGOPNotDecoded;
                }
                try {
                    unit.packet->value().readValue(buffer + c.bytes, length);
                    const std::int64_t display =
                        table->StoredToDisplayPosition(mGOPStart + c.units, startFrame) - startOffset;
                    if (mpeg2)
                        NoteGOPStart(buffer + c.bytes, length, mGOPStart + c.units, frames.empty());
                    c.appended.push_back({c.bytes, c.bytes + length, isKeyFrame});
                    c.offsetsZero = c.offsetsZero && unit.temporalOffset == 0;
                    c.bytes += length;
                    frames.push_back(display);
                    mFramesToProcess.fetch_add(1);
                    appended = true;
                } catch (const MXF::SDK::Exceptions::BaseException& error) {
                    static TraceSite site(kTraceVexilo, 5);
                    TraceCaughtException(site, "ReadGOP", error);
                    failedUnit = true;
                }
            }
        }
        if (failedUnit) {
            mCompressedSize = c.bytes;
            if (c.bytes == 0) {
                HandleReadGOPException(frame);
                return kGOPReadFailed;
            }
        }

        // The GOPs this read takes: more than one only while they fit in one read.
        const std::uint32_t gops =
            mGOPsToRead > 1 && mGOPLength > 1 &&
                    static_cast<std::int64_t>(mGOPLength) * mGOPsToRead + 1 <= kLongestRead
                ? static_cast<std::uint32_t>(mGOPsToRead)
                : 1;
        if (appended && c.keyFrames > gops && (isPFrame || c.keyFrames >= gops + 2)) {
            const std::int32_t count = mFramesToProcess.load();
            const bool intraRun = mGOPLength == 1 && isKeyFrame && (c.previousFlags & kKeyFrameFlags) == kKeyFrameFlags;
            bool stop;
            if (intraRun)
                stop = count >= kLongestIntraRead;
            else
                stop = std::find(frames.begin(), frames.end(), frame) != frames.end() ||
                       frame <= displayStart + static_cast<std::int64_t>(mGOPLength) || count >= kLongestRead;
            if (stop) {
                // The last unit's bytes stay: the decoder needs them to give out
                // the pictures before it in display order.
                mCompressedSize = c.bytes;
                mFramesToProcess.fetch_sub(1);
                frames.pop_back();
                c.appended.pop_back();
                // An H.264 IDR picture that ends a long-GOP read is not promised
                // either: no picture before it refers to it or is shown after it,
                // and the next GOP's read, which begins with it, decodes it anyway.
                if (!intraRun && avc && frames.size() > 1 && frames.back() != frame && EndsWithIDR(buffer, c.appended)) {
                    mFramesToProcess.fetch_sub(1);
                    frames.pop_back();
                    c.appended.pop_back();
                }
                OrderFramesFromStream(c, frames);
                return kGOPDone;
            }
        }

        c.previousFlags = failedUnit ? 0 : unit.flags;
        ++c.units;
        if (failedUnit && !ProtectedElementSeek(reader, mGOPStart + c.units))
            break;
        more = nextUnit();
    }
    mCompressedSize = c.bytes;
    OrderFramesFromStream(c, frames);
    return kGOPDone;
}

void GOPDecoder::OrderFramesFromStream(const ReadCounters& c, std::vector<std::int64_t>& frames) const
{
    // An index that flags B-frames but gives every unit temporal offset 0 keeps
    // no display order: the units' picture order counts give it.
    if (mEssenceDescriptor->mCodecTag != CodecTag("avc ") || c.bFrames == 0 || !c.offsetsZero)
        return;
    const std::vector<std::int64_t> counts =
        AVCPictureOrderCounts(mCompressedBuffer->Buffer(), c.bytes, c.appended);
    OrderFramesByPictureOrder(frames, c.appended, counts);
}

void GOPDecoder::NoteGOPStart(const std::uint8_t* unit, std::uint64_t size, std::int64_t stored, bool first)
{
    if (first || OpensMPEG2GOP(unit, size))
        mGOPStartPositions.push_back(stored);
}

bool GOPDecoder::PromiseFrames(const std::vector<std::int64_t>& frames)
{
    if (mFramesToProcess.load() == 0 || mCancelled.load())
        return false;
    RecursiveMutexLock lock(mGOPLock, "ReadGOP inserting into frames in process");
    mFramesInGOP = frames;
    mOutstandingFrameRequests.insert(frames.begin(), frames.end());
    return true;
}

std::uint32_t GOPDecoder::ReadGOPForProxy(std::int64_t frame)
{
    VEXILO_TRACE(kTraceVexilo, 8) << "ReadGOPForProxy request for frame " << frame << TraceEnd;
    static brellcore::debug::ProfileDataLog* const sProfile = ProfilePoint("Vexilo::ReadGOPForProxy", 6);
    brellcore::debug::CodeProfiler profile(sProfile);

    // A proxy element holds a block of a x b frames; only three rates are served.
    const MXF::SDK::Types::Rational rate = mEssenceDescriptor->mEditRate;
    std::int64_t a;
    std::int64_t b;
    if (rate.numerator == 24000 && rate.denominator == 1001) {
        a = 12;
        b = 4;
    } else if (rate.numerator == 25 && rate.denominator == 1) {
        a = 10;
        b = 5;
    } else if (rate.numerator == 30000 && rate.denominator == 1001) {
        a = 10;
        b = 6;
    } else {
        return kGOPNotDecoded;
    }
    const std::int64_t block = a * b;
    const std::int64_t start = frame / a / b * b * a;

    MXF::SDK::MXFIO::ElementReader* reader = mMediaFile->GetVideoElementReader();
    if (!reader)
        return kGOPDone;
    if (!ProtectedElementSeek(*reader, start)) {
        HandleReadGOPException(frame);
        return kGOPNotDecoded;
    }
    mCompressedSize = 0;
    try {
        MXF::SDK::MXFIO::ElementRecord unit;
        if (!reader->nextEditUnit(0, unit) || !unit.packet) {
            HandleReadGOPException(frame);
            return kGOPNotDecoded;
        }
        try {
            mCompressedBuffer = brellcore::utility::RecycledMemory::Create();
            mCompressedBuffer->Allocate(kProxyBufferBytes);
        } catch (const std::bad_alloc&) {
            mCompressedBuffer.reset();
            HandleReadGOPException(frame);
            return kGOPNoBuffer;
        }
        mGOPStart = start;
        {
            RecursiveMutexLock lock(mGOPLock, "ReadGOPIntoBuffer checking mOutstandingFrameRequests");
            if (!IsAnyFrameWanted(frame, start, start + block)) {
                VEXILO_TRACE(kTraceVexilo, 8) << "ReadGOP (frame " << frame
                                              << ") : Canceled an entire gop decode during the disk read phase."
                                              << TraceEnd;
                return kGOPNothingToDo;
            }
        }
        const std::uint64_t length = unit.packet->length();
        if (length > kProxyBufferBytes) {
            HandleReadGOPException(frame);
            return kGOPNotDecoded;
        }
        unit.packet->value().readValue(mCompressedBuffer->Buffer(), length);
        mCompressedSize = length;
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "ReadGOPForProxy", error);
        if (mCompressedSize == 0) {
            HandleReadGOPException(frame);
            return kGOPReadFailed;
        }
    }
    // Frames past the file's end are neither decoded nor promised.
    const std::int64_t duration = mMediaFile->GetVideoInfo().mDuration;
    const std::int64_t count = std::clamp<std::int64_t>(duration - start, 0, block);
    mFramesToProcess.store(static_cast<std::int32_t>(count));
    mGOPLength = static_cast<std::uint32_t>(count);
    std::vector<std::int64_t> frames;
    for (std::int64_t i = 0; i < count; ++i)
        frames.push_back(start + i);
    if (frame >= start && frame < start + count)
        PromiseFrames(frames);
    else
        mFramesToProcess.store(0);
    return kGOPDone;
}

}  // namespace Vexilo
