#include "essence/EssenceDescriptor.h"

#include "brellcore/localization/Localizer.h"
#include "essence/LabelText.h"
#include "essence/PictureAnalysis.h"

namespace Vexilo {

EssenceDescriptor::EssenceDescriptor(std::initializer_list<const char16_t*> supportedLabels)
{
    for (const char16_t* label : supportedLabels)
        mSupportedLabels.insert(label);
}

EssenceDescriptor::EssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                                     IEssenceDescriptorSupport* support)
    : mInfo(info), mSupport(support), mImageInfo(imageInfo), mAspectRatio(0, 1)
{
}

EssenceDescriptor::~EssenceDescriptor() = default;

void EssenceDescriptor::ApplyDisplayHeight()
{
    ApplyDisplayHeightToRecord(*this);
}

bool EssenceDescriptor::IsSupported(const MXF::SDK::Types::UniversalLabel& label) const
{
    return IsListedLabel(label);
}

bool EssenceDescriptor::IsListedLabel(const MXF::SDK::Types::UniversalLabel& label) const
{
    const std::u16string text = LabelText(label);
    for (const std::u16string& listed : mSupportedLabels)
        if (SameLabelIgnoringVersion(text, listed))
            return true;
    return false;
}

void EssenceDescriptor::AppendAnalysisText(const char* key)
{
    mAnalysisText += brellcore::localization::Localizer::Get().Lookup(key);
}

void EssenceDescriptor::AppendLabelText(const LabelTextRow* rows, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (SameLabelIgnoringVersion(mCodingLabel, rows[i].mLabel)) {
            if (rows[i].mKey)
                AppendAnalysisText(rows[i].mKey);
            return;
        }
    }
}

}  // namespace Vexilo
