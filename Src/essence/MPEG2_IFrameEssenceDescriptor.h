/*
 * Ties one MPEG-2 4:2:2 intra label to its analysis, which turns a file down when its MPEG-2
 * descriptor's chroma subsampling is not 2 by 1.
 */
#pragma once
#include "essence/EssenceDescriptor.h"

namespace Vexilo {

// MPEG-2 4:2:2 intra-only at high level.
class MPEG2_IFrameEssenceDescriptor : public EssenceDescriptorKind<MPEG2_IFrameEssenceDescriptor> {
public:
    MPEG2_IFrameEssenceDescriptor();
    MPEG2_IFrameEssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                                  IEssenceDescriptorSupport* support);
    bool Analyze() override;
    const char* KindName() const override { return "MPEG2_IFrameEssenceDescriptor"; }
};

}  // namespace Vexilo
