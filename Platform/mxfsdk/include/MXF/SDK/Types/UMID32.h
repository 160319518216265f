#pragma once
#include <string>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/Types/ByteArrayValue.h"

namespace MXF {
namespace SDK {
namespace Types {

// A basic (32-byte) SMPTE 330M UMID, the identifier of a package.
class MXFSDK_API UMID32 : public ByteArrayValue<32> {
public:
    UMID32() = default;
    explicit UMID32(const std::uint8_t* bytes) : ByteArrayValue<32>(bytes) {}
    // Hex text in either case, with or without dots; throws InvalidFormat otherwise.
    explicit UMID32(const std::string& text);

    // Encoding 0: 32 two-digit lower-case hex numbers joined by dots. The same text
    // comes out wherever a UMID is shown, so texts of two UMIDs can be compared.
    std::string toString(int encoding = 0) const;
    static bool fromString(const std::string& text, UMID32& out);
};

}  // namespace Types
}  // namespace SDK
}  // namespace MXF
