#pragma once
#include "essence/EssenceDescriptor.h"

namespace Vexilo {

// Takes any picture coding when the debug flag "VexiloEatsEverything" is
// "true", so that files of codings no other kind recognises can be opened for
// diagnosis; decoded frames are left to whatever the host makes of them.
class OmnivorousEssenceDescriptor : public EssenceDescriptorKind<OmnivorousEssenceDescriptor> {
public:
    OmnivorousEssenceDescriptor();
    OmnivorousEssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                                IEssenceDescriptorSupport* support);
    bool Analyze() override;
    bool IsSupported(const MXF::SDK::Types::UniversalLabel& label) const override;
    const char* KindName() const override { return "OmnivorousEssenceDescriptor"; }
};

}  // namespace Vexilo
