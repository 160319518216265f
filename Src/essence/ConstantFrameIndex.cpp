/*
 * Locates frames of one constant size by arithmetic instead of a stored table.
 * CreateConstantFrameIndex picks the stride from the first essence element, and GetFrameLocation
 * then works out each offset from it.
 */
#include "essence/ConstantFrameIndex.h"

namespace Vexilo {

ConstantFrameIndex::ConstantFrameIndex(std::int64_t frameCount, std::uint64_t frameSize, std::uint64_t stride,
                                       std::uint64_t baseOffset)
    : mFrameCount(frameCount), mFrameSize(frameSize), mStride(stride), mBaseOffset(baseOffset)
{
}

bool ConstantFrameIndex::GetFrameLocation(std::int64_t frame, std::uint64_t& size, std::uint64_t& offset,
                                          std::uint32_t& tag) const
{
    if (frame < 0 || frame >= mFrameCount)
        return false;
    size = mFrameSize;
    // With base offset 1000 and stride 500, frame 3 lies at 2500. Negative frames are ruled out
    // above, so the cast keeps the value.
    offset = mBaseOffset + static_cast<std::uint64_t>(frame) * mStride;
    tag = mTag;
    return true;
}

}  // namespace Vexilo

#include <algorithm>

#include "essence/IEssenceDescriptorSupport.h"

namespace Vexilo {

std::shared_ptr<IRawFrameIndex> CreateConstantFrameIndex(IEssenceDescriptorSupport* support,
                                                         std::int64_t& frameCount, std::uint64_t frameSize)
{
    if (!support || frameSize == 0)
        return {};
    std::uint64_t elementSize = 0;
    std::uint64_t elementOffset = 0;
    if (!support->GetFrameInfo(0, elementSize, elementOffset))
        return {};
    // Counts whole frames only: 2500 bytes with 1000-byte frames give 2.
    const std::int64_t framesInElement = static_cast<std::int64_t>(elementSize / frameSize);
    if (frameCount >= 2 && framesInElement < 2) {
        const std::uint32_t stride = support->GetEditUnitByteCount();
        if (stride == 0)
            return {};
        return std::make_shared<ConstantFrameIndex>(frameCount, frameSize, stride, elementOffset);
    }
    // Written before the check below, so a caller may get a count of 0 back together with an empty
    // index.
    frameCount = std::min(frameCount, framesInElement);
    if (frameCount < 1)
        return {};
    return std::make_shared<ConstantFrameIndex>(frameCount, frameSize, frameSize, elementOffset);
}

}  // namespace Vexilo
