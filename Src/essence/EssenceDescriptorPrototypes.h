#pragma once
#include <vector>

#include "essence/EssenceDescriptor.h"

namespace Vexilo {

// One prototype of every descriptor kind, in the order in which the selection
// offers a file's picture-coding label to them (the vector is cleared first).
void BuildEssenceDescriptorPrototypes(std::vector<EssenceDescriptor::Pointer>& prototypes);

}  // namespace Vexilo
