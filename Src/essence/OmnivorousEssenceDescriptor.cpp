/*
 * Accepts pictures by a debug flag instead of by label, hence the null label table and the unused
 * argument of IsSupported. Analyze runs the shared picture analysis, then sets an unknown codec
 * tag and a bgrx pixel format.
 */
#include "essence/OmnivorousEssenceDescriptor.h"

#include "brellcore/debug/DebugDatabase.h"
#include "essence/PictureAnalysis.h"
#include "host/services/SettingKeys.h"
#include "host/services/Settings.h"
#include "hostsdk/PixelFormats.h"

namespace Vexilo {

OmnivorousEssenceDescriptor::OmnivorousEssenceDescriptor() : EssenceDescriptorKind(nullptr) {}

OmnivorousEssenceDescriptor::OmnivorousEssenceDescriptor(const EssenceDescriptorInfo& info,
                                                         ImageInfoRecord imageInfo,
                                                         IEssenceDescriptorSupport* support)
    : EssenceDescriptorKind(info, imageInfo, support)
{
}

bool OmnivorousEssenceDescriptor::IsSupported(const MXF::SDK::Types::UniversalLabel&) const
{
    // The default of false keeps this kind out unless the flag is set.
    return GetDebugFlag(brellcore::debug::DebugDatabase::Instance(), kSettingEatsEverything, false);
}

bool OmnivorousEssenceDescriptor::Analyze()
{
    AnalyzePictureDescriptor(*this);
    mCodecTag = kCodecTagUnknown;
    mPixelFormat = hostsdk::PixelFormat("bgrx");
    mImageInfo.Set<std::uint32_t>(ImageInfoRecord::kFixed48, 0);
    return true;
}

}  // namespace Vexilo
