#include "testhost/Cea608Decoder.h"

#include <cstdio>
#include <iterator>

namespace VexiloHost {
namespace {

// 0x20 to 0x7f.
const char* const kBasicCharacters[96] = {
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "\u00e1", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\u00e9", "]", "\u00ed", "\u00f3",
    "\u00fa", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "\u00e7", "\u00f7", "\u00d1", "\u00f1", "\u2588",
};

// After 0x11, 0x30 to 0x3f.
const char* const kSpecialCharacters[16] = {
    "\u00ae", "\u00b0", "\u00bd", "\u00bf", "\u2122", "\u00a2", "\u00a3", "\u266a",
    "\u00e0", " ", "\u00e8", "\u00e2", "\u00ea", "\u00ee", "\u00f4", "\u00fb",
};

// After 0x12 and 0x13, 0x20 to 0x3f.
const char* const kExtendedCharacters12[32] = {
    "\u00c1", "\u00c9", "\u00d3", "\u00da", "\u00dc", "\u00fc", "\u2018", "\u00a1",
    "*", "'", "\u2014", "\u00a9", "\u2120", "\u2022", "\u201c", "\u201d",
    "\u00c0", "\u00c2", "\u00c7", "\u00c8", "\u00ca", "\u00cb", "\u00eb", "\u00ce",
    "\u00cf", "\u00ef", "\u00d4", "\u00d9", "\u00f9", "\u00db", "\u00ab", "\u00bb",
};
const char* const kExtendedCharacters13[32] = {
    "\u00c3", "\u00e3", "\u00cd", "\u00cc", "\u00ec", "\u00d2", "\u00f2", "\u00d5",
    "\u00f5", "{", "}", "\\", "^", "_", "|", "~",
    "\u00c4", "\u00e4", "\u00d6", "\u00f6", "\u00df", "\u00a5", "\u00a4", "\u00a6",
    "\u00c5", "\u00e5", "\u00d8", "\u00f8", "\u250c", "\u2510", "\u2514", "\u2518",
};

// After 0x14 (or 0x15), 0x20 to 0x2f.
const char* const kMiscellaneousCodes[16] = {
    "RCL", "BS", "AOF", "AON", "DER", "RU2", "RU3", "RU4", "FON", "RDC", "TR", "RTD", "EDM", "CR", "ENM", "EOC",
};
// After 0x17: 0x21 to 0x23, and 0x2d to 0x2f.
const char* const kTabOffsets[3] = {"TO1", "TO2", "TO3"};
const char* const kForegroundCodes[3] = {"BT", "FA", "FAU"};
// After 0x10, 0x20 to 0x2f.
const char* const kBackgroundCodes[16] = {
    "BWO", "BWS", "BGO", "BGS", "BBO", "BBS", "BCO", "BCS", "BRO", "BRS", "BYO", "BYS", "BMO", "BMS", "BAO", "BAS",
};
// After 0x11, 0x20 to 0x2f; also the styles of preamble address codes.
const char* const kStyles[8] = {"WHITE", "GREEN", "BLUE", "CYAN", "RED", "YELLOW", "MAGENTA", "ITALICS"};

enum class Kind { kCode, kCharacter, kStyle };

// The control codes of channel 1 by their first byte and the range of their
// second; channel 2 has bit 3 of the first byte set.
struct Family {
    std::uint8_t first;
    std::uint8_t low;
    std::uint8_t count;
    Kind kind;
    const char* const* texts;
};

constexpr Family kFamilies[] = {
    {0x14, 0x20, 16, Kind::kCode, kMiscellaneousCodes},
    {0x15, 0x20, 16, Kind::kCode, kMiscellaneousCodes},
    {0x17, 0x21, 3, Kind::kCode, kTabOffsets},
    {0x17, 0x2d, 3, Kind::kCode, kForegroundCodes},
    {0x10, 0x20, 16, Kind::kCode, kBackgroundCodes},
    {0x11, 0x20, 16, Kind::kStyle, kStyles},
    {0x11, 0x30, 16, Kind::kCharacter, kSpecialCharacters},
    {0x12, 0x20, 32, Kind::kCharacter, kExtendedCharacters12},
    {0x13, 0x20, 32, Kind::kCharacter, kExtendedCharacters13},
};

// Rows of the preamble address codes by the low three bits of the first byte,
// for second bytes 0x40 to 0x5f and 0x60 to 0x7f (0: none).
constexpr int kRows[8][2] = {{11, 0}, {1, 2}, {3, 4}, {12, 13}, {14, 15}, {5, 6}, {7, 8}, {9, 10}};

std::string Braced(const std::string& text) { return "{" + text + "}"; }

std::string StyleText(std::uint8_t attribute)
{
    // Bit 0 underlines; bits 1 to 3 choose the style.
    std::string text = kStyles[(attribute >> 1) & 7];
    return (attribute & 1) ? text + " U" : text;
}

std::string PreambleText(std::uint8_t first, std::uint8_t second)
{
    const int row = kRows[first & 7][(second & 0x20) ? 1 : 0];
    if (row == 0)
        return {};
    std::string text = "ROW" + std::to_string(row);
    const std::uint8_t attribute = second & 0x1f;
    if (attribute >= 0x10)
        text += " IND" + std::to_string((attribute & 0x0e) * 2);
    else if (attribute >= 0x02)
        text += " " + std::string(kStyles[attribute >> 1]);
    if (attribute & 1)
        text += " U";
    return Braced(text);
}

std::string ControlText(std::uint8_t first, std::uint8_t second)
{
    const std::uint8_t base = first & ~0x08;
    for (const Family& family : kFamilies) {
        if (family.first != base || second < family.low || second >= family.low + family.count)
            continue;
        const std::uint8_t index = second - family.low;
        switch (family.kind) {
        case Kind::kCode:
            return Braced(family.texts[index]);
        case Kind::kCharacter:
            return family.texts[index];
        case Kind::kStyle:
            return Braced(StyleText(index));
        }
    }
    if (second >= 0x40)
        if (std::string text = PreambleText(base, second); !text.empty())
            return text;
    char unknown[16];
    std::snprintf(unknown, sizeof unknown, "{%02X %02X}", first, second);
    return unknown;
}

}  // namespace

std::string Cea608Decoder::Decode(std::uint8_t first, std::uint8_t second)
{
    first &= 0x7f;
    second &= 0x7f;
    if (first == 0 && second == 0)
        return {};
    if (first >= 0x10 && first < 0x20) {
        const std::uint16_t control = static_cast<std::uint16_t>((first << 8) | second);
        const bool repeat = control == mLastControl;
        mLastControl = repeat ? 0 : control;
        mChannel = (first & 0x08) ? 2 : 1;
        if (repeat || mChannel != 1 || second < 0x20)
            return {};
        return ControlText(first, second);
    }
    mLastControl = 0;
    if (mChannel != 1)
        return {};
    std::string text;
    for (const std::uint8_t byte : {first, second})
        if (byte >= 0x20)
            text += kBasicCharacters[byte - 0x20];
    return text;
}

}  // namespace VexiloHost
