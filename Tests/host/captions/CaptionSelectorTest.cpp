// Selectors 61, 62 and 63 through the test host and the built plug-in, on files
// of the fixture writer: the packets a scan delivers and the fields beside
// them, where the caption track lies and where its first caption is, the step
// of the probe, what does not count as a caption, the host's capacity, elements
// whose counts lie, and the scanner handle the host keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CaptionFixtureFiles.h"
#include "DescribedFileTest.h"
#include "brellcore/debug/DebugDatabase.h"
#include "commands/InfoCommand.h"
#include "commands/OpenCommand.h"
#include "fixtures/FixtureLayout.h"
#include "hostsdk/CaptionRecords.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"
#include "testhost/CaptionScan.h"
#include "testhost/GuardedRecord.h"
#include "support/TestMedia.h"

namespace {

using CaptionTest::CaptionedFile;
using CaptionTest::Payload;
using VexiloFixtures::AncPacket;
using VexiloFixtures::CaptionPacket;
using VexiloFixtures::FixtureSpec;
using VexiloHost::CaptionScan;

constexpr const char* kStepSetting = "Vexilo.StepWidthToScanForCaptions";

// The packet of edit unit U: a CDP whose sequence counter is U.
AncPacket UnitCaption(std::uint32_t u, std::uint16_t line = 9)
{
    return CaptionPacket(CaptionTest::UnitCDP(u, VexiloFixtures::Cea608(0x20 + u % 64, 0x20)), line);
}

class CaptionSelectors : public DescribedFileTest {
protected:
    void TearDown() override
    {
        brellcore::debug::DebugDatabase::Instance().RemoveEntry(kStepSetting);
        DescribedFileTest::TearDown();
    }

    // The edit units of the packets a whole scan delivers, and their bytes.
    struct Delivered {
        std::int32_t start = 0;
        std::vector<std::int64_t> units;
        std::vector<std::vector<std::uint8_t>> bytes;
    };
    Delivered ScanAll(void* importer, std::size_t capacity = CaptionScan::kDefaultCapacity)
    {
        Delivered d;
        CaptionScan scan(*mHost, importer);
        d.start = scan.Start();
        if (d.start != hostsdk::kResultSuccess)
            return d;
        VexiloHost::CaptionPacket packet;
        std::int32_t answer;
        while ((answer = scan.Next(packet, capacity)) == hostsdk::kResultSuccess) {
            d.units.push_back(packet.editUnit);
            d.bytes.push_back(packet.bytes);
            EXPECT_LE(packet.bytes.size(), capacity);
        }
        EXPECT_EQ(answer, hostsdk::kResultNoCaptions);
        EXPECT_EQ(scan.End(), hostsdk::kResultSuccess);
        EXPECT_TRUE(scan.Guarded());
        return d;
    }

