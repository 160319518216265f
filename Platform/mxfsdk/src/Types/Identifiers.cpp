// Text forms of the UMID, UUID and local-tag values.
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/Types/LocalTag.h"
#include "MXF/SDK/Types/UMID32.h"
#include "MXF/SDK/Types/UUID.h"
#include "Types/HexText.h"

namespace MXF {
namespace SDK {
namespace Types {

// Throws on bad text; fromString is the variant that answers false instead.
UMID32::UMID32(const std::string& text)
{
    if (!HexText::parse(text, mBytes.data(), 32))
        throw Exceptions::InvalidFormat("not a UMID: '" + text + "'", __FILE__, __LINE__);
}

std::string UMID32::toString(int) const { return HexText::dotted(mBytes.data(), 32); }

bool UMID32::fromString(const std::string& text, UMID32& out)
{
    // Parsing goes into a temporary because parse may have written some bytes before it fails.
    // This way out keeps its old value on failure.
    UMID32 parsed;
    if (!HexText::parse(text, parsed.mBytes.data(), 32))
        return false;
    out = parsed;
    return true;
}

UUID::UUID(const std::string& text)
{
    if (!HexText::parse(text, mBytes.data(), 16))
        throw Exceptions::InvalidFormat("not a UUID: '" + text + "'", __FILE__, __LINE__);
}

// Encoding 1 gives the familiar dashed form, with groups of 8, 4, 4, 4 and 12 digits; other values
// give dotted pairs. Bytes are formatted one at a time because dotted puts no dot after a single
// byte.
std::string UUID::toString(int encoding) const
{
    if (encoding != 1)
        return HexText::dotted(mBytes.data(), 16);
    std::string out;
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out += HexText::dotted(&mBytes[i], 1);
    }
    return out;
}

bool UUID::fromString(const std::string& text, UUID& out)
{
    UUID parsed;
    if (!HexText::parse(text, parsed.mBytes.data(), 16))
        return false;
    out = parsed;
    return true;
}

std::size_t UUIDHash::operator()(const UUID& id) const { return HexText::hash(id.data(), 16); }

// Delegates to the static fromString with this object as the target, so both share one parser.
LocalTag::LocalTag(const std::string& text)
{
    if (!fromString(text, *this))
        throw Exceptions::InvalidFormat("not a local tag: '" + text + "'", __FILE__, __LINE__);
}

std::string LocalTag::toString(int) const
{
    // High byte first, whatever the byte order of the machine: 0x3c0a becomes "3c.0a".
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(mValue >> 8), static_cast<std::uint8_t>(mValue & 0xFF)};
    return HexText::dotted(b, 2);
}

bool LocalTag::fromString(const std::string& text, LocalTag& out)
{
    std::uint8_t b[2];
    if (!HexText::parse(text, b, 2))
        return false;
    // Rebuilds the number with the first byte on top, the reverse of toString. out is assigned
    // only after the text has parsed as exactly two bytes.
    out = LocalTag(static_cast<std::uint16_t>((b[0] << 8) | b[1]));
    return true;
}

}  // namespace Types
}  // namespace SDK
}  // namespace MXF
