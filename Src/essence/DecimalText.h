#pragma once
#include <cstdint>
#include <string>

namespace Vexilo {

// Decimal text for the "@0" places of analysis texts.
std::u16string IntToUTF16Text(std::int32_t value);
std::u16string UIntToUTF16Text(std::uint32_t value);

}  // namespace Vexilo
