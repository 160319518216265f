/*
 * Picks the descriptor for a file by trying the prototypes in order. A prototype that accepts the
 * label makes a fresh descriptor, which receives the track timing and then analyses the file; the
 * first success ends the search.
 */
#include "essence/EssenceDescriptorChoice.h"

#include "essence/LabelText.h"
#include "essence/PictureAnalysis.h"
#include "host/services/TraceLine.h"

namespace Vexilo {

EssenceDescriptor::Pointer ChooseEssenceDescriptor(const std::vector<EssenceDescriptor::Pointer>& prototypes,
                                                   const EssenceDescriptorInfo& info,
                                                   const EssenceTrackTiming& timing, ImageInfoRecord imageInfo,
                                                   IEssenceDescriptorSupport* support)
{
    for (const EssenceDescriptor::Pointer& prototype : prototypes) {
        if (!prototype || !prototype->IsSupported(info.mPictureCoding))
            continue;
        EssenceDescriptor::Pointer descriptor = prototype->Create(info, imageInfo, support);
        if (!descriptor)
            continue;
        // The timing must be in place before Analyze, which may use it: the DV analysis builds its
        // frame index from mDuration.
        if (timing.mOrigin)
            descriptor->mStartOffset = *timing.mOrigin;
        if (timing.mHasSequence) {
            if (timing.mDuration)
                descriptor->mDuration = *timing.mDuration;
            // That maker's files of one frame say so in ContainerDuration only.
            if (CompanyNameContains(info, u"Avid") && info.mPicture.mContainerDuration == 1)
                descriptor->mDuration = 1;
        }
        // A declined descriptor is dropped with whatever it had filled in, and the next prototype
        // starts anew.
        if (descriptor->Analyze())
            return descriptor;
    }
    VEXILO_TRACE(kTraceVexilo, 4) << "unsupported/unrecognized codec string UID " << LabelText(info.mPictureCoding)
                                  << TraceEnd;
    return {};
}

}  // namespace Vexilo
