#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "brellcore/threads/Gate.h"
#include "brellcore/threads/RecursiveMutex.h"
#include "brellcore/utility/RecycledMemory.h"
#include "Quenza/StreamDecoder.h"
#include "decode/HostFrames.h"

namespace MXF {
namespace SDK {
namespace MXFIO {
class ElementReader;
}
}  // namespace SDK
}  // namespace MXF

namespace Vexilo {

class EssenceDescriptor;
class MediaFileDescriptor;

// Status values of the GOP decoder. A value with the top bit set is a failure.
constexpr std::uint32_t kGOPDone = 0;
constexpr std::uint32_t kGOPFrameInFlight = 0x200f0003;   // another GOP decoder of the file has the frame
constexpr std::uint32_t kGOPNotDecoded = 0xa00f0001;      // not read or not decoded
constexpr std::uint32_t kGOPReadFailed = 0xa00f0005;      // the read failed before any byte
constexpr std::uint32_t kGOPNoBuffer = 0xa00f0006;        // the compressed buffer could not be had
constexpr std::uint32_t kGOPNothingToDo = 0xa00f0007;     // already cached, or cancelled

// Bytes one compressed GOP may take; a proxy block's element may take less.
constexpr std::uint64_t kGOPBufferBytes = 33554432;
constexpr std::uint64_t kProxyBufferBytes = 384000;

// Produces the frames of long-GOP essence ('mpg2', 'avc ', 'mpg4' proxies) for
// one request: ReadGOP reads the edit units of the requested frame's GOP (and of
// following GOPs while the frame lies further on) into one buffer, DecodeGOP
// decodes them and files every picture in the host's frame cache, where the
// caller then finds the frame it wanted. Every frame a read promises ends in the
// cache, decoded, patched with a neighbour or as an error frame.
//
// The GOP decoders of one file coordinate through the file's set of outstanding
// frames, its map of gates on which synchronous callers wait, and its GOP lock
// that guards both. ReadGOP holds the file's lock for its whole run and takes the
// GOP lock inside it; DecodeGOP and CancelFrameInGOP take only the GOP lock.
class GOPDecoder {
public:
    GOPDecoder(std::shared_ptr<EssenceDescriptor> essenceDescriptor, std::uint32_t cacheImporterID,
               std::shared_ptr<MediaFileDescriptor> mediaFile, const std::uint32_t* size, bool synchronous);
    virtual ~GOPDecoder();
    GOPDecoder(const GOPDecoder&) = delete;
    GOPDecoder& operator=(const GOPDecoder&) = delete;

    std::uint32_t ReadGOP(std::int64_t frame, bool skipLeadingBFrames);
    // Whole GOPs a read takes from the frame's GOP on (1 by default): a read of
    // short GOPs goes on into the GOPs after it while they fit in one read, so
    // that one codec decodes them in a row, each picture once, where separate
    // reads decode each GOP's first key frame twice (the read before needs it
    // for the open GOP's leading B pictures).
    void SetGOPsToRead(std::int32_t gops) { mGOPsToRead = gops > 1 ? gops : 1; }
    // What a read of the frame would find before it takes the file's lock:
    // kGOPFrameInFlight when another decoder of the file reads or decodes it,
    // kGOPNothingToDo when it is cached, kGOPDone when it still has to be read.
    std::uint32_t FrameReadStatus(std::int64_t frame) const;
    // The same for any frame of a file whose frames the cache files under the
    // importer identifier in that picture format. Takes the file's GOP lock,
    // never its lock, which a read of another GOP holds for as long as it runs.
    static std::uint32_t FrameReadStatus(MediaFileDescriptor& file, std::uint32_t cacheImporterID,
                                         std::uint32_t pixelFormat, std::int64_t frame);
    std::uint32_t ReadGOPForProxy(std::int64_t frame);
    std::uint32_t DecodeGOP();
    // From any thread: the requested frame is no longer wanted. A GOP some
    // synchronous caller waits for is never given up.
    void CancelFrameInGOP(std::int64_t frame);
    // Files an error frame for the frame (status 1 read error, 2 decode error,
    // 0 a black frame without an event).
    void StashFrame(std::int64_t frame, std::uint32_t status);
    // Under the GOP lock, after a decode: makes sure the frame is in the cache
    // when it was promised, and releases its waiters.
    void FinishFrame(std::int64_t frame);
    // After a failed read: an error frame for the frame, and its waiters released.
    void HandleReadGOPException(std::int64_t frame);
    // The decoded frame to show instead of an undecoded one, or -1.
    std::int64_t FindPatchFrame(std::int64_t frame) const;
    // The cached frame, as a reference the caller disposes; empty when absent.
    FrameBufferRef GetCachedFrame(std::int64_t frame) const;
    bool IsFrameCached(std::int64_t frame) const;

