#include "MXF/SDK/Exceptions/Exceptions.h"

namespace MXF {
namespace SDK {
namespace Exceptions {
namespace {

// UTF-8 to UTF-16; invalid bytes become U+FFFD so a message never fails to convert.
std::u16string Widen(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        std::size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < text.size()) {
            cp = ((c & 0x1F) << 6) | (text[i + 1] & 0x3F);
            n = 2;
        } else if ((c >> 4) == 0xE && i + 2 < text.size()) {
            cp = ((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
            n = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < text.size()) {
            cp = ((c & 0x07) << 18) | ((text[i + 1] & 0x3F) << 12) | ((text[i + 2] & 0x3F) << 6) |
                 (text[i + 3] & 0x3F);
            n = 4;
        }
        i += n;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

}  // namespace

BaseException::BaseException(const std::string& message, const char* sourceFile, int line)
    : mNarrow(message), mWide(Widen(message)), mSourceFile(sourceFile), mLine(line)
{
}

BaseException::~BaseException() = default;

const char* BaseException::what() const noexcept { return mNarrow.c_str(); }

IOError::~IOError() = default;
InvalidFormat::~InvalidFormat() = default;
InvalidIndexSegment::~InvalidIndexSegment() = default;
InvalidLength::~InvalidLength() = default;
KeyNotFound::~KeyNotFound() = default;
NotEnoughData::~NotEnoughData() = default;

}  // namespace Exceptions
}  // namespace SDK
}  // namespace MXF
