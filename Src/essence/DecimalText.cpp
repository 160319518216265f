#include "essence/DecimalText.h"

#include <cstdio>

namespace Vexilo {

namespace {
std::u16string Widen(const char* text)
{
    std::u16string wide;
    for (; *text; ++text)
        wide.push_back(static_cast<char16_t>(*text));
    return wide;
}
}  // namespace

std::u16string IntToUTF16Text(std::int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%i", value);
    return Widen(text);
}

std::u16string UIntToUTF16Text(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    return Widen(text);
}

}  // namespace Vexilo
