// The host's reading of caption packets: the cc_data triplets of a CDP within
// its bytes, and the CEA-608 decoder's text for the pairs of channel CC1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaptionFixtureFiles.h"
#include "fixtures/CaptionFixtures.h"
#include "testhost/CaptionDataPacket.h"
#include "testhost/Cea608Decoder.h"

namespace {

using VexiloFixtures::Cea608;
using VexiloFixtures::Cea608Pair;
using VexiloHost::Cea608Decoder;

std::string DecodeAll(const std::vector<Cea608Pair>& pairs)
{
    Cea608Decoder decoder;
    std::string text;
    for (const Cea608Pair& p : pairs)
        text += decoder.Decode(p[0], p[1]);
    return text;
}

TEST(Cea608Decoder, PopOnCaptionReadsAsItsTextAndCodes)
{
    EXPECT_EQ(DecodeAll(VexiloFixtures::PopOnCaption("HELLO WORLD")), CaptionTest::kHelloWorldText);
}

TEST(Cea608Decoder, CharactersAndCodesOfChannelOne)
{
    struct Case {
        std::vector<Cea608Pair> pairs;
        std::string text;
    };
    const Case cases[] = {
        // Basic characters, with the North American ones that differ from ASCII.
        {{Cea608('H', 'i'), Cea608('*', '\\'), Cea608(0x7e, 0x7f)}, "Hi\u00e1\u00e9\u00f1\u2588"},
        // Special characters (sent twice; the repeat counts once).
        {{Cea608(0x11, 0x37), Cea608(0x11, 0x37), Cea608(0x11, 0x30)}, "\u266a\u00ae"},
        // Extended characters.
        {{Cea608(0x12, 0x20), Cea608(0x13, 0x34)}, "\u00c1\u00df"},
        // Roll-up with carriage returns: a code sent twice counts once, three
        // times twice.
        {{Cea608(0x14, 0x25), Cea608(0x14, 0x25), Cea608(0x14, 0x2d), Cea608(0x14, 0x2d), Cea608(0x14, 0x2d)},
         "{RU2}{CR}{CR}"},
        // Preamble addresses: rows, indents, styles, underline.
        {{Cea608(0x11, 0x40), Cea608(0x14, 0x70), Cea608(0x10, 0x4e), Cea608(0x12, 0x63), Cea608(0x13, 0x7f)},
         "{ROW1}{ROW15 IND0}{ROW11 ITALICS}{ROW4 GREEN U}{ROW13 IND28 U}"},
        // Mid-row codes, tab offsets and background attributes.
        {{Cea608(0x11, 0x22), Cea608(0x11, 0x2f), Cea608(0x17, 0x22), Cea608(0x10, 0x20)},
         "{GREEN}{ITALICS U}{TO2}{BWO}"},
        // Padding and nulls give nothing; pairs between padding stay one.
        {{Cea608(0, 0), Cea608('A', 0), Cea608(0, 0), Cea608('B', 'C')}, "ABC"},
        // Channel 2 codes switch away, and its text is not CC1's; a channel 1
        // code switches back.
        {{Cea608(0x1c, 0x20), Cea608('n', 'o'), Cea608(0x14, 0x2c), Cea608('o', 'k')}, "{EDM}ok"},
        // What the decoder does not know shows as its bytes.
        {{Cea608(0x17, 0x28)}, "{17 28}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeAll(c.pairs), c.text);
}

TEST(Cea608Decoder, ParityBitsAreDropped)
{
    Cea608Decoder decoder;
    EXPECT_EQ(decoder.Decode(0xc8, 0x49), "HI");  // 'H' with parity, 'I' without
}

std::vector<std::uint8_t> AncPayload(const std::vector<std::uint8_t>& cdp)
{
    return CaptionTest::Payload(VexiloFixtures::CaptionPacket(cdp));
}

TEST(CaptionTriplets, AreTheCcDataOfTheCDP)
{
    const auto dtvcc = VexiloFixtures::DtvccPacket(1, 1, {0x48, 0x49, 0x4a});
    const auto bytes = AncPayload(VexiloFixtures::CaptionDataPacket(7, {Cea608('A', 'B'), Cea608(0x14, 0x2f)}, dtvcc));
    const auto triplets = VexiloHost::CaptionTriplets(bytes.data(), bytes.size());
    ASSERT_EQ(triplets.size(), 2 + (dtvcc.size() + 1) / 2);
    EXPECT_TRUE(triplets[0].valid);
    EXPECT_EQ(triplets[0].type, 0);
    EXPECT_EQ(triplets[0].first, Cea608('A', 'B')[0]);
    EXPECT_EQ(triplets[1].second, Cea608(0x14, 0x2f)[1]);
    EXPECT_EQ(triplets[2].type, 3);
    EXPECT_EQ(triplets[3].type, 2);
    EXPECT_EQ(triplets[2].first, dtvcc[0]);
}

TEST(CaptionTriplets, StayWithinTheBytesAndTheCDPsLength)
{
    const auto whole = AncPayload(VexiloFixtures::CaptionDataPacket(7, {Cea608('A', 'B'), Cea608('C', 'D')}));
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        const auto triplets = VexiloHost::CaptionTriplets(cut.data(), cut.size());
        EXPECT_LE(triplets.size() * 3 + 12, std::max<std::size_t>(size, 12)) << size;
    }
    auto lying = whole;
    lying[3 + 8] = 0xff;  // cc_count 31 over two triplets: no more than the CDP's length holds
    EXPECT_LE(VexiloHost::CaptionTriplets(lying.data(), lying.size()).size(), 3u);
    auto notCDP = whole;
    notCDP[3] = 0x95;
    EXPECT_TRUE(VexiloHost::CaptionTriplets(notCDP.data(), notCDP.size()).empty());
    EXPECT_TRUE(VexiloHost::CaptionTriplets(nullptr, 0).empty());
}

}  // namespace
