#pragma once
#include "essence/EssenceDescriptor.h"

namespace Vexilo {

// MPEG-4 Visual real-time simple profile: the proxy files of camera cards,
// decoded GOP by GOP.
class MPEG4_SimpleEssenceDescriptor : public EssenceDescriptorKind<MPEG4_SimpleEssenceDescriptor> {
public:
    MPEG4_SimpleEssenceDescriptor();
    MPEG4_SimpleEssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                                  IEssenceDescriptorSupport* support);
    bool Analyze() override;
    const char* KindName() const override { return "MPEG4_SimpleEssenceDescriptor"; }
};

}  // namespace Vexilo
