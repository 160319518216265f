#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Quenza/Export.h"
#include "Quenza/PictureBuffer.h"
#include "Quenza/Status.h"
#include "brellcore/proplist/PropList.h"
#include "brellcore/utility/RecycledMemory.h"

namespace Quenza {

using CodecParams = std::vector<std::uint8_t>;

// Called once when an asynchronous decode ends, with its status (0 success).
using DecodeCompletion = std::function<void(std::int32_t status)>;

// One frame-by-frame decompressor. Calls on one decompressor are serialised
// inside it, so a decompressor may be handed on while an asynchronous decode of
// it has not finished; concurrent decodes should still take one decompressor
// each, or they wait for one another.
//
// Calling order: WantsSharedResource, then SetSharedResource when it answered
// true and the caller has one, then Initialize, then any number of decodes,
// then Release (the destructor releases too).
class QUENZA_API DecompressorBase {
public:
    virtual ~DecompressorBase();

    // Whether the decompressor takes the stream's shared header block (for
    // AVC-Intra the parameter sets of a stream whose frames omit them).
    virtual bool WantsSharedResource() const = 0;

    // The picture size and host picture format of the frames the caller will
    // ask for, the codec parameters (MakeDNxHDCodecParams, MakeMCIntraCodecParams
    // or empty) and the decoder parameters. The codec itself opens on the first
    // decode. Status 0 when the arguments are usable.
    virtual std::int32_t Initialize(std::uint32_t width, std::uint32_t height, std::uint32_t pixelFormat,
                                    const CodecParams& codecParams,
                                    const brellcore::proplist::PropList& decoderParameters) = 0;

    // The shared header block (kept by reference; may be empty).
    virtual void SetSharedResource(std::shared_ptr<brellcore::utility::RecycledMemory> resource) = 0;

    // Decodes one compressed frame into the destination. A destination of
    // another size than the decoded picture is filled by the codec's rule
    // (MPEG-2 intra drops top lines, others scale). Status 0 on success.
    virtual std::int32_t Decompress(const std::uint8_t* data, std::size_t size, const PictureBuffer& destination) = 0;

    // The same decode, always on the calling thread.
    virtual std::int32_t DecompressSynchronous(const std::uint8_t* data, std::size_t size,
                                               const PictureBuffer& destination) = 0;

    // Starts a decode whose completion is called exactly once, when the
    // destination holds the picture (status 0) or the decode failed. The caller
    // may free data as soon as this returns (a decompressor that finishes later
    // keeps its own copy); the destination must stay valid until the completion
    // runs. The answer is the status of the start: when it is not 0 the
    // completion is not called. The decompressors of this library decode before
    // they return and call the completion on the calling thread.
    virtual std::int32_t DecompressAsync(const std::uint8_t* data, std::size_t size, const PictureBuffer& destination,
                                         DecodeCompletion completion) = 0;

    // Waits for a running decode and frees the codec; later decodes answer
    // kStatusNotInitialized.
    virtual void Release() = 0;
};

}  // namespace Quenza
