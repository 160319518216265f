#pragma once
#include "essence/EssenceDescriptor.h"

namespace Vexilo {

// DV 25 (IEC 61834), DVCPRO 25 and 50 (SMPTE 314M) and DV 100 (SMPTE 370M).
// The frames are handed to the host undecoded: each format has one frame size
// and one raster, so the frames are found through a constant-size index. The
// first frame's VAUX packs tell 24p pulldown and the true rate of 720p DV 100
// recorded at twice its frame rate, whose frames are then every other edit unit.
class DVEssenceDescriptor : public EssenceDescriptorKind<DVEssenceDescriptor> {
public:
    DVEssenceDescriptor();
    DVEssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                        IEssenceDescriptorSupport* support);
    bool Analyze() override;
    std::int64_t FrameToEditUnit(std::int64_t frame) const override { return mHalfRate ? frame * 2 : frame; }
    const char* KindName() const override { return "DVEssenceDescriptor"; }

    // The file's edit rate is twice the DV frame rate.
    bool mHalfRate = false;

private:
    bool ReadFirstFrame(std::uint64_t frameBytes, std::vector<std::uint8_t>& frame);
};

}  // namespace Vexilo
