#pragma once
#include <cstdint>
#include <optional>

#include "essence/EssenceDescriptor.h"

namespace Vexilo {

// H.264 intra-only essence: the AVC-Intra classes 50, 100 and 200, AVC Intra
// 4:4:4 and the unconstrained intra coding of XAVC cameras. Bare AVC-Intra
// frames may lack their parameter sets; the descriptor tells the decoder the
// class's SPS-table index and keeps the first frame's 512-byte parameter-set
// header, or the class's template when the frame has none.
class AVCIEssenceDescriptor : public EssenceDescriptorKind<AVCIEssenceDescriptor> {
public:
    AVCIEssenceDescriptor();
    AVCIEssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                          IEssenceDescriptorSupport* support);
    bool Analyze() override;
    const char* KindName() const override { return "AVCIEssenceDescriptor"; }

    // The SPS-table index the label named, -1 for none.
    std::int32_t GetSPSTableIndex() const { return mSPSTableIndex; }

    // The frame size that editing systems store in a private property of the
    // picture descriptor of OP-Atom files; empty when the property is missing,
    // shorter than four bytes or not a positive 32-bit size.
    static std::optional<std::int64_t> ReadPrivateFrameSize(const EssenceDescriptorInfo& info);

private:
    void ReadFirstFrame(std::uint64_t expectedFrameSize);

    std::int32_t mSPSTableIndex = -1;
};

}  // namespace Vexilo
