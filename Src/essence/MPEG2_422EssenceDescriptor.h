#pragma once
#include "essence/EssenceDescriptor.h"

namespace Vexilo {

// MPEG-2 4:2:2 profile at main and high level, long-GOP and intra.
class MPEG2_422EssenceDescriptor : public EssenceDescriptorKind<MPEG2_422EssenceDescriptor> {
public:
    MPEG2_422EssenceDescriptor();
    MPEG2_422EssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                               IEssenceDescriptorSupport* support);
    bool Analyze() override;
    const char* KindName() const override { return "MPEG2_422EssenceDescriptor"; }
};

}  // namespace Vexilo
