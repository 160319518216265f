#pragma once
#include "essence/EssenceDescriptor.h"

namespace Vexilo {

// MPEG-2 4:2:0 long-GOP profiles and levels, with the variable-speed
// ("overcrank") labels.
class MPEG2_420EssenceDescriptor : public EssenceDescriptorKind<MPEG2_420EssenceDescriptor> {
public:
    MPEG2_420EssenceDescriptor();
    MPEG2_420EssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                               IEssenceDescriptorSupport* support);
    bool Analyze() override;
    const char* KindName() const override { return "MPEG2_420EssenceDescriptor"; }
};

}  // namespace Vexilo
