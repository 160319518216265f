/*
 * Expands A-law bytes one by one, without state between samples.
 */
#include "Zendrel/DecodeALaw.h"

namespace {

std::int16_t Linear(std::uint8_t code)
{
    code ^= 0x55;  // even bits are sent inverted
    std::int32_t magnitude = (code & 0x0F) << 4;
    const int segment = (code & 0x70) >> 4;
    // Segment 0 is linear; higher ones add the implied leading bit and double per segment. 0xD5
    // decodes to 8, and 0xAA to (240 + 264) << 6 = 32256.
    if (segment == 0)
        magnitude += 8;
    else
        magnitude = (magnitude + 0x108) << (segment - 1);
    return static_cast<std::int16_t>((code & 0x80) ? magnitude : -magnitude);
}

}  // namespace

void ZDR_DecodeALawTo16Bit(const std::uint8_t* source, std::int16_t* destination, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = Linear(source[i]);
}
