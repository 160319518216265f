#pragma once
#include <cstdint>
#include <vector>

#include "essence/EssenceDescriptor.h"
#include "essence/PictureAnalysis.h"

namespace EssenceTest {

// A descriptor whose analysis is only the first, shared step.
class FirstStepDescriptor : public Vexilo::EssenceDescriptorKind<FirstStepDescriptor> {
public:
    FirstStepDescriptor(const Vexilo::EssenceDescriptorInfo& info, Vexilo::ImageInfoRecord record,
                        Vexilo::IEssenceDescriptorSupport* support)
        : EssenceDescriptorKind(info, record, support)
    {
    }
    bool Analyze() override { return Vexilo::AnalyzePictureDescriptor(*this); }
    const char* KindName() const override { return "FirstStepDescriptor"; }
};

// Host record bytes with guard bytes around the image-information part: only
// the first ImageInfoRecord::kSize bytes may change.
struct HostRecord {
    static constexpr std::uint8_t kCanary = 0xA5;
    std::vector<std::uint8_t> mBytes = std::vector<std::uint8_t>(2 + Vexilo::ImageInfoRecord::kSize + 16, kCanary);
    Vexilo::ImageInfoRecord Image() { return Vexilo::ImageInfoRecord(mBytes.data() + 2); }
    bool GuardsIntact() const
    {
        for (std::size_t i = 0; i < mBytes.size(); ++i)
            if ((i < 2 || i >= 2 + Vexilo::ImageInfoRecord::kSize) && mBytes[i] != kCanary)
                return false;
        return true;
    }
};

// Label bytes from their dotted text.
inline MXF::SDK::Types::UniversalLabel Label(const char* text)
{
    return MXF::SDK::Types::UniversalLabel(std::string(text));
}

}  // namespace EssenceTest
