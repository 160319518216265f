#pragma once
#include <cstdint>

#include "essence/EssenceDescriptor.h"

namespace Vexilo {

// VC-3 (DNxHD and DNxHR) essence. The first frame's VC-3 frame header is
// trusted more than the MXF descriptor: compression ID, coded width, sample
// depth and interlace come from it, and the compression ID's fixed frame size
// gives the bit rate and a constant-size frame index.
class DNxEssenceDescriptor : public EssenceDescriptorKind<DNxEssenceDescriptor> {
public:
    DNxEssenceDescriptor();
    DNxEssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                         IEssenceDescriptorSupport* support);
    bool Analyze() override;
    const char* KindName() const override { return "DNxEssenceDescriptor"; }

    // The compression ID of the file, 0 before the analysis.
    std::uint32_t GetCompressionID() const { return mCompressionID; }

    static constexpr std::uint64_t kFrameHeaderSize = 256;

private:
    void TakeFrameHeader(const std::uint8_t* header);
    void AppendCompressionText();

    std::uint32_t mCompressionID = 0;
};

}  // namespace Vexilo
