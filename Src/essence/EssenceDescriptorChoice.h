#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "essence/EssenceDescriptor.h"

namespace Vexilo {

// What the selection read from the picture track before the analyses: its
// origin and, when the track has a sequence, the duration of the clip in edit
// units (that of the sequence or of its first source clip).
struct EssenceTrackTiming {
    std::optional<std::int64_t> mOrigin;
    bool mHasSequence = false;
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
