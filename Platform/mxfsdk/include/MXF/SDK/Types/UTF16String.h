#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "MXF/SDK/Export.h"

namespace MXF {
namespace SDK {
namespace Types {

// A UTF-16 text as MXF string properties hold it.
class MXFSDK_API UTF16String {
public:
    UTF16String() = default;
    UTF16String(std::u16string text) : mText(std::move(text)) {}
    UTF16String(const char16_t* text) : mText(text ? text : u"") {}
    static UTF16String fromUTF8(const std::string& text);
    // Big-endian UTF-16 bytes as stored in a file. The text ends at the first NUL
    // character inside the value (some writers pad or terminate strings that way);
    // an odd trailing byte is ignored.
    static UTF16String fromBigEndianBytes(const std::uint8_t* bytes, std::size_t count);

    const std::u16string& text() const { return mText; }
    const char16_t* c_str() const { return mText.c_str(); }
    std::size_t size() const { return mText.size(); }
    bool empty() const { return mText.empty(); }
    std::string toUTF8() const;
    // Big-endian bytes without a terminator.
    std::string toBigEndianBytes() const;

    bool operator==(const UTF16String& other) const { return mText == other.mText; }
    bool operator!=(const UTF16String& other) const { return mText != other.mText; }

private:
    std::u16string mText;
};

}  // namespace Types
}  // namespace SDK
}  // namespace MXF
