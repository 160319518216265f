#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "brellcore/proplist/PropList.h"
#include "brellcore/utility/RecycledMemory.h"
#include "decode/HostFrames.h"

namespace Quenza {

class DecompressorBase;

// What a decoder state is made for (copied into the state).
struct DecoderStateParameters {
    std::uint32_t mPixelFormat = 0;   // host picture format of decoded frames; also what "badf" asks for
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
    std::uint32_t mAspectNumerator = 0;
    std::uint32_t mAspectDenominator = 0;
    std::uint32_t mCodec = 0;         // codec type of the codec factory: 'dnhd', 'avci', 'mp2i', ...
    std::uint32_t mCompressionID = 0; // VC-3 compression ID
    std::uint32_t mReserved[2] = {0, 0};
    brellcore::proplist::PropList mDecoderParameters;
    std::shared_ptr<brellcore::utility::RecycledMemory> mSharedResource;
};

// Decodes intra-coded frames of one clip into host frame buffers, on the
// caller's thread or into the host's frame cache, with decompressors of the
// codec factory taken from a pool of its own; DV frames, which the host
// decodes, are passed through as their bytes. Any number of threads may
// decode at once: each takes its own decompressor.
class DecoderState {
public:
    virtual ~DecoderState() = default;

    // Slot 0: DecompressFrame over the block's bytes (none when it is empty).
    virtual bool DecompressBuffer(Vexilo::FrameBufferHandle& out,
                                  const std::shared_ptr<brellcore::utility::RecycledMemory>& block, std::uint32_t frame,
                                  const std::uint32_t* size, std::uint32_t pixelFormat, bool passThrough,
                                  bool asynchronous) = 0;
    // Slot 1: one frame of a size and picture format ("badf": the state's). A
    // synchronous decode gives the frame; an asynchronous one files it in the
    // frame cache when it ends and gives nothing; pass-through copies the bytes.
    virtual bool DecompressFrame(Vexilo::FrameBufferHandle& out, const std::uint8_t* data, std::uint64_t size,
                                 std::uint32_t frame, const std::uint32_t* pictureSize, std::uint32_t pixelFormat,
                                 bool passThrough, bool asynchronous) = 0;
    // Slot 2: DecompressIntoCache over the block's bytes.
    virtual bool DecompressBufferIntoCache(const std::shared_ptr<brellcore::utility::RecycledMemory>& block,
                                           std::uint32_t frame, const std::uint32_t* size, std::uint32_t pixelFormat,
                                           bool passThrough) = 0;
    // Slot 3: an asynchronous DecompressFrame whose frame only the cache keeps.
    virtual bool DecompressIntoCache(const std::uint8_t* data, std::uint64_t size, std::uint32_t frame,
                                     const std::uint32_t* pictureSize, std::uint32_t pixelFormat,
                                     bool passThrough) = 0;
    // Slot 4: the state's identifier, different for every state.
    virtual void GetIdentifier(std::uint8_t out[16]) const = 0;
    // Slot 5.
    virtual std::uint32_t GetCacheImporterID() const = 0;
};

// A new decoder state, or empty when the parameters are refused (importer
// identifier, width or height 0, or an unknown VC-3 compression ID).
std::shared_ptr<DecoderState> CreateDecoderState(const DecoderStateParameters& parameters,
                                                 std::uint32_t cacheImporterID);
// The same acceptance rules; nothing calls it.
bool ValidateDecoderParameters(const DecoderStateParameters& parameters, std::uint32_t& dnxFrameSize);

// Decompressor calls guarded against processor faults (status 4 when the
// host's fault filter handles one).
std::int32_t DecompressPixelsGuarded(DecompressorBase& decompressor, const std::uint8_t* data, std::size_t size,
                                     Vexilo::FrameBufferHandle buffer);
std::int32_t DecompressPixelsGuardedSynchronous(DecompressorBase& decompressor, const std::uint8_t* data,
                                                std::size_t size, Vexilo::FrameBufferHandle buffer);

// Idle decompressors of every state (for tests).
std::size_t IdleDecompressorCount(const DecoderState& state);

}  // namespace Quenza
