#pragma once
#include <cstddef>
#include <cstdint>

#include "Zendrel/Export.h"

// Expands COUNT ITU-T G.711 A-law bytes into COUNT 16-bit linear samples.
ZDR_API void ZDR_DecodeALawTo16Bit(const std::uint8_t* source, std::int16_t* destination, std::size_t count);
