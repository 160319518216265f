#pragma once
#include <cstdint>

#include "essence/IRawFrameIndex.h"

namespace Vexilo {

// Frames of one constant size laid out at a constant stride from a base offset:
// the stride is the frame size for clip-wrapped essence and the constant
// edit-unit byte count for frame-wrapped essence.
class ConstantFrameIndex : public IRawFrameIndex {
public:
    ConstantFrameIndex(std::int64_t frameCount, std::uint64_t frameSize, std::uint64_t stride,
                       std::uint64_t baseOffset);

    std::int64_t GetFrameCount() const override { return mFrameCount; }
    bool GetFrameLocation(std::int64_t frame, std::uint64_t& size, std::uint64_t& offset,
                          std::uint32_t& tag) const override;

    std::uint64_t FrameSize() const { return mFrameSize; }
    std::uint64_t Stride() const { return mStride; }
    std::uint64_t BaseOffset() const { return mBaseOffset; }

private:
    std::int64_t mFrameCount;
    std::uint64_t mFrameSize;
    std::uint64_t mStride;
    std::uint64_t mBaseOffset;
    std::uint32_t mTag = 0;
};

}  // namespace Vexilo

#include <memory>

namespace Vexilo {

class IEssenceDescriptorSupport;

// The raw frame index of essence whose frames all have frameSize bytes, from
// the first essence element's place in the file. A first element that holds
// fewer than two frames while the file has at least two is frame-wrapped: the
// stride is the constant edit-unit byte count (no index without one).
// Otherwise the element is clip-wrapped and holds the frames back to back: the
// count is cut to the frames really in it and written back. Empty when the
// essence cannot be located.
std::shared_ptr<IRawFrameIndex> CreateConstantFrameIndex(IEssenceDescriptorSupport* support,
                                                         std::int64_t& frameCount, std::uint64_t frameSize);

}  // namespace Vexilo
