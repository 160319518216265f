#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/CaptionFixtures.h"
#include "fixtures/FixtureRecipe.h"

namespace CaptionTest {

// A long-GOP MPEG-2 file of UNITS edit units at 25 fps with one sound track
// and a 436M track of PACKETS per edit unit.
VexiloFixtures::FixtureSpec CaptionedFile(std::uint32_t units,
                                          std::function<std::vector<VexiloFixtures::AncPacket>(std::uint32_t)> packets);

// A CDP of edit unit UNIT carrying one CC1 pair, and a 708 service block.
std::vector<std::uint8_t> UnitCDP(std::uint32_t unit, const VexiloFixtures::Cea608Pair& pair);

// The caption "HELLO WORLD" as a pop-on caption, one pair per edit unit from
// edit unit FIRST on, and padding elsewhere; the text the host's decoder makes
// of it; and the number of edit units it needs.
std::vector<VexiloFixtures::AncPacket> HelloWorldPackets(std::uint32_t unit, std::uint32_t first = 0);
extern const char* const kHelloWorldText;
std::uint32_t HelloWorldUnits();

// The packet payload (DID, SDID, data count, user data) of an ANC packet.
std::vector<std::uint8_t> Payload(const VexiloFixtures::AncPacket& packet);

}  // namespace CaptionTest
