/*
 * Turns signed and unsigned 32-bit integers into UTF-16 text through one shared number formatter.
 */
#include "essence/DecimalText.h"

#include "brellcore/text/NumberText.h"

namespace Vexilo {

std::u16string IntToUTF16Text(std::int32_t value) { return brellcore::text::NumberToString(value); }

std::u16string UIntToUTF16Text(std::uint32_t value) { return brellcore::text::NumberToString(value); }

}  // namespace Vexilo
