#include "essence/LabelText.h"

namespace Vexilo {

namespace {
// Each byte takes two hex digits and a dot; byte 7 spans characters 21 and 22.
constexpr std::size_t kLabelTextLength = 16 * 3 - 1;
constexpr std::size_t kVersionFirstChar = 7 * 3;
}  // namespace

std::u16string LabelText(const MXF::SDK::Types::UniversalLabel& label)
{
    const std::string text = label.toString(0);
    return std::u16string(text.begin(), text.end());
}

bool SameLabelIgnoringVersion(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != kLabelTextLength || b.size() != kLabelTextLength)
        return a == b;
    return a.substr(0, kVersionFirstChar) == b.substr(0, kVersionFirstChar) &&
           a.substr(kVersionFirstChar + 2) == b.substr(kVersionFirstChar + 2);
}

}  // namespace Vexilo
