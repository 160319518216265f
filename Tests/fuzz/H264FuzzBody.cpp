#include "H264FuzzBody.h"

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "essence/AvcBitstreamText.h"
#include "essence/H264Parser.h"

namespace H264Fuzz {

void ReadOneInput(const std::uint8_t* data, std::size_t size)
{
    // The parser and the classification take 32-bit sizes; inputs are short.
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return;
    const auto length = static_cast<std::int32_t>(size);
    // A copy of exactly the input's size, so that any read past it is a
    // sanitizer error even when the fuzzer's buffer is larger.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const std::uint8_t* p = bytes.empty() ? nullptr : bytes.data();

    Vexilo::H264Parser parser;
    if (parser.ParseSPS(p, length)) {
        std::uint32_t width = 0, height = 0;
        parser.GetFrameSize(width, height);
        // Level 6.2 bounds the picture to 1055 macroblocks a side.
        if (width == 0 || height == 0 || width > 1055 * 16 || height > 1055 * 16)
            std::abort();
        std::int32_t numerator = 0, denominator = 0;
        parser.GetFrameRate(numerator, denominator);
        if (numerator < 0 || denominator < 1)
            std::abort();
        (void)parser.GetHrdBitRate();
        if (parser.GetBitDepth() > 14)
            std::abort();
    }
    parser.ParseSliceHeader(p, length);
    (void)parser.GetSliceType();

    for (const bool longGop : {false, true}) {
        std::u16string text;
        std::int64_t kind = 0;
        Vexilo::AvcStreamInfo info;
        Vexilo::BuildAvcBitstreamText(text, kind, p, length, longGop, &info);
        if (kind < 0 || kind > 2)
            std::abort();
    }
}

}  // namespace H264Fuzz
