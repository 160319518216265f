#pragma once
#include "essence/EssenceDescriptor.h"

namespace Vexilo {

// JPEG 2000 codestreams, decoded by the 'kaka' decompressor: the analysis
// chooses the native format, bit depth, component order and colour space from
// the CDCI or RGBA descriptor and the JPEG 2000 sub-descriptor and hands them,
// with the HDR mastering display, to the decompressor as "Jp2k" parameters.
// Interlaced files must keep both field codestreams in one element.
class J2KEssenceDescriptor : public EssenceDescriptorKind<J2KEssenceDescriptor> {
public:
    J2KEssenceDescriptor();
    J2KEssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                         IEssenceDescriptorSupport* support);
    bool Analyze() override;
    const char* KindName() const override { return "J2KEssenceDescriptor"; }

    // The most the first element of an interlaced file may hold.
    static constexpr std::int64_t kMaxFieldPacking = 104857600;

private:
    struct Components;
    bool CheckFieldPacking();
    bool AnalyzeCDCI(Components& c);
    bool AnalyzeRGBA(Components& c);
    void WriteDecoderParameters(const Components& c);
};

}  // namespace Vexilo
