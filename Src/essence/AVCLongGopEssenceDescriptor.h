#pragma once
#include "essence/EssenceDescriptor.h"

namespace Vexilo {

// H.264 long-GOP essence of the High, High 10 and High 4:2:2 profiles, decoded
// GOP by GOP and also offered to the host as compressed streams. For the common
// HD sizes the first frame tells the camera family and the bit-rate class.
class AVCLongGopEssenceDescriptor : public EssenceDescriptorKind<AVCLongGopEssenceDescriptor> {
public:
    AVCLongGopEssenceDescriptor();
    AVCLongGopEssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                                IEssenceDescriptorSupport* support);
    bool Analyze() override;
    const char* KindName() const override { return "AVCLongGopEssenceDescriptor"; }

    // First frames of this size or more are not read.
    static constexpr std::uint64_t kMaxClassifiedFrameBytes = 5242880;

private:
    std::u16string ClassifyFirstFrame();
};

}  // namespace Vexilo
