// The SMPTE 436M element parser: packets of well-formed elements, and elements
// whose counts, element sizes and payload sizes lie, each of which must end the
// parse cleanly or leave the lying packet out, never read past the data.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/CaptionFixtures.h"
#include "index/ANCPackets.h"

using Vexilo::ANCPacket;
using Vexilo::ParseANCPackets;
using VexiloFixtures::AncElementBytes;
using VexiloFixtures::AncPacket;

namespace {

AncPacket Packet(std::uint16_t line, std::uint8_t did, std::uint8_t sdid, std::vector<std::uint8_t> data)
{
    AncPacket p;
    p.line = line;
    p.did = did;
    p.sdid = sdid;
    p.userData = std::move(data);
    return p;
}

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Offsets in an element made by AncElementBytes: the first packet's header
// starts at 2, its array words at 8 and 12, its payload at 16.
constexpr std::size_t kFirstCount = 8;
constexpr std::size_t kFirstSize = 12;
constexpr std::size_t kFirstSampleCount = 6;

TEST(ANCPackets, StandardElementGivesEveryPacketWithItsPayload)
{
    const auto bytes = AncElementBytes({Packet(9, 0x61, 0x01, {0x96, 0x69, 0x05}), Packet(11, 0x41, 0x05, {1, 2, 3, 4, 5}),
                                        Packet(10, 0x61, 0x02, {})});
    std::vector<ANCPacket> packets;
    ASSERT_TRUE(ParseANCPackets(bytes.data(), bytes.size(), packets));
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[0].mLineNumber, 9);
    EXPECT_EQ(packets[0].mWrappingType, 1);
    EXPECT_EQ(packets[0].mSampleCoding, 4);
    // DID, SDID, data count and the data; the padding of the array is not kept.
    EXPECT_EQ(packets[0].mPayload, (std::vector<std::uint8_t>{0x61, 0x01, 3, 0x96, 0x69, 0x05}));
    EXPECT_EQ(packets[1].mPayload.size(), 8u);
    EXPECT_EQ(packets[2].mPayload, (std::vector<std::uint8_t>{0x61, 0x02, 0}));

    EXPECT_TRUE(Vexilo::IsCaptionPacket(packets[0]));
    EXPECT_FALSE(Vexilo::IsCaptionPacket(packets[1]));
    EXPECT_FALSE(Vexilo::IsCaptionPacket(packets[2]));  // SDID 2
    EXPECT_EQ(Vexilo::FindCaptionPacket(packets), &packets[0]);
}

TEST(ANCPackets, CaptionPacketsAreLine9Or10WithDid61Sdid01)
{
    struct Case {
        std::uint16_t line;
        std::uint8_t did, sdid;
        bool caption;
    };
    for (const Case c : {Case{9, 0x61, 0x01, true}, Case{10, 0x61, 0x01, true}, Case{11, 0x61, 0x01, false},
                         Case{8, 0x61, 0x01, false}, Case{9, 0x61, 0x02, false}, Case{9, 0x62, 0x01, false}}) {
        const auto bytes = AncElementBytes({Packet(c.line, c.did, c.sdid, {0x96, 0x69})});
        std::vector<ANCPacket> packets;
        ASSERT_TRUE(ParseANCPackets(bytes.data(), bytes.size(), packets));
        EXPECT_EQ(Vexilo::FindCaptionPacket(packets) != nullptr, c.caption) << c.line << " " << int(c.sdid);
    }
    EXPECT_FALSE(Vexilo::HasDidSdid(nullptr, 0, 0x61, 0x01));
    const std::uint8_t one[] = {0x61};
    EXPECT_FALSE(Vexilo::HasDidSdid(one, 1, 0x61, 0x01));
}

// A well-formed element of a caption and a second packet, damaged one way; what
// is left of it is parsed from a buffer of exactly its size (the sanitizers
// report any read beyond it).
struct DamageCase {
    const char* name;
    void (*damage)(std::vector<std::uint8_t>& bytes);
    std::size_t packets;  // what the parse keeps
    std::size_t firstPayload;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

const DamageCase kDamage[] = {
    {"intact", [](std::vector<std::uint8_t>&) {}, 2, 19},
    {"packet_count_beyond_the_data", [](std::vector<std::uint8_t>& b) { b[0] = b[1] = 0xff; }, 2, 19},
    {"packet_count_zero", [](std::vector<std::uint8_t>& b) { b[0] = b[1] = 0; }, 0, 0},
    {"element_size_zero_with_a_huge_count",
     [](std::vector<std::uint8_t>& b) {
         PutU32(b, kFirstCount, 0xffffffffu);
         PutU32(b, kFirstSize, 0);
     },
     0, 0},
    {"element_count_past_the_end", [](std::vector<std::uint8_t>& b) { PutU32(b, kFirstCount, 0x7fffffffu); }, 0, 0},
    {"count_times_size_beyond_32_bits",
     [](std::vector<std::uint8_t>& b) {
         PutU32(b, kFirstCount, 0x10000u);
         PutU32(b, kFirstSize, 0x10001u);
     },
     0, 0},
    {"header_of_the_second_packet_cut", [](std::vector<std::uint8_t>& b) { b.resize(16 + 20 + 5); }, 1, 19},
    {"array_of_the_second_packet_cut", [](std::vector<std::uint8_t>& b) { b.resize(b.size() - 1); }, 1, 19},
    {"sample_count_beyond_the_array",
     [](std::vector<std::uint8_t>& b) {
         b[kFirstSampleCount] = 0xff;
         b[kFirstSampleCount + 1] = 0xff;
     },
     2, 20},
    {"shorter_than_any_element", [](std::vector<std::uint8_t>& b) { b.resize(19); }, 0, 0},
    {"empty", [](std::vector<std::uint8_t>& b) { b.clear(); }, 0, 0},
};

class ANCPacketsDamaged : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ANCPacketsDamaged, ParseEndsCleanlyOrLeavesTheLyingPacketOut)
{
    auto bytes = AncElementBytes({Packet(9, 0x61, 0x01, std::vector<std::uint8_t>(16, 0x80)), Packet(11, 0x41, 0x05, {1, 2, 3})});
    GetParam().damage(bytes);
    // A copy of its own size, so that a read past it is a read past an allocation.
    std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
    std::vector<ANCPacket> packets(1);
    EXPECT_EQ(ParseANCPackets(exact.data(), exact.size(), packets), GetParam().packets > 0);
    ASSERT_EQ(packets.size(), GetParam().packets);
    if (!packets.empty()) {
        EXPECT_EQ(packets[0].mPayload.size(), GetParam().firstPayload);
    }
}

INSTANTIATE_TEST_SUITE_P(Elements, ANCPacketsDamaged, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ANCPackets, EveryCutOfAnElementParsesWithinItsBytes)
{
    const auto whole = AncElementBytes({Packet(9, 0x61, 0x01, {1, 2, 3, 4, 5, 6, 7}), Packet(10, 0x61, 0x01, {8, 9})});
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        std::vector<ANCPacket> packets;
        ParseANCPackets(cut.data(), cut.size(), packets);
        std::size_t payload = 0;
        for (const ANCPacket& p : packets)
            payload += p.mPayload.size();
        EXPECT_LE(payload, size);
    }
}

}  // namespace
