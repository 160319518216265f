#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "decode/HostFrames.h"
#include "decode/QuenzaDecoderState.h"

namespace Vexilo {

class EssenceDescriptor;
class ParentMediaContainer;

// The decoder state of one clip: the codec library's state for its intra-coded
// frames together with the clip's timing and its segment container. Made once
// per importer object on the first frame request, shared with its asynchronous
// importer, and dropped when the file is quieted.
class DecoderStateMXF {
public:
    // The clip's essence descriptor, asked at each decode: the container's.
    using EssenceSource = std::function<std::shared_ptr<EssenceDescriptor>()>;

    // Empty when the codec library refuses the parameters.
    static std::shared_ptr<DecoderStateMXF> Create(const Quenza::DecoderStateParameters& parameters,
                                                   std::int64_t ticksPerFrame, std::int64_t duration,
                                                   std::shared_ptr<ParentMediaContainer> container,
                                                   EssenceSource essence, std::uint32_t cacheImporterID);

    void Init(std::int64_t ticksPerFrame, std::int64_t duration, std::shared_ptr<ParentMediaContainer> container);

    // One frame decoded now; DV frames are passed through as their bytes. The
    // frame buffer belongs to the caller.
    bool DecodeFrame(FrameBufferHandle& out, const std::uint8_t* data, std::uint64_t size, std::uint32_t frame,
                     const std::uint32_t* pictureSize, std::uint32_t pixelFormat);
    // One frame decoded into the host's frame cache, possibly after this returns.
    bool DecodeIntoCache(const std::uint8_t* data, std::uint64_t size, std::uint32_t frame,
                         const std::uint32_t* pictureSize, std::uint32_t pixelFormat);

    void GetDecoderIdentifier(std::uint8_t out[16]) const { mDecoderState->GetIdentifier(out); }
    std::uint32_t GetCacheImporterID() const { return mDecoderState->GetCacheImporterID(); }
    std::shared_ptr<ParentMediaContainer> GetParentMediaContainer() const { return mParentMediaContainer; }
    std::int64_t GetTicksPerFrame() const { return mTicksPerFrame; }
    std::int64_t GetDuration() const { return mDuration; }
    bool HasDVFrames() const;
    const Quenza::DecoderState& GetQuenzaState() const { return *mDecoderState; }

private:
    DecoderStateMXF(std::shared_ptr<Quenza::DecoderState> state, EssenceSource essence)
        : mDecoderState(std::move(state)), mEssence(std::move(essence))
    {
    }

    std::shared_ptr<Quenza::DecoderState> mDecoderState;
    std::int64_t mTicksPerFrame = 0;
    std::int64_t mDuration = 0;
    std::shared_ptr<ParentMediaContainer> mParentMediaContainer;
    EssenceSource mEssence;
};

}  // namespace Vexilo
