/*
 * Converts between UTF-8, UTF-16, wide strings and ASCII without reporting errors: input that
 * cannot be decoded becomes U+FFFD and the conversion goes on. NextUTF16 and NextUTF8 take one
 * code point at pos and move pos by at least one unit, which is what ends the conversion loops.
 * The Append functions encode that code point onto the output.
 */
#include "brellcore/text/Unicode.h"

namespace brellcore {
namespace text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The lead byte holds the length and the top bits, each further byte six more: U+20AC becomes E2
// 82 AC. Surrogates and values above U+10FFFF are not tested for, because the code points come
// from NextUTF16, which returns neither.
void AppendUTF8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUTF16(std::u16string& out, char32_t c)
{
    // Needed for WcharToUTF16, which passes its elements on undecoded; NextUTF8 has already ruled
    // these values out.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = kReplacement;
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // Leaves 20 bits, split ten and ten: U+1F600 becomes 0xF600, which gives 0xD83D and
        // 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// Reads one code point from UTF-16 at pos and moves pos past it.
char32_t NextUTF16(std::u16string_view text, std::size_t& pos)
{
    // The caller must ensure that pos is below text.size(); there is no check here.
    const char32_t c = text[pos++];
    if (IsHighSurrogate(c)) {
        if (pos < text.size() && IsLowSurrogate(text[pos])) {
            const char32_t low = text[pos++];
            return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
        // Only the lone high surrogate is consumed, so an ordinary character behind it is still
        // read on the next call.
        return kReplacement;
    }
    return IsLowSurrogate(c) ? kReplacement : c;
}

// Reads one code point from UTF-8 at pos and moves pos past it; a malformed
// sequence is consumed up to the first byte that cannot continue it.
char32_t NextUTF8(std::string_view text, std::size_t& pos)
{
    const unsigned char lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80)
        return lead;
    int count = 0;
    char32_t c = 0;
    // Bounds for the next continuation byte. Some lead bytes narrow them for the first one, and
    // the loop widens them again after it.
    unsigned char low = 0x80, high = 0xBF;
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so two-byte leads start at 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 2;
        c = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;  // overlong
        if (lead == 0xED)
            high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 3;
        c = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;  // overlong
        if (lead == 0xF4)
            high = 0x8F;  // above U+10FFFF
    } else {
        return kReplacement;
    }
    for (int i = 0; i < count; ++i) {
        if (pos >= text.size())
            return kReplacement;
        const unsigned char next = static_cast<unsigned char>(text[pos]);
        // The byte that does not fit is left unread because it may begin a character of its own:
        // E2 41 gives U+FFFD and then "A".
        if (next < low || next > high)
            return kReplacement;
        low = 0x80;
        high = 0xBF;
        c = (c << 6) | (next & 0x3F);
        ++pos;
    }
    return c;
}

}  // namespace

std::string UTF16to8(std::u16string_view text)
{
    std::string out;
    // Only a starting size: a unit can take up to three bytes, so text beyond ASCII makes the
    // string grow.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        AppendUTF8(out, NextUTF16(text, pos));
    return out;
}

std::u16string UTF8to16(std::string_view text)
{
    std::u16string out;
    // Decoding never gives more units than there were bytes, so this reservation is enough.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        AppendUTF16(out, NextUTF8(text, pos));
    return out;
}

std::u16string WcharToUTF16(std::wstring_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text)
        AppendUTF16(out, static_cast<char32_t>(w));
    return out;
}

std::wstring UTF16ToWstring(std::u16string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    // Each code point becomes one element, so a surrogate pair shrinks to a single wchar_t; this
    // relies on the 32-bit wchar_t of Linux.
    for (std::size_t pos = 0; pos < text.size();)
        out += static_cast<wchar_t>(NextUTF16(text, pos));
    return out;
}

std::u16string AsciiToUTF16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are replaced one by one, not decoded as UTF-8, so the length stays
        // the same.
        out += byte < 0x80 ? static_cast<char16_t>(byte) : static_cast<char16_t>(kReplacement);
    }
    return out;
}

}  // namespace text
}  // namespace brellcore
