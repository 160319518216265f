/*
 * Builds caption data for generated MXF files. CaptionedFile puts a packet callback into a file
 * recipe, HelloWorldPackets yields one unit's packet by wrapping a caption pair with UnitCDP, and
 * Payload flattens a packet to bytes.
 */
#include "CaptionFixtureFiles.h"

#include <algorithm>

namespace CaptionTest {

using namespace VexiloFixtures;

FixtureSpec CaptionedFile(std::uint32_t units, std::function<std::vector<AncPacket>(std::uint32_t)> packets)
{
    FixtureSpec spec;
    spec.editUnits = units;
    spec.sound = {SoundTrack()};
    spec.ancTrack = true;
    spec.ancPackets = std::move(packets);
    return spec;
}

std::vector<std::uint8_t> UnitCDP(std::uint32_t unit, const Cea608Pair& pair)
{
    // The unit number is cut to 16 bits here and to 8 for the service block: unit 300 passes 300
    // and 44.
    return CaptionDataPacket(static_cast<std::uint16_t>(unit), {pair},
                             DtvccPacket(static_cast<std::uint8_t>(unit), 1, {0x48, 0x49}));
}

const char* const kHelloWorldText = "{RCL}{ROW15}HELLO WORLD{EDM}{EOC}";

std::uint32_t HelloWorldUnits() { return static_cast<std::uint32_t>(PopOnCaption("HELLO WORLD").size()); }

std::vector<AncPacket> HelloWorldPackets(std::uint32_t unit, std::uint32_t first)
{
    static const std::vector<Cea608Pair> pairs = PopOnCaption("HELLO WORLD");
    const Cea608Pair padding = {0x80, 0x80};
    // Testing against FIRST beforehand keeps the unsigned subtraction from wrapping. With FIRST at
    // 10, unit 12 takes pair 2.
    const bool inside = unit >= first && unit - first < pairs.size();
    return {CaptionPacket(UnitCDP(unit, inside ? pairs[unit - first] : padding))};
}

std::vector<std::uint8_t> Payload(const AncPacket& packet)
{
    std::vector<std::uint8_t> bytes(3 + packet.userData.size());
    bytes[0] = packet.did;
    bytes[1] = packet.sdid;
    // One byte holds the count, so user data may be at most 255 bytes.
    bytes[2] = static_cast<std::uint8_t>(packet.userData.size());
    std::copy(packet.userData.begin(), packet.userData.end(), bytes.begin() + 3);
    return bytes;
}

}  // namespace CaptionTest
