/*
 * Joins the codec library's decoder state for a clip with the clip's timing, container and a way
 * to ask for its essence descriptor. Create builds the library state first, then the wrapper, then
 * fills in the rest through Init. Both decode calls go straight to the library state and add the
 * DV flag, read afresh each time.
 */
#include "decode/DecoderStateMXF.h"

#include "essence/EssenceDescriptor.h"

namespace Vexilo {

std::shared_ptr<DecoderStateMXF> DecoderStateMXF::Create(const Quenza::DecoderStateParameters& parameters,
                                                         std::int64_t ticksPerFrame, std::int64_t duration,
                                                         std::shared_ptr<ParentMediaContainer> container,
                                                         EssenceSource essence, std::uint32_t cacheImporterID)
{
    std::shared_ptr<Quenza::DecoderState> state = Quenza::CreateDecoderState(parameters, cacheImporterID);
    if (!state)
        return nullptr;
    // The constructor is private, which rules out make_shared here.
    std::shared_ptr<DecoderStateMXF> decoder(new DecoderStateMXF(std::move(state), std::move(essence)));
    decoder->Init(ticksPerFrame, duration, std::move(container));
    return decoder;
}

void DecoderStateMXF::Init(std::int64_t ticksPerFrame, std::int64_t duration,
                           std::shared_ptr<ParentMediaContainer> container)
{
    mTicksPerFrame = ticksPerFrame;
    mDuration = duration;
    mParentMediaContainer = std::move(container);
}

bool DecoderStateMXF::HasDVFrames() const
{
    // The local pointer keeps the descriptor alive while its flags are read. A missing source or
    // descriptor counts as no DV frames.
    const std::shared_ptr<EssenceDescriptor> essence = mEssence ? mEssence() : nullptr;
    return essence && (essence->mFlags & kDVFrames) != 0;
}

bool DecoderStateMXF::DecodeFrame(FrameBufferHandle& out, const std::uint8_t* data, std::uint64_t size,
                                  std::uint32_t frame, const std::uint32_t* pictureSize, std::uint32_t pixelFormat)
{
    return mDecoderState->DecompressFrame(out, data, size, frame, pictureSize, pixelFormat, HasDVFrames(), false);
}

bool DecoderStateMXF::DecodeIntoCache(const std::uint8_t* data, std::uint64_t size, std::uint32_t frame,
                                      const std::uint32_t* pictureSize, std::uint32_t pixelFormat)
{
    return mDecoderState->DecompressIntoCache(data, size, frame, pictureSize, pixelFormat, HasDVFrames());
}

}  // namespace Vexilo
