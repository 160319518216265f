/*
 * Holds what the descriptor kinds share: the label test of the prototypes and the building of
 * analysis text. Derived classes call the append helpers during their analysis.
 */
#include "essence/EssenceDescriptor.h"

#include "brellcore/localization/Localizer.h"
#include "essence/PictureAnalysis.h"

namespace Vexilo {

EssenceDescriptor::EssenceDescriptor(const CodingLabels* labels) : mLabels(labels) {}

// Leaves mLabels null and starts the aspect ratio at 0/1 instead of the 1/1 of the other
// constructor.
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
    // Without a table no label is accepted; such a kind must override IsSupported.
    return mLabels && mLabels->Find(label);
}

void EssenceDescriptor::AppendAnalysisText(const char* key)
{
    mAnalysisText += brellcore::localization::Localizer::Get().Lookup(key);
}

const CodingLabelRow* EssenceDescriptor::AppendLabelText(const CodingLabels& labels)
{
    const CodingLabelRow* row = labels.Find(mInfo.mPictureCoding);
    // A row without a text key is still returned, so the caller can tell it from an unknown label.
    if (row && row->mTextKey)
        AppendAnalysisText(row->mTextKey);
    return row;
}

}  // namespace Vexilo
