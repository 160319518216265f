#pragma once
#include "essence/EssenceDescriptor.h"

namespace Vexilo {

// MPEG-2 4:2:2 profile main level intra: the D-10 ("IMX") formats.
class IMXEssenceDescriptor : public EssenceDescriptorKind<IMXEssenceDescriptor> {
public:
    IMXEssenceDescriptor();
    IMXEssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                         IEssenceDescriptorSupport* support);
    bool Analyze() override;
    const char* KindName() const override { return "IMXEssenceDescriptor"; }

    // At most this many bytes of frame 0 are read to find its sequence header:
    // for clip-wrapped essence the first essence element is the whole clip.
    static constexpr std::uint64_t kMaxAnalysedFrameBytes = 1 << 20;

private:
    void NarrowToStoredWidth();
    void MeasureBitRateFromFirstFrame(std::uint64_t size, std::uint64_t offset, bool& readable);
};

}  // namespace Vexilo
