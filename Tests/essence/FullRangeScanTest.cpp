/*
 * Data-track packets are assembled in memory to check which gamma labels of the camera-unit item
 * make CheckForSLOGColorSpace ask for full-range decoding. The byte helpers build from the inside
 * out: a label goes into a local item, the item into a set, and PacketSupport wraps the set in a
 * packet that it serves to the scan. ScanSays runs one scan and also holds the answer against the
 * decoder parameter, so the two cannot drift apart.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AnalysisFixture.h"
#include "FakeSupport.h"
#include "MXF/SDK/DataIO/MemoryDataSource.h"
#include "MXF/SDK/KLV/Reader.h"
#include "essence/FullRangeScan.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// The length is written in BER long form: 0x83 announces three big-endian length bytes, so a value
// of 3 bytes gets 83 00 00 03. Values must stay below 2^24 bytes.
Bytes Klv(const MXF::SDK::Types::UniversalLabel& key, const Bytes& value)
{
    Bytes out(key.data(), key.data() + 16);
    out.push_back(0x83);
    out.push_back(std::uint8_t(value.size() >> 16));
    out.push_back(std::uint8_t(value.size() >> 8));
    out.push_back(std::uint8_t(value.size()));
    Append(out, value);
    return out;
}

// Tag and length take two big-endian bytes each; tag 0x3210 with a 16-byte label starts 32 10 00
// 10.
Bytes LocalItem(std::uint16_t tag, const Bytes& value)
{
    Bytes out{std::uint8_t(tag >> 8), std::uint8_t(tag), std::uint8_t(value.size() >> 8), std::uint8_t(value.size())};
    Append(out, value);
    return out;
}

Bytes GammaLabel(std::uint8_t kind, std::uint8_t variant)
{
    return {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x06, 0x0e, 0x06, 0x04, 0x01, 0x01, 0x01, kind, variant};
}

// A data-track packet whose value holds other items and then the camera-unit
// item with the given local set.
class PacketSupport : public EssenceTest::MemorySupport {
public:
    explicit PacketSupport(const Bytes& cameraUnitSet)
    {
        // An unrelated item comes first, so the scan has to step over a foreign key to reach the
        // camera unit.
        Bytes value = Klv(EssenceTest::Label("06.0e.2b.34.02.53.01.01.0c.02.01.01.01.01.00.00"), {1, 2, 3});
        Append(value, Klv(Vexilo::kCameraUnitMetadataKey, cameraUnitSet));
        mFile = Klv(EssenceTest::Label("06.0e.2b.34.01.02.01.01.0d.01.03.01.17.01.02.01"), value);
        // The source is made over mFile's bytes, so mFile is filled first and not changed
        // afterwards.
        mSource = std::make_unique<MXF::SDK::DataIO::Memory::MemoryDataSource>(mFile.data(), mFile.size());
    }
    void ReadDataTrackPacket(std::unique_ptr<MXF::SDK::KLV::Packet>& packet, std::int64_t editUnit) override
    {
        EXPECT_EQ(editUnit, 0);
        // Rewinding makes each call answer the same packet, wherever the previous read stopped.
        mSource->seek(0);
        MXF::SDK::KLV::Reader reader(*mSource);
        packet = reader.nextKLV();
    }

private:
    Bytes mFile;
    std::unique_ptr<MXF::SDK::DataIO::Memory::MemoryDataSource> mSource;
};

bool ScanSays(const Bytes& cameraUnitSet)
{
    PacketSupport support(cameraUnitSet);
    Vexilo::EssenceDescriptorInfo info;
    EssenceTest::HostRecord host;
    EssenceTest::FirstStepDescriptor d(info, host.Image(), &support);
    const bool fullRange = Vexilo::CheckForSLOGColorSpace(d);
    // A missing parameter counts as false, so a scan that finds nothing need not write one.
    EXPECT_EQ(d.mDecoderParameters.GetBool("DecoderParameter_DecodeToFullRange").value_or(false), fullRange);
    return fullRange;
}

TEST(FullRangeScan, LogGammasOfTheCameraUnitItem)
{
    const Bytes other = LocalItem(0x3211, {9, 9});
    // Both of the label's last bytes count: 05/02 and 06/05 mean full range, while 05/03 and 06/06
    // do not. The leading 0x3211 item makes the walk pass another tag first.
    EXPECT_TRUE(ScanSays([&] { Bytes s = other; Append(s, LocalItem(0x3210, GammaLabel(0x05, 0x02))); return s; }()));
    EXPECT_FALSE(ScanSays([&] { Bytes s = other; Append(s, LocalItem(0x3210, GammaLabel(0x05, 0x03))); return s; }()));
    EXPECT_TRUE(ScanSays(LocalItem(0x3210, GammaLabel(0x06, 0x05))));
    EXPECT_FALSE(ScanSays(LocalItem(0x3210, GammaLabel(0x06, 0x06))));
    EXPECT_FALSE(ScanSays(LocalItem(0x3211, GammaLabel(0x05, 0x02)))) << "another element";
}

// Lengths inside the packet come from the file: an element or item running past
// its container ends the walk instead of being read.
TEST(FullRangeScan, DamagedLengthsEndTheWalk)
{
    Bytes shortLabel = LocalItem(0x3210, GammaLabel(0x05, 0x02));
    // The item still claims 16 bytes but 12 remain. The outer lengths are computed afterwards and
    // fit, so the inner check alone can catch it.
    shortLabel.resize(shortLabel.size() - 4);
    EXPECT_FALSE(ScanSays(shortLabel));
    Bytes overlong = LocalItem(0x3210, GammaLabel(0x05, 0x02));
    // Byte 3 is the low length byte: the claim rises from 16 to 255 bytes.
    overlong[3] = 0xff;
    EXPECT_FALSE(ScanSays(overlong));
    // Here the length of 17 is true and the item fits its set; it is refused because a label has
    // exactly 16 bytes.
    Bytes wrongSize = LocalItem(0x3210, [] { Bytes b = GammaLabel(0x05, 0x02); b.push_back(0); return b; }());
    EXPECT_FALSE(ScanSays(wrongSize));
}

TEST(FullRangeScan, NoSupportOrNoPacket)
{
    Vexilo::EssenceDescriptorInfo info;
    EssenceTest::HostRecord host;
    EssenceTest::FirstStepDescriptor withoutSupport(info, host.Image(), nullptr);
    EXPECT_FALSE(Vexilo::CheckForSLOGColorSpace(withoutSupport));
    EssenceTest::MemorySupport noPacket;
    EssenceTest::FirstStepDescriptor withoutPacket(info, host.Image(), &noPacket);
    EXPECT_FALSE(Vexilo::CheckForSLOGColorSpace(withoutPacket));
    // A scan without a packet must not write the parameter at all, not even as false.
    EXPECT_TRUE(withoutPacket.mDecoderParameters.Empty());
}

}  // namespace
