/*
 * Turns numbers into UTF-16 text and back through std::to_chars and std::from_chars, which work on
 * char and ignore the locale. Formatting writes to a stack buffer, widens it and, for integers,
 * pads it. Parsing narrows the ASCII start of the text into a buffer and turns the end that
 * from_chars reports into a count of UTF-16 units. The parsers skip no blanks, so callers that
 * allow them run CountLeadingBlanks first.
 */
#include "text/NumberFormat.h"

#include <charconv>

namespace brellcore {
namespace text {
namespace {

constexpr std::size_t kMaxNumberChars = 128;

std::u16string Widen(const char* first, const char* last) { return std::u16string(first, last); }

std::u16string Pad(std::u16string digits, int minDigits)
{
    // The sign does not count towards minDigits and stays in front: -5 with minDigits 3 has one
    // digit, gets two zeros at index 1 and becomes -005.
    const bool negative = !digits.empty() && digits[0] == u'-';
    const std::size_t have = digits.size() - (negative ? 1 : 0);
    if (minDigits > 0 && have < static_cast<std::size_t>(minDigits))
        digits.insert(negative ? 1 : 0, static_cast<std::size_t>(minDigits) - have, u'0');
    return digits;
}

// Copies the ASCII start of text into buffer; answers the number of characters
// copied, after a leading '+' that is dropped (offset tells how many were skipped).
std::size_t Narrow(std::u16string_view text, char (&buffer)[kMaxNumberChars], std::size_t& offset)
{
    offset = 0;
    // std::from_chars takes no leading plus, so it is stepped over here. With a second sign behind
    // it the plus stays, which makes "+-5" fail instead of reading as -5.
    if (!text.empty() && text[0] == u'+' && text.size() > 1 && text[1] != u'-' && text[1] != u'+')
        offset = 1;
    std::size_t n = 0;
    // Stopping at the first non-ASCII unit matters because the cast keeps only the low byte:
    // U+0130 would turn into the digit 0.
    while (offset + n < text.size() && n < kMaxNumberChars && text[offset + n] < 0x80) {
        buffer[n] = static_cast<char>(text[offset + n]);
        ++n;
    }
    return n;
}

template <class T, class... Format>
std::size_t Parse(std::u16string_view text, T& out, Format... format)
{
    out = 0;
    char buffer[kMaxNumberChars];
    std::size_t offset = 0;
    const std::size_t n = Narrow(text, buffer, offset);
    T value{};
    const std::from_chars_result result = std::from_chars(buffer, buffer + n, value, format...);
    if (result.ec != std::errc() || result.ptr == buffer)
        return 0;
    out = value;
    // The offset puts the dropped plus back into the count: for "+42x" from_chars uses two
    // characters and the answer is 3.
    return offset + static_cast<std::size_t>(result.ptr - buffer);
}

}  // namespace

std::u16string FormatInteger(std::int64_t value, int minDigits)
{
    // A 64-bit integer needs at most 20 characters with its sign, so to_chars cannot run out of
    // room and its error code is not tested.
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return Pad(Widen(buffer, result.ptr), minDigits);
}

std::u16string FormatUnsigned(std::uint64_t value, int minDigits)
{
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return Pad(Widen(buffer, result.ptr), minDigits);
}

std::u16string FormatFloat(double value, int precision)
{
    if (precision < 1)
        precision = 1;
    // 17 significant digits tell any two doubles apart. The limit also keeps the result at 24
    // characters or fewer, well within the buffer below.
    if (precision > 17)
        precision = 17;
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    return Widen(buffer, result.ptr);
}

std::size_t ParseNumberPrefix(std::u16string_view text, std::int64_t& out) { return Parse(text, out); }
// For unsigned types from_chars does not recognise a minus sign, so "-1" answers 0 instead of
// wrapping to a huge value.
std::size_t ParseNumberPrefix(std::u16string_view text, std::uint64_t& out) { return Parse(text, out); }
std::size_t ParseNumberPrefix(std::u16string_view text, double& out)
{
    return Parse(text, out, std::chars_format::general);
}

std::size_t CountLeadingBlanks(std::u16string_view text)
{
    std::size_t n = 0;
    while (n < text.size() && (text[n] == u' ' || text[n] == u'\t' || text[n] == u'\n' || text[n] == u'\r' ||
                               text[n] == u'\v' || text[n] == u'\f'))
        ++n;
    return n;
}

}  // namespace text
}  // namespace brellcore
