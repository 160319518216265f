#pragma once
#include <cstdint>
#include <string>

#include "hostsdk/PixelFormats.h"

namespace Vexilo {

// The host uses two byte orders for four-character codes. Pixel-format and
// stream-format codes keep their first character in the lowest byte ("@MIX" is
// 0x58494D40); codec tags and codec subtypes keep it in the highest byte
// ('mpg2' is 0x6D706732).
constexpr std::uint32_t PixelFormatCode(const char (&text)[5])
{
    return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
           std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

constexpr std::uint32_t CodecTag(const char (&text)[5])
{
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
           std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

// The four characters of a code, for traces and tests. A host picture format
// is named by its row of the host's table, as its value is not its characters.
inline std::string PixelFormatText(std::uint32_t code)
{
    if (const hostsdk::PixelFormatRow* row = hostsdk::FindPixelFormat(code))
        return row->name;
    return {char(code & 0xff), char(code >> 8 & 0xff), char(code >> 16 & 0xff), char(code >> 24)};
}

inline std::string CodecTagText(std::uint32_t code)
{
    return {char(code >> 24), char(code >> 16 & 0xff), char(code >> 8 & 0xff), char(code & 0xff)};
}

constexpr std::uint32_t kPixelFormatBad = PixelFormatCode("badf");
constexpr std::uint32_t kCodecTagUnknown = CodecTag("????");

}  // namespace Vexilo
