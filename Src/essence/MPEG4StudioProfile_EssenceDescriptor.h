#pragma once
#include "essence/EssenceDescriptor.h"

namespace Vexilo {

// MPEG-4 Visual Studio Profile intra essence, 4:2:2 (CDCI descriptors) or
// 4:4:4 RGB (RGBA descriptors). The decoder takes frame 0 as the stream's header.
class MPEG4StudioProfile_EssenceDescriptor : public EssenceDescriptorKind<MPEG4StudioProfile_EssenceDescriptor> {
public:
    MPEG4StudioProfile_EssenceDescriptor();
    MPEG4StudioProfile_EssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                                         IEssenceDescriptorSupport* support);
    bool Analyze() override;
    const char* KindName() const override { return "MPEG4StudioProfile_EssenceDescriptor"; }

    // A first essence element above this size is taken for a whole clip rather
    // than a frame: no frame of the profile is that large.
    static constexpr std::uint64_t kMaxFrameBytes = 64 << 20;
};

}  // namespace Vexilo
