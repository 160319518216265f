#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "essence/EssenceDescriptor.h"

namespace Vexilo {

// What the selection read from the picture track before the analyses: its
// origin and the duration of the clip in edit units.
struct EssenceTrackTiming {
    std::optional<std::int64_t> mOrigin;
    std::optional<std::int64_t> mDuration;
};

// Offers the label of info to each prototype in order; the first whose fresh
// descriptor accepts the file after its analysis is the answer. Empty (with a
// trace of the label) when none accepts. Exceptions of the analyses pass on.
EssenceDescriptor::Pointer ChooseEssenceDescriptor(const std::vector<EssenceDescriptor::Pointer>& prototypes,
                                                   const EssenceDescriptorInfo& info,
                                                   const EssenceTrackTiming& timing, ImageInfoRecord imageInfo,
                                                   IEssenceDescriptorSupport* support);

}  // namespace Vexilo
