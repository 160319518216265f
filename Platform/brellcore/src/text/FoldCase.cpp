/*
 * Folds case one UTF-16 unit at a time with range tests and fixed offsets, using neither tables
 * nor the locale. FoldCase maps each unit through FoldCaseChar, so the length never changes, and
 * surrogates and units outside the listed ranges come back as they are.
 */
#include "brellcore/text/FoldCase.h"

namespace brellcore {
namespace text {
namespace {

bool In(char16_t c, char16_t first, char16_t last) { return c >= first && c <= last; }
bool IsEven(char16_t c) { return (c & 1) == 0; }

}  // namespace

char16_t FoldCaseChar(char16_t c)
{
    if (c < 0x80)
        return In(c, u'A', u'Z') ? static_cast<char16_t>(c + 32) : c;
    if (c == 0xB5)
        return 0x3BC;  // micro sign folds to Greek mu
    // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
    if (In(c, 0xC0, 0xDE) && c != 0xD7)
        return static_cast<char16_t>(c + 32);
    // Capitals are on even codes here, so 0x100 becomes 0x101 and 0x101 stays. 0x130 and 0x131,
    // the dotted capital and dotless small i, are left out because they are not a case pair.
    if (In(c, 0x100, 0x12F) || In(c, 0x132, 0x137) || In(c, 0x14A, 0x177))
        return IsEven(c) ? static_cast<char16_t>(c + 1) : c;
    // In these two runs the capital is on the odd code instead: 0x139 becomes 0x13A.
    if (In(c, 0x139, 0x148) || In(c, 0x179, 0x17E))
        return IsEven(c) ? c : static_cast<char16_t>(c + 1);
    if (c == 0x178)
        return 0xFF;
    if (c == 0x17F)
        return u's';
    if (c == 0x386)
        return 0x3AC;
    if (In(c, 0x388, 0x38A))
        return static_cast<char16_t>(c + 37);
    if (c == 0x38C)
        return 0x3CC;
    if (In(c, 0x38E, 0x38F))
        return static_cast<char16_t>(c + 63);
    if (In(c, 0x391, 0x3A1) || In(c, 0x3A3, 0x3AB))
        return static_cast<char16_t>(c + 32);
    if (c == 0x3C2)
        return 0x3C3;  // final sigma
    if (In(c, 0x400, 0x40F))
        return static_cast<char16_t>(c + 80);
    if (In(c, 0x410, 0x42F))
        return static_cast<char16_t>(c + 32);
    if (In(c, 0x460, 0x481) || In(c, 0x48A, 0x4BF) || In(c, 0x4D0, 0x52F))
        return IsEven(c) ? static_cast<char16_t>(c + 1) : c;
    if (In(c, 0x531, 0x556))
        return static_cast<char16_t>(c + 48);
    if (In(c, 0x1E00, 0x1E95) || In(c, 0x1EA0, 0x1EFF))
        return IsEven(c) ? static_cast<char16_t>(c + 1) : c;
    if (In(c, 0xFF21, 0xFF3A))
        return static_cast<char16_t>(c + 32);
    return c;
}

std::u16string FoldCase(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        c = FoldCaseChar(c);
    return out;
}

}  // namespace text
}  // namespace brellcore