    // What the last read promised (tests and traces).
    const std::vector<std::int64_t>& FramesInGOP() const { return mFramesInGOP; }
    std::int64_t GOPStart() const { return mGOPStart; }
    std::uint32_t GOPLength() const { return mGOPLength; }
    std::int32_t FramesToProcess() const { return mFramesToProcess.load(); }

private:
    struct ReadCounters;

    // The steps of ReadGOP after the frame became outstanding; the file's lock is held.
    std::uint32_t ReadGOPLocked(std::int64_t frame, bool skipLeadingBFrames);
    std::uint32_t ReadUnits(MXF::SDK::MXFIO::ElementReader& reader, std::int64_t frame, std::int64_t displayStart,
                            bool skipLeadingBFrames, std::vector<std::int64_t>& frames);
    // Whether some outstanding frame lies in [lower, upper), or the frame itself
    // is still outstanding; under the GOP lock.
    bool IsAnyFrameWanted(std::int64_t frame, std::int64_t lower, std::int64_t upper) const;
    // For AVC whose index flags B-frames without temporal offsets: the frames of
    // the read in the display order of the stream.
    void OrderFramesFromStream(const ReadCounters& c, std::vector<std::int64_t>& frames) const;
    // Notes the unit's position when it opens a GOP (or is the buffer's first).
    void NoteGOPStart(const std::uint8_t* unit, std::uint64_t size, std::int64_t stored, bool first);
    // Publishes the frames of a read; false when nothing was promised.
    bool PromiseFrames(const std::vector<std::int64_t>& frames);
    // A read that promises nothing gives the frame up again and opens its gate.
    void ReleaseRequestedFrame(std::int64_t frame);
    // Whether a synchronous caller waits for the frame or any frame of the GOP;
    // under the GOP lock.
    bool HasWaiter(std::int64_t frame) const;

    // The steps of DecodeGOP.
    std::uint32_t DecodePictures();
    std::shared_ptr<Quenza::StreamDecoder> MakeStreamDecoder() const;
    bool IsGOPStillWanted() const;
    std::int64_t PictureFrameNumber(std::int32_t index, std::int32_t temporalReference, std::int32_t gopCount) const;
    // A picture of the stream's format, width and aspect; `cleared` false only
    // for a picture a decoder fills whole.
    FrameBufferRef MakePictureBuffer(std::uint32_t height, bool cleared = true) const;
    void FinishDecode();

    std::shared_ptr<Quenza::StreamDecoder> mDecoder;
    std::shared_ptr<brellcore::utility::RecycledMemory> mCompressedBuffer;
    std::uint64_t mCompressedSize = 0;
    std::shared_ptr<EssenceDescriptor> mEssenceDescriptor;
    std::uint32_t mCacheImporterID;
    std::shared_ptr<MediaFileDescriptor> mMediaFile;
    bool mSynchronous;
    std::atomic<bool> mCancelled{false};
    std::vector<std::int64_t> mFramesInGOP;
    std::int64_t mRequestedFrame = 0;
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
    bool mDecodeToFullRange = false;
    std::int64_t mGOPStart = 0;
    std::uint32_t mGOPLength = 0;
    std::int32_t mGOPsToRead = 1;
    // The file's video duration when the last read began.
    std::int64_t mVideoDuration = 0;
    // Table positions (stored order) of the units that open a GOP of the buffer
    // (with an MPEG-2 GOP header, or the buffer's first): as many pictures are
    // stored before a GOP as are shown before it, so each GOP's pictures count
    // from there, whatever the lengths of the GOPs before.
    std::vector<std::int64_t> mGOPStartPositions;
    std::atomic<std::int32_t> mFramesToProcess{0};
    std::set<std::int64_t>& mOutstandingFrameRequests;
    std::map<std::int64_t, std::shared_ptr<brellcore::threads::Gate>>& mWaitingGates;
    brellcore::threads::RecursiveMutex& mGOPLock;
    std::set<std::int64_t> mDecodedFrames;
};

// Whether an MPEG-2 GOP header comes before the picture header of a coded
// picture's bytes.
bool OpensMPEG2GOP(const std::uint8_t* bytes, std::uint64_t size);

// Seeks an element reader, a processor fault counting as a failed seek.
bool ProtectedElementSeek(MXF::SDK::MXFIO::ElementReader& reader, std::int64_t position);

}  // namespace Vexilo
