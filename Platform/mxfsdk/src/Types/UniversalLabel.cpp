/*
 * Builds 16-byte labels from byte lists or text and formats them again. The text constructor and
 * fromString use the same parser and differ in how they report failure: one throws, the other
 * answers false.
 */
#include "MXF/SDK/Types/UniversalLabel.h"

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "Types/HexText.h"

namespace MXF {
namespace SDK {
namespace Types {

UniversalLabel::UniversalLabel(std::initializer_list<std::uint8_t> bytes)
{
    std::size_t i = 0;
    for (std::uint8_t b : bytes) {
        // Bytes beyond the sixteenth are ignored.
        if (i < 16)
            mBytes[i++] = b;
    }
}

UniversalLabel::UniversalLabel(const std::string& text)
{
    if (!HexText::parse(text, mBytes.data(), 16))
        throw Exceptions::InvalidFormat("not a universal label: '" + text + "'", __FILE__, __LINE__);
}

bool UniversalLabel::fromString(const std::string& text, UniversalLabel& out)
{
    // A temporary keeps out unchanged when parsing fails part-way.
    UniversalLabel parsed;
    if (!HexText::parse(text, parsed.mBytes.data(), 16))
        return false;
    out = parsed;
    return true;
}

std::string UniversalLabel::toString(int encoding) const
{
    if (encoding == 0)
        return HexText::dotted(mBytes.data(), 16);
    if (encoding == 1) {
        std::string hex;
        for (std::size_t i = 0; i < 16; ++i) {
            // Groups four bytes between dots, as in "urn:smpte:ul:060e2b34." and so on; encoding 0
            // puts a dot after every byte but the last.
            if (i && i % 4 == 0)
                hex.push_back('.');
            hex += HexText::dotted(&mBytes[i], 1);
        }
        return "urn:smpte:ul:" + hex;
    }
    // An unknown encoding gives an empty string, not an error.
    return std::string();
}

bool UniversalLabel::isSMPTELabel() const
{
    return mBytes[0] == 0x06 && mBytes[1] == 0x0e && mBytes[2] == 0x2b && mBytes[3] == 0x34;
}

std::size_t UniversalLabelHash::operator()(const UniversalLabel& ul) const { return HexText::hash(ul.data(), 16); }

}  // namespace Types
}  // namespace SDK
}  // namespace MXF
