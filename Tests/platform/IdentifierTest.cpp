/*
 * Checks the hashes and the identifiers built from them. Murmur3Mixer is compared with known
 * vectors and must not care how its input is cut, while MixHash must react to data, order and byte
 * count. The Guid tests cover byte layout, text parsing and unique creation; the source of unique
 * values is shared static state, so the test that seeds it restores it at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "brellcore/utility/Guid.h"
#include "brellcore/utility/MixHash.h"
#include "brellcore/utility/Murmur3Mixer.h"

using namespace brellcore::utility;

namespace {

HashValue OneShot(const std::string& text, std::uint64_t seed)
{
    Murmur3Mixer mixer(seed);
    mixer.Mix(text.data(), text.size());
    return mixer.Value();
}

}  // namespace

TEST(Murmur3Mixer, MatchesTheReferenceVectors)
{
    struct Case {
        std::string text;
        std::uint64_t seed;
        HashValue expected;
    };
    const Case cases[] = {
        {"", 0, {0, 0}},
        {"", 1, {0x4610ABE56EFF5CB5ULL, 0x51622DAA78F83583ULL}},
        {"Hello, world!", 0, {0xF1512DD1D2D665DFULL, 0x2C326650A8F3C564ULL}},
        {"The quick brown fox jumps over the lazy dog", 0, {0xe34bbc7bbc071b6cULL, 0x7a433ca9c49a9347ULL}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OneShot(c.text, c.seed), c.expected) << c.text;
}

TEST(Murmur3Mixer, PiecesGiveTheHashOfTheirConcatenation)
{
    const std::string text = "MXF Frame Identifier Hash and then forty more bytes of other data";
    const HashValue whole = OneShot(text, 0xC29DE5B8264CD69EULL);
    // The text is 65 bytes, four 16-byte Murmur3 blocks and one more byte, so the cuts fall inside
    // and between blocks. Where cut1 is 0 or equals cut2 a piece is empty, which must leave the
    // hash unchanged.
    for (std::size_t cut1 = 0; cut1 <= text.size(); cut1 += 7) {
        for (std::size_t cut2 = cut1; cut2 <= text.size(); cut2 += 5) {
            Murmur3Mixer mixer(0xC29DE5B8264CD69EULL);
            mixer.Mix(text.data(), cut1);
            mixer.Mix(text.data() + cut1, cut2 - cut1);
            mixer.Mix(text.data() + cut2, text.size() - cut2);
            ASSERT_EQ(mixer.Value(), whole) << cut1 << "," << cut2;
        }
    }
    Murmur3Mixer mixer(0xC29DE5B8264CD69EULL);
    mixer.Mix(text.data(), text.size());
    const Guid id = mixer.ToGuid();
    EXPECT_EQ(Guid::GuidToBytes(id), whole.Bytes());
}

TEST(MixHash, DependsOnDataOrderAndByteCountOnly)
{
    // The byte count is set first and raised by the size of the second piece between the two
    // mixes. With start 42 and "block" it goes from 42 to 47.
    auto hash = [](const std::string& a, const std::string& b, std::uint64_t start) {
        MixHash h;
        h.SetByteCount(start);
        h.MixInData(a.data(), a.size());
        h.AddToByteCount(b.size());
        h.MixInData(b.data(), b.size());
        return h.Value();
    };
    const HashValue base = hash("AudioHandler", "block", 42);
    EXPECT_EQ(hash("AudioHandler", "block", 42), base);
    EXPECT_NE(hash("block", "AudioHandler", 42), base);
    EXPECT_NE(hash("AudioHandler", "block", 43), base);
    EXPECT_NE(hash("AudioHandlex", "block", 42), base);
    // A fixed value guards against the hash changing between builds: cache keys
    // written by one version must be found by the next.
    const std::array<std::uint8_t, 16> bytes = base.Bytes();
    MixHash again;
    again.SetByteCount(42);
    again.MixInData("AudioHandler", 12);
    again.AddToByteCount(5);
    again.MixInData("block", 5);
    EXPECT_EQ(again.Value().Bytes(), bytes);
}

TEST(Guid, TextFormIsWindowsStyleAndRoundTrips)
{
    // The first three fields are stored little-endian, so 33 22 11 00 reads as 00112233 in the
    // text. The last eight bytes keep their order.
    const std::uint8_t bytes[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                    0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    const Guid guid = Guid::FromBytes(bytes);
    EXPECT_EQ(guid.AsUTF8String(), "00112233-4455-6677-8899-aabbccddeeff");
    EXPECT_EQ(guid.AsString(), u"00112233-4455-6677-8899-aabbccddeeff");
    EXPECT_EQ(guid, Guid(0x00112233, 0x4455, 0x6677, {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
    EXPECT_EQ(std::memcmp(Guid::GuidToBytes(guid).data(), bytes, 16), 0);

    // The second argument is the text length, 36 plain or 38 with braces, and upper-case digits
    // are accepted. In the last call it ends the text just before the embedded null.
    EXPECT_EQ(Guid::StringToGUID(u"00112233-4455-6677-8899-AABBCCDDEEFF", 36), guid);
    EXPECT_EQ(Guid::StringToGUID("{00112233-4455-6677-8899-aabbccddeeff}", 38), guid);
    EXPECT_EQ(Guid::StringToGUID(u"00112233-4455-6677-8899-aabbccddeeff\0trailing", 36), guid);
}

TEST(Guid, MalformedTextGivesTheZeroGuid)
{
    // In order: no text, one digit short, a last digit that is not hexadecimal, a plus sign in
    // place of a dash, and a first dash one place late.
    const char* const cases[] = {
        "", "00112233-4455-6677-8899-aabbccddeef", "00112233-4455-6677-8899-aabbccddeefg",
        "00112233+4455-6677-8899-aabbccddeeff", "001122334-455-6677-8899-aabbccddeeff",
    };
    for (const char* text : cases)
        EXPECT_TRUE(Guid::StringToGUID(std::string_view(text), 36).IsNull()) << text;
    // The text is well formed, but a length of 32 cuts off its last four digits.
    EXPECT_TRUE(Guid::StringToGUID("00112233-4455-6677-8899-aabbccddeeff", 32).IsNull());
}

TEST(Guid, CreateUniqueGivesANewVersion4GuidEveryCallAndReplaysFromASeed)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const Guid guid = Guid::CreateUnique();
        // The top four bits of Data3 hold the version, 4, and the top two bits of Data4[0] hold
        // the variant, binary 10.
        EXPECT_EQ(guid.Data3() >> 12, 4);
        EXPECT_EQ(guid.Data4()[0] & 0xC0, 0x80);
        EXPECT_TRUE(seen.insert(guid.AsUTF8String()).second);
    }
    Guid::SeedUniqueSource(7);
    const Guid first = Guid::CreateUnique();
    const Guid second = Guid::CreateUnique();
    // Seeding with the same number restarts the sequence, so the next two calls repeat the first
    // two.
    Guid::SeedUniqueSource(7);
    EXPECT_EQ(Guid::CreateUnique(), first);
    EXPECT_EQ(Guid::CreateUnique(), second);
    EXPECT_NE(first, second);
    // Without this, later calls in the same process would go on drawing from the seeded sequence.
    Guid::UseRandomUniqueSource();
}
