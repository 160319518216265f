#pragma once
#include <cstdint>
#include <string>

namespace VexiloHost {

// Turns the CEA-608 byte pairs of channel CC1 into text a person can read: the
// basic, special and extended North American characters as UTF-8, control
// codes as their names in braces ({RCL}, {RU2}, {CR}, {EDM}, {EOC}, ...),
// preamble address codes as {ROWn ...}, mid-row codes as their colour or
// style. The parity bits are dropped. A control code sent twice in a row counts
// once, as a decoder takes it; pairs of channel CC2 and padding give nothing.
// Keeps its state (the channel, the last control code) from pair to pair.
class Cea608Decoder {
public:
    std::string Decode(std::uint8_t first, std::uint8_t second);

private:
    int mChannel = 1;
    std::uint16_t mLastControl = 0;
};

}  // namespace VexiloHost
