/*
 * Fills the list of prototypes that the selection walks through. Each is default-constructed,
 * bound to no file, and serves to test labels and create the descriptors that do the analysis.
 */
#include "essence/EssenceDescriptorPrototypes.h"

#include "essence/AVCIEssenceDescriptor.h"
#include "essence/AVCLongGopEssenceDescriptor.h"
#include "essence/DNxEssenceDescriptor.h"
#include "essence/IMXEssenceDescriptor.h"
#include "essence/MPEG2_420EssenceDescriptor.h"
#include "essence/MPEG2_422EssenceDescriptor.h"
#include "essence/MPEG2_IFrameEssenceDescriptor.h"
#include "essence/MPEG4StudioProfile_EssenceDescriptor.h"
#include "essence/MPEG4_SimpleEssenceDescriptor.h"
#include "essence/OmnivorousEssenceDescriptor.h"
#include "essence/PendingEssenceDescriptors.h"

namespace Vexilo {

void BuildEssenceDescriptorPrototypes(std::vector<EssenceDescriptor::Pointer>& prototypes)
{
    // Clearing first keeps a repeated call from listing a kind twice.
    prototypes.clear();
    // Position is priority: where two kinds accept the same label, the earlier one analyses the
    // file first and the later one gets it only if that analysis declines. Moving a line can
    // therefore change which descriptor a file receives.
    prototypes.push_back(std::make_shared<DNxEssenceDescriptor>());
    prototypes.push_back(std::make_shared<J2KEssenceDescriptor>());
    prototypes.push_back(std::make_shared<AVCIEssenceDescriptor>());
    prototypes.push_back(std::make_shared<AVCLongGopEssenceDescriptor>());
    prototypes.push_back(std::make_shared<MPEG2_IFrameEssenceDescriptor>());
    prototypes.push_back(std::make_shared<MPEG2_420EssenceDescriptor>());
    prototypes.push_back(std::make_shared<MPEG2_422EssenceDescriptor>());
    prototypes.push_back(std::make_shared<IMXEssenceDescriptor>());
    prototypes.push_back(std::make_shared<DVEssenceDescriptor>());
    prototypes.push_back(std::make_shared<MPEG4_SimpleEssenceDescriptor>());
    prototypes.push_back(std::make_shared<MPEG4StudioProfile_EssenceDescriptor>());
    prototypes.push_back(std::make_shared<OmnivorousEssenceDescriptor>());
}

}  // namespace Vexilo
