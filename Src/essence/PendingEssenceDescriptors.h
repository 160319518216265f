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

class DNxEssenceDescriptor : public PendingEssenceDescriptor {
public:
    DNxEssenceDescriptor();
    const char* KindName() const override { return "DNxEssenceDescriptor"; }
};

class AVCIEssenceDescriptor : public PendingEssenceDescriptor {
public:
    AVCIEssenceDescriptor();
    const char* KindName() const override { return "AVCIEssenceDescriptor"; }
};

class AVCLongGopEssenceDescriptor : public PendingEssenceDescriptor {
public:
    AVCLongGopEssenceDescriptor();
    const char* KindName() const override { return "AVCLongGopEssenceDescriptor"; }
};

class MPEG4_SimpleEssenceDescriptor : public PendingEssenceDescriptor {
public:
    MPEG4_SimpleEssenceDescriptor();
    const char* KindName() const override { return "MPEG4_SimpleEssenceDescriptor"; }
};

class MPEG4StudioProfile_EssenceDescriptor : public PendingEssenceDescriptor {
public:
    MPEG4StudioProfile_EssenceDescriptor();
    const char* KindName() const override { return "MPEG4StudioProfile_EssenceDescriptor"; }
};

// Takes any label when the debug flag "VexiloEatsEverything" is "true".
class OmnivorousEssenceDescriptor : public PendingEssenceDescriptor {
public:
    OmnivorousEssenceDescriptor();
    bool IsSupported(const MXF::SDK::Types::UniversalLabel& label) const override;
    const char* KindName() const override { return "OmnivorousEssenceDescriptor"; }
};

}  // namespace Vexilo
