#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/Types/ByteArrayValue.h"

namespace MXF {
namespace SDK {
namespace Types {

// A 16-byte SMPTE Universal Label (also used for any 16-byte key or AUID).
// Equality is exact over all 16 bytes, the registry version byte (index 7)
// included; code that must match labels across register versions uses
// Types::matches (LabelMatch.h).
class MXFSDK_API UniversalLabel : public ByteArrayValue<16> {
public:
    UniversalLabel() = default;
    explicit UniversalLabel(const std::uint8_t* bytes) : ByteArrayValue<16>(bytes) {}
    UniversalLabel(std::initializer_list<std::uint8_t> bytes);
    // Dotted hexadecimal text in either case ("06.0E.2b.34...."); throws
    // Exceptions::InvalidFormat when the text is not 16 bytes of hex.
    explicit UniversalLabel(const std::string& text);

    // Encoding 0: 16 two-digit lower-case hex numbers joined by dots. Encoding 1:
    // the same as a URN ("urn:smpte:ul:060e2b34.0101...."). Other values give 0.
    std::string toString(int encoding = 0) const;
    // Answers false instead of throwing.
    static bool fromString(const std::string& text, UniversalLabel& out);

    bool isSMPTELabel() const;  // starts 06.0e.2b.34
};

struct MXFSDK_API UniversalLabelHash {
    std::size_t operator()(const UniversalLabel& ul) const;
};

}  // namespace Types
}  // namespace SDK
}  // namespace MXF
