#pragma once
#include "essence/EssenceDescriptor.h"

namespace Vexilo {

// The kinds whose analysis is not built yet. They stand at their places in the
// prototype order and recognise their labels, so the selection sees them, but
// they create no descriptor: a file of such a coding is declined as one that no
// kind accepts.
class PendingEssenceDescriptor : public EssenceDescriptor {
public:
    bool Analyze() override { return false; }
    Pointer Create(const EssenceDescriptorInfo&, ImageInfoRecord, IEssenceDescriptorSupport*) const override
    {
        return {};
    }

protected:
    using EssenceDescriptor::EssenceDescriptor;
};

class J2KEssenceDescriptor : public PendingEssenceDescriptor {
public:
    J2KEssenceDescriptor();
    const char* KindName() const override { return "J2KEssenceDescriptor"; }
};

class DVEssenceDescriptor : public PendingEssenceDescriptor {
public:
    DVEssenceDescriptor();
    const char* KindName() const override { return "DVEssenceDescriptor"; }
};

}  // namespace Vexilo