    static std::vector<std::int64_t> Range(std::int64_t first, std::int64_t end)
    {
        std::vector<std::int64_t> units;
        for (std::int64_t u = first; u < end; ++u)
            units.push_back(u);
        return units;
    }
};

TEST_F(CaptionSelectors, AScanDeliversEveryPacketWithItsPlaceRateAndProgress)
{
    const FixtureSpec spec = CaptionedFile(20, [](std::uint32_t u) { return std::vector<AncPacket>{UnitCaption(u)}; });
    void* importer = OpenDescribed(spec);
    ASSERT_TRUE(importer);
    CaptionScan scan(*mHost, importer);
    ASSERT_EQ(scan.Start(), hostsdk::kResultSuccess);
    EXPECT_TRUE(scan.Scanner());
    EXPECT_EQ(scan.RateNumerator(), 25);
    EXPECT_EQ(scan.RateDenominator(), 1);
    EXPECT_EQ(scan.Duration(), 20);
    for (std::uint32_t u = 0; u < 20; ++u) {
        VexiloHost::CaptionPacket packet;
        ASSERT_EQ(scan.Next(packet), hostsdk::kResultSuccess) << u;
        EXPECT_EQ(packet.editUnit, u);
        EXPECT_EQ(packet.format, 708u);
        EXPECT_EQ(packet.rateNumerator, 25);
        EXPECT_EQ(packet.rateDenominator, 1);
        EXPECT_FLOAT_EQ(packet.progress, (u + 1) / 20.0f);
        EXPECT_EQ(packet.bytes, Payload(UnitCaption(u)));
    }
    VexiloHost::CaptionPacket packet;
    EXPECT_EQ(scan.Next(packet), hostsdk::kResultNoCaptions);
    EXPECT_EQ(scan.Next(packet), hostsdk::kResultNoCaptions);
    std::uint32_t done = 7;
    void* handle = scan.Scanner();
    EXPECT_EQ(scan.End(&done), hostsdk::kResultSuccess);
    EXPECT_EQ(done, 1u);
    EXPECT_FALSE(scan.Scanner());
    // Ended, the scan is gone: the second end and a read through the old handle
    // find none.
    EXPECT_EQ(scan.End(&done), hostsdk::kResultNoImporter);
    EXPECT_EQ(done, 0u);
    scan.SetScanner(handle);
    EXPECT_EQ(scan.Next(packet), hostsdk::kResultNoImporter);
    EXPECT_EQ(scan.End(&done), hostsdk::kResultNoImporter);
    EXPECT_TRUE(scan.Guarded());
}

TEST_F(CaptionSelectors, AHandleThatNamesNoScanIsRefused)
{
    const FixtureSpec spec = CaptionedFile(5, [](std::uint32_t u) { return std::vector<AncPacket>{UnitCaption(u)}; });
    void* importer = OpenDescribed(spec);
    ASSERT_TRUE(importer);
    std::uint64_t notAScanner = 0x5a5a5a5a;
    for (void* handle : {static_cast<void*>(nullptr), static_cast<void*>(&notAScanner)}) {
        CaptionScan scan(*mHost, importer);
        scan.SetScanner(handle);
        VexiloHost::CaptionPacket packet;
        EXPECT_EQ(scan.Next(packet), hostsdk::kResultNoImporter);
        EXPECT_EQ(scan.End(), hostsdk::kResultNoImporter);
    }
    // Without an importer object the dispatcher answers for the handlers.
    CaptionScan orphan(*mHost, nullptr);
    EXPECT_EQ(orphan.Start(), hostsdk::kResultNoImporter);
    // A scan left open ends with its importer object.
    CaptionScan open(*mHost, importer);
    EXPECT_EQ(open.Start(), hostsdk::kResultSuccess);
}

// Where the captions are, and the step of the probe; the packets delivered.
struct WhereCase {
    const char* name;
    std::uint32_t units;
    std::function<std::vector<AncPacket>(std::uint32_t)> packets;
    const char* step;  // the setting; null: not set
    std::vector<std::int64_t> delivered;  // empty: selector 61 answers 40
};

void PrintTo(const WhereCase& c, std::ostream* os) { *os << c.name; }

std::vector<AncPacket> From(std::uint32_t u, std::uint32_t first)
{
    return u >= first ? std::vector<AncPacket>{UnitCaption(u)} : std::vector<AncPacket>{};
}

std::vector<WhereCase> WhereCases()
{
    std::vector<WhereCase> cases;
    auto only3 = [](std::uint32_t u) { return u == 3 ? std::vector<AncPacket>{UnitCaption(u)} : std::vector<AncPacket>{}; };
    // Captions at edit unit 3 alone, after the probe of 0, 1, 2 and before 4: the
    // default probe reads every edit unit up to the first caption.
    cases.push_back({"only_at_3_default_step", 12, only3, nullptr, {3}});
    cases.push_back({"only_at_3_step_1", 12, only3, "1", {3}});
    cases.push_back({"only_at_3_step_2_misses_them", 12, only3, "2", {}});
    cases.push_back({"negative_step_probes_every_unit", 12, only3, "-4", {3}});
    cases.push_back({"start_late_default_step", 40, [](std::uint32_t u) { return From(u, 29); }, nullptr, {}});
    cases.back().delivered = {29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
    // Probed at 0, 4, ... 28, 32: found at 32, and then scanned from the first.
    cases.push_back({"start_late_step_4", 40, [](std::uint32_t u) { return From(u, 29); }, "4", {}});
    cases.back().delivered = cases[cases.size() - 2].delivered;
    cases.push_back({"start_late_stop_early_step_4", 40,
                     [](std::uint32_t u) { return u >= 29 && u < 31 ? From(u, 29) : std::vector<AncPacket>{}; }, "4",
                     {}});
    cases.push_back({"gaps", 16,
                     [](std::uint32_t u) {
                         return u % 5 == 2 ? std::vector<AncPacket>{} : std::vector<AncPacket>{UnitCaption(u)};
                     },
                     nullptr, {0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15}});
    cases.push_back({"no_packets_at_all", 8, [](std::uint32_t) { return std::vector<AncPacket>{}; }, nullptr, {}});
    return cases;
}

class CaptionPlaces : public CaptionSelectors, public ::testing::WithParamInterface<WhereCase> {};

TEST_P(CaptionPlaces, TheScanDeliversEveryEditUnitWithACaption)
{
    const WhereCase& c = GetParam();
    if (c.step)
        VexiloHost::TestHost::SetSetting(kStepSetting, c.step);
    void* importer = OpenDescribed(CaptionedFile(c.units, c.packets));
    ASSERT_TRUE(importer);
    const Delivered d = ScanAll(importer);
    EXPECT_EQ(d.start, c.delivered.empty() ? hostsdk::kResultNoCaptions : hostsdk::kResultSuccess);
    EXPECT_EQ(d.units, c.delivered);
}

INSTANTIATE_TEST_SUITE_P(Files, CaptionPlaces, ::testing::ValuesIn(WhereCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptionSelectors, OnlyLine9Or10WithDid61Sdid01IsACaption)
{
    // Edit unit u: a packet on line 11, one with SDID 2, then on even units a
    // caption on line 10 and on odd units a second packet with SDID 2 only.
    const FixtureSpec spec = CaptionedFile(10, [](std::uint32_t u) {
        AncPacket other = UnitCaption(u, 9);
        other.sdid = 0x02;
        std::vector<AncPacket> packets = {UnitCaption(u, 11), other};
        if (u % 2 == 0)
            packets.push_back(UnitCaption(u, 10));
        packets.push_back(UnitCaption(u + 100, 10));
        return packets;
    });
    void* importer = OpenDescribed(spec);
    ASSERT_TRUE(importer);
    const Delivered d = ScanAll(importer);
    ASSERT_EQ(d.units, Range(0, 10));
    // The first caption of each edit unit.
    for (std::size_t i = 0; i < d.units.size(); ++i)
        EXPECT_EQ(d.bytes[i], Payload(UnitCaption(static_cast<std::uint32_t>(i % 2 == 0 ? i : i + 100), 10))) << i;

    const FixtureSpec none = CaptionedFile(6, [](std::uint32_t u) {
        AncPacket other = UnitCaption(u, 9);
        other.sdid = 0x02;
        return std::vector<AncPacket>{UnitCaption(u, 11), other};
    });
    EXPECT_EQ(ScanAll(OpenDescribed(none, "none.mxf")).start, hostsdk::kResultNoCaptions);
}

TEST_F(CaptionSelectors, ACaptionTrackInTheSecondEssenceContainerIsFound)
{
    FixtureSpec spec = CaptionedFile(12, [](std::uint32_t u) { return std::vector<AncPacket>{UnitCaption(u)}; });
    spec.sound.clear();
    spec.ancBodySID = 3;
    void* importer = OpenDescribed(spec);
    ASSERT_TRUE(importer);
    const Delivered d = ScanAll(importer);
    EXPECT_EQ(d.start, hostsdk::kResultSuccess);
    EXPECT_EQ(d.units, Range(0, 12));
    ASSERT_FALSE(d.bytes.empty());
    EXPECT_EQ(d.bytes[5], Payload(UnitCaption(5)));
}

TEST_F(CaptionSelectors, ACaptionTrackBesideAClipWrappedPictureIsFound)
{
    FixtureSpec spec = CaptionedFile(12, [](std::uint32_t u) { return std::vector<AncPacket>{UnitCaption(u)}; });
    spec.sound.clear();
    spec.wrapping = VexiloFixtures::Wrapping::Clip;
    spec.ancBodySID = 3;
    void* importer = OpenDescribed(spec);
    ASSERT_TRUE(importer);
    EXPECT_EQ(ScanAll(importer).units, Range(0, 12));
}

TEST_F(CaptionSelectors, NoCaptionTrackNoScan)
{
    FixtureSpec spec = CaptionedFile(6, nullptr);
    spec.ancTrack = false;
    EXPECT_EQ(ScanAll(OpenDescribed(spec)).start, hostsdk::kResultNoCaptions);
}

TEST_F(CaptionSelectors, AnElementIsCutToTheHostsCapacityBeforeItIsParsed)
{
    // Even edit units: a long packet on line 11 before the caption.
    const FixtureSpec spec = CaptionedFile(8, [](std::uint32_t u) {
        std::vector<AncPacket> packets;
        if (u % 2 == 0) {
            AncPacket filler;
            filler.line = 11;
            filler.did = 0x41;
            filler.userData.assign(200, 0x10);
            packets.push_back(filler);
        }
        packets.push_back(UnitCaption(u));
        return packets;
    });
    void* importer = OpenDescribed(spec);
    ASSERT_TRUE(importer);
    EXPECT_EQ(ScanAll(importer).units, Range(0, 8));
    EXPECT_EQ(ScanAll(importer, 120).units, (std::vector<std::int64_t>{1, 3, 5, 7}));
}

// Elements whose counts, sizes and payloads lie, edit unit by edit unit; each
// gives a packet skipped, or what the element does hold.
std::vector<std::uint8_t> DamagedElement(std::uint32_t u)
{
    auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    std::vector<std::uint8_t> b = VexiloFixtures::AncElementBytes({UnitCaption(u)});
    switch (u % 8) {
    case 1:  // stride 0 with a huge count
        put32(b, 8, 0xffffffffu);
        put32(b, 12, 0);
        break;
    case 2:  // an array past the end of the element
        put32(b, 8, 0x00ffffffu);
        break;
    case 3:  // more samples than the array holds: the array is the payload
        b[6] = b[7] = 0xff;
        break;
    case 4:  // a packet count beyond the packets
        b[0] = b[1] = 0xff;
        break;
    case 5:  // too short for any packet
        b.resize(12);
        break;
    case 6:  // the array header of a lone packet cut
        b.resize(14);
        break;
    default:
        break;
    }
    return b;
}

TEST_F(CaptionSelectors, DamagedElementsAreSkippedOrGiveWhatTheyHold)
{
    FixtureSpec spec = CaptionedFile(16, nullptr);
    spec.ancElements = DamagedElement;
    void* importer = OpenDescribed(spec);
    ASSERT_TRUE(importer);
    const Delivered d = ScanAll(importer);
    EXPECT_EQ(d.units, (std::vector<std::int64_t>{0, 3, 4, 7, 8, 11, 12, 15}));
    ASSERT_EQ(d.bytes.size(), 8u);
    EXPECT_EQ(d.bytes[0], Payload(UnitCaption(0)));
    // The whole padded array of the packet that claims more samples.
    std::vector<std::uint8_t> padded = Payload(UnitCaption(3));
    padded.resize((padded.size() + 3) / 4 * 4, 0);
    EXPECT_EQ(d.bytes[1], padded);
}

TEST_F(CaptionSelectors, AFileStillBeingWrittenIsNotScanned)
{
    FixtureSpec spec = CaptionedFile(10, [](std::uint32_t u) { return std::vector<AncPacket>{UnitCaption(u)}; });
    spec.index = VexiloFixtures::IndexKind::None;
    spec.footer = false;
    spec.footerPointerInHeader = false;
    spec.rip = VexiloFixtures::RipKind::Absent;
    spec.headerStatus = VexiloFixtures::Status::OpenIncomplete;
    void* importer = OpenDescribed(spec, "growing.mxf");
    ASSERT_TRUE(importer);
    CaptionScan scan(*mHost, importer);
    EXPECT_EQ(scan.Start(), hostsdk::kResultNoCaptions);
    EXPECT_FALSE(scan.Scanner());
    EXPECT_TRUE(scan.Guarded());
}

}  // namespace
