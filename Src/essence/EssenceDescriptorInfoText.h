#pragma once
#include <string>

namespace Vexilo {

class EssenceDescriptor;

// The analysis text of the file-information report: the wrapper type, the
// writer of the file and the descriptor's own analysis lines.
void BuildEssenceDescriptorInfoText(const EssenceDescriptor& descriptor, std::u16string& text);

}  // namespace Vexilo
