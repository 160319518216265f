// The "@ANC" and "@DVM" packet streams of the asynchronous importer through
// the test host and the built plug-in: each edit unit's packet, filed under
// the request's identifier as a byte count and the packet's value.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "CaptionFixtureFiles.h"
#include "DescribedFileTest.h"
#include "Lumvex/VrastBuffer.h"
#include "commands/AsyncFrames.h"
#include "commands/InfoCommand.h"
#include "commands/OpenCommand.h"
#include "fixtures/FixtureLayout.h"
#include "hostsdk/ResultCodes.h"
#include "support/TestMedia.h"

namespace {

using VexiloFixtures::AncPacket;
using VexiloFixtures::FixtureSpec;
using VexiloHost::AsyncSession;

constexpr std::uint32_t kANC = 0x434E4140;  // "@ANC"
constexpr std::uint32_t kDVM = 0x4D564440;  // "@DVM"
constexpr std::int64_t kTicksPerFrame = 254016000000 / 25;
constexpr std::int32_t kRefused = 2;

// A byte count, then the bytes.
std::vector<std::uint8_t> Served(const std::vector<std::uint8_t>& value)
{
    std::vector<std::uint8_t> bytes(8);
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value.size()) >> (8 * i));
    bytes.insert(bytes.end(), value.begin(), value.end());
    return bytes;
}

// Captions from edit unit 2 on, two packets in unit 4, none in units 6 and 7.
std::vector<AncPacket> Packets(std::uint32_t unit)
{
    if (unit < 2 || unit == 6 || unit == 7)
        return {};
    std::vector<AncPacket> packets = CaptionTest::HelloWorldPackets(unit);
    if (unit == 4)
        packets.push_back(VexiloFixtures::CaptionPacket({0x96, 0x69, 0x04}, 10));
    return packets;
}

// Dolby metadata in every edit unit but every third, naming the unit.
std::vector<std::uint8_t> Metadata(std::uint32_t unit)
{
    if (unit % 3 == 2)
        return {};
    return {0xd0, 0x1b, 0, 0, 0, 0, static_cast<std::uint8_t>(unit >> 8), static_cast<std::uint8_t>(unit)};
}

class AsyncPacketStreams : public DescribedFileTest {
protected:
    void SetUp() override
    {
        DescribedFileTest::SetUp();
        mHost->FrameCache().SetCapacity(4096);
    }
    // The bytes filed for the stream at the unit, once the request ran; the
    // buffer's type code in CODE.
    static std::vector<std::uint8_t> Fetch(AsyncSession& async, std::uint32_t unit, const AsyncSession::Format& format,
                                           std::uint32_t& code)
    {
        const std::int64_t time = unit * kTicksPerFrame;
        EXPECT_EQ(async.Initiate(time, format), 0) << unit;
        hostsdk::VrastHandle found = nullptr;
        for (int i = 0; i < 5000 && !(found = async.Cached(time, format)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!found)
            return {};
        std::vector<std::uint8_t> bytes;
        if (const LMX::VrastBuffer* object = LMX::LookUpBuffer(found)) {
            bytes.assign(object->Bytes(), object->Bytes() + object->Size());
            code = object->TypeCode();
        }
        LMX::Dispose(found);
        return bytes;
    }
};

TEST_F(AsyncPacketStreams, EachEditUnitGetsItsPacketThroughTheStreamsOwnReader)
{
    FixtureSpec spec = CaptionTest::CaptionedFile(10, Packets);
    spec.dolbyMetadata = Metadata;
    void* importer = OpenDescribed(spec, "streams.mxf");
    ASSERT_NE(importer, nullptr);
    AsyncSession async(*mHost, importer);
    ASSERT_TRUE(async.Ok());
    const AsyncSession::Format anc{320, 240, kANC};
    const AsyncSession::Format dolby{320, 240, kDVM};
    // The two streams asked for in turn, and backwards so that reads seek:
    // neither reader serves the other stream.
    for (std::uint32_t u = spec.editUnits; u-- > 0;) {
        SCOPED_TRACE(u);
        std::uint32_t code = 0;
        const std::vector<AncPacket> packets = Packets(u);
        const std::vector<std::uint8_t> element =
            packets.empty() ? std::vector<std::uint8_t>() : VexiloFixtures::AncElementBytes(packets);
        EXPECT_EQ(Fetch(async, u, anc, code), Served(element));
        EXPECT_EQ(code, kANC);
        EXPECT_EQ(Fetch(async, u, dolby, code), Served(Metadata(u)));
        EXPECT_EQ(code, kDVM);
    }
}

TEST_F(AsyncPacketStreams, AFileWithoutTheTrackRefusesTheStream)
{
    FixtureSpec spec = CaptionTest::CaptionedFile(4, Packets);
    void* importer = OpenDescribed(spec, "captions-only.mxf");
    ASSERT_NE(importer, nullptr);
    AsyncSession async(*mHost, importer);
    ASSERT_TRUE(async.Ok());
    EXPECT_EQ(async.Initiate(0, {320, 240, kDVM}), kRefused);
    std::uint32_t code = 0;
    EXPECT_EQ(Fetch(async, 3, {320, 240, kANC}, code), Served(VexiloFixtures::AncElementBytes(Packets(3))));
}

}  // namespace
