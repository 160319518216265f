/*
 * Turns byte strings into dotted hexadecimal text and back, and hashes them for the identifier
 * types. parse walks the text once, skipping separators and packing two digits into each byte.
 */
#include "Types/HexText.h"

#include <cctype>

namespace MXF {
namespace SDK {
namespace Types {
namespace HexText {
namespace {

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    std::size_t i = 0;
    // Only the text is lowered, so a prefix has to be passed in lower case.
    for (; prefix[i]; ++i) {
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

}  // namespace

std::string dotted(const std::uint8_t* bytes, std::size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            out.push_back('.');
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return out;
}

bool parse(const std::string& text, std::uint8_t* bytes, std::size_t count)
{
    std::size_t start = 0;
    for (const char* prefix : {"urn:smpte:ul:", "urn:smpte:umid:", "urn:uuid:"}) {
        // The prefix has to be skipped up front, since letters such as its "u" are not digits and
        // would make the loop below fail.
        if (StartsWithNoCase(text, prefix)) {
            start = std::string(prefix).size();
            break;
        }
    }
    std::size_t digits = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' || c == '-' || c == ' ')
            continue;
        const int v = DigitValue(c);
        // Testing the digit count before storing keeps the index inside the buffer: with a count
        // of 2, a fifth digit is refused.
        if (v < 0 || digits >= count * 2)
            return false;
        // The first digit of a pair overwrites the whole byte, so the buffer needs no clearing.
        // For "3c" the byte becomes 0x30 and then 0x3c.
        if (digits % 2 == 0)
            bytes[digits / 2] = static_cast<std::uint8_t>(v << 4);
        else
            bytes[digits / 2] = static_cast<std::uint8_t>(bytes[digits / 2] | v);
        ++digits;
    }
    // Extra digits were refused in the loop, so this catches text that is too short.
    return digits == count * 2;
}

std::size_t hash(const std::uint8_t* bytes, std::size_t count)
{
    std::size_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < count; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace HexText
}  // namespace Types
}  // namespace SDK
}  // namespace MXF
