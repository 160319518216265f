/*
 * Widens a label's dotted ASCII text to UTF-16 character by character.
 */
#include "essence/LabelText.h"

namespace Vexilo {

std::u16string LabelText(const MXF::SDK::Types::UniversalLabel& label)
{
    const std::string text = label.toString(0);
    return std::u16string(text.begin(), text.end());
}

}  // namespace Vexilo
