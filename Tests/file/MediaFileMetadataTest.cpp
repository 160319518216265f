// The file-level metadata a media file descriptor reads: the HDR mastering
// display of a generic-stream partition before the footer, and P2 descriptive
// metadata in the header partition.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "MXF/SDK/KLV/Writing.h"
#include "MXF/SDK/DataIO/MemoryDataSink.h"
#include "file/HDRMasterData.h"
#include "file/MediaFileDescriptor.h"
#include "fixtures/CodingFixtures.h"
#include "fixtures/FixtureLayout.h"
#include "fixtures/FixturePresets.h"
#include "support/Files.h"
#include "support/TestMedia.h"
#include "support/core/Dictionaries.h"
#include "support/core/SharedTables.h"

namespace {

using namespace VexiloFixtures;
using Vexilo::HDRMasterData;
using Vexilo::MediaFileDescriptor;

std::shared_ptr<const HDRMasterData> Read(const std::string& xml, std::shared_ptr<const HDRMasterData> previous = {},
                                          bool* found = nullptr)
{
    std::shared_ptr<const HDRMasterData> result;
    const bool ok = Vexilo::ReadHDRMetadataDocument(xml, previous, result);
    if (found)
        *found = ok;
    return ok ? result : nullptr;
}

TEST(HDRMetadataDocument, PrimariesWhitePointAndTheExactPQText)
{
    const auto data = Read(DolbyEDRDocument());
    ASSERT_TRUE(data);
    float primaries[6];
    Vexilo::CopyPrimaries(*data, primaries);
    const float expected[6] = {0.708f, 0.292f, 0.131f, 0.046f, 0.170f, 0.797f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(primaries[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(data->mWhitePoint[0], 0.3127f);
    EXPECT_FLOAT_EQ(data->mWhitePoint[1], 0.3290f);
    EXPECT_TRUE(data->mPQ);

    for (const char* encoding : {"pq", "PQ ", " PQ", "HLG", ""}) {
        MasteringDisplay d;
        d.encoding = encoding;
        const auto other = Read(DolbyEDRDocument(d));
        ASSERT_TRUE(other) << encoding;
        EXPECT_FALSE(other->mPQ) << encoding;
    }
}

TEST(HDRMetadataDocument, PairsWithoutACommaOrANumberAreZero)
{
    MasteringDisplay d;
    d.red = "0.708";
    d.blue = "x,0.5";
    d.whitePoint = "0.3127;0.329";
    const auto data = Read(DolbyEDRDocument(d));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->mRed[0], 0.0f);
    EXPECT_EQ(data->mRed[1], 0.0f);
    EXPECT_EQ(data->mBlue[0], 0.0f);
    EXPECT_FLOAT_EQ(data->mBlue[1], 0.5f);
    EXPECT_EQ(data->mWhitePoint[0], 0.0f);
    EXPECT_FLOAT_EQ(data->mGreen[1], 0.797f);
}

// Without Primaries the earlier record is kept and its white point and PQ flag
// are read anew; without an earlier record there is nothing to fill.
TEST(HDRMetadataDocument, WithoutPrimariesTheEarlierRecordGoesOn)
{
    auto earlier = std::make_shared<HDRMasterData>();
    earlier->mRed[0] = 0.5f;
    MasteringDisplay d;
    d.primaries = false;
    d.encoding = "HLG";
    bool found = false;
    const auto data = Read(DolbyEDRDocument(d), earlier, &found);
    ASSERT_TRUE(found && data);
    EXPECT_EQ(data->mRed[0], 0.5f);
    EXPECT_FLOAT_EQ(data->mWhitePoint[0], 0.3127f);
    EXPECT_FALSE(data->mPQ);
    EXPECT_EQ(earlier->mWhitePoint[0], 0.0f);  // a new record, not the old one changed

    EXPECT_FALSE(Read(DolbyEDRDocument(d), nullptr, &found));
    EXPECT_TRUE(found);
}

TEST(HDRMetadataDocument, DocumentsThatDoNotParseOrLackThePathFindNothing)
{
    const std::string entity = "<!DOCTYPE DolbyLabsMDF [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n";
    const std::string cases[] = {
        "",
        "<DolbyLabsMDF><PluginNode><DolbyEDR>",
        "<DolbyLabsMDF><PluginNode><DolbyEDR><Characteristics/></DolbyEDR></PluginNode></DolbyLabsMDF>",
        // The path from the root element, not from the document.
        "<PluginNode><DolbyEDR><Characteristics><MasteringDisplay/></Characteristics></DolbyEDR></PluginNode>",
        DolbyEDRDocument({}, entity),
        DolbyEDRDocument({}, "<!DOCTYPE DolbyLabsMDF SYSTEM \"http://example.invalid/x.dtd\">\n"),
    };
    for (const std::string& xml : cases) {
        bool found = true;
        Read(xml, nullptr, &found);
        EXPECT_FALSE(found) << xml;
    }
}

class MediaFileMetadata : public ::testing::Test {
protected:
    void SetUp() override { VexiloTest::RegisterBuildDictionaries(); }
    void TearDown() override { VexiloTest::UnregisterDictionaries(); }

    std::shared_ptr<MediaFileDescriptor> Open(const FixtureSpec& spec, const std::string& name = "a.mxf")
    {
        return Open(BuildFixture(spec).bytes, name);
    }
    std::shared_ptr<MediaFileDescriptor> Open(const std::vector<std::uint8_t>& bytes, const std::string& name = "a.mxf")
    {
        const std::filesystem::path path = mDir / name;
        VexiloTest::WriteFileBytes(path, bytes);
        VexiloTest::ForgetSharedTables(path);
        auto file = std::make_shared<MediaFileDescriptor>(VexiloTest::Utf16Path(path), 0);
        EXPECT_TRUE(file->OpenFile());
        return file;
    }

    VexiloTest::TempDir mDir;
};

FixtureSpec WithHDR(const std::string& document)
{
    FixtureSpec spec = LongGop(5);
    spec.genericStream = GenericStreamDocument(document);
    return spec;
}

TEST_F(MediaFileMetadata, HDRDataFromTheGenericStreamBeforeTheFooter)
{
    const auto file = Open(WithHDR(DolbyEDRDocument()));
    float primaries[6] = {};
    float white[2] = {};
    EXPECT_FALSE(file->GetHDRPrimaries(primaries));
    EXPECT_FALSE(file->IsHDRTransferPQ());
    ASSERT_TRUE(file->LocateGlobalHDRData());
    ASSERT_TRUE(file->GetHDRPrimaries(primaries));
    EXPECT_FLOAT_EQ(primaries[2], 0.131f);
    ASSERT_TRUE(file->GetHDRWhitePoint(white));
    EXPECT_FLOAT_EQ(white[1], 0.329f);
    EXPECT_TRUE(file->IsHDRTransferPQ());
}

TEST_F(MediaFileMetadata, NoHDRDataWithoutAGenericStreamBeforeTheFooter)
{
    // A body partition before the footer; no footer at all; a footer-less
    // growing file; a document that is not the HDR metadata.
    FixtureSpec body = LongGop(6, IndexPlace::Footer, 3);
    FixtureSpec growing = Growing(LongGop(5));
    FixtureSpec other = WithHDR("<Other/>");
    for (const auto& [name, spec] : {std::pair<const char*, FixtureSpec>{"body.mxf", body},
                                    {"growing.mxf", growing}, {"other.mxf", other}}) {
        SCOPED_TRACE(name);
        const auto file = Open(spec, name);
        EXPECT_FALSE(file->LocateGlobalHDRData());
        EXPECT_FALSE(file->IsHDRTransferPQ());
    }
}

// The HDR packet's declared length is the file's: one longer than the file, or
// than any document, is not read into memory.
TEST_F(MediaFileMetadata, AnHDRPacketLongerThanItsKLVIsNotRead)
{
    Fixture f = BuildFixture(WithHDR(DolbyEDRDocument()));
    const std::string marker = "<?xml";
    auto at = std::search(f.bytes.begin(), f.bytes.end(), marker.begin(), marker.end());
    ASSERT_NE(at, f.bytes.end());
    // The 4-byte BER length just before the value.
    auto length = at - 4;
    for (std::uint32_t declared : {0x7fffffffu, 0x01100000u}) {
        const std::uint8_t ber[4] = {0x83, std::uint8_t(declared >> 16), std::uint8_t(declared >> 8),
                                     std::uint8_t(declared)};
        std::copy(ber, ber + 4, length);
        const auto file = Open(f.bytes, "long" + std::to_string(declared) + ".mxf");
        EXPECT_FALSE(file->LocateGlobalHDRData());
    }
}

TEST_F(MediaFileMetadata, TheHDRRecordIsReplacedWhileReadersReadIt)
{
    const auto file = Open(WithHDR(DolbyEDRDocument()));
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            float primaries[6];
            if (file->GetHDRPrimaries(primaries) && primaries[0] != 0.708f)
                ++torn;
        }
    });
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(file->LocateGlobalHDRData());
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

const std::string kP2Document = "<?xml version=\"1.0\"?><P2Main><ClipContent><Codec>AVC-Intra_LT</Codec></ClipContent></P2Main>";

TEST_F(MediaFileMetadata, P2DescriptiveMetadataInTheHeaderPartition)
{
    FixtureSpec spec = LongGop(5);
    spec.headerKLVs.push_back(P2DescriptiveMetadata(kP2Document));
    std::string found;
    ASSERT_TRUE(Open(spec)->LocateP2DescriptiveMetadata(found));
    EXPECT_EQ(found, kP2Document);
    EXPECT_FALSE(Open(LongGop(5), "none.mxf")->LocateP2DescriptiveMetadata(found));
}

// The search reads keys only where KLVs begin: byte 32768 inside another KLV's
// value is not the start of one, even when its bytes look like the key.
TEST_F(MediaFileMetadata, P2SearchStartsOnKLVBoundaries)
{
    FixtureSpec spec = LongGop(5);
    const PlacedKLV fake = P2DescriptiveMetadata("<fake/>", 0);
    MXF::SDK::DataIO::Memory::MemoryDataSink fakeBytes;
    MXF::SDK::KLV::writePacket(fakeBytes, fake.key, fake.value, 4);
    // A dark KLV from byte 30000 whose value holds the fake at byte 32768.
    PlacedKLV dark;
    dark.key = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x01, 0x0f, 0x7e, 0x7e, 0x7e, 0x00, 0x00, 0x00, 0x00};
    dark.keyOffset = 30000;
    dark.value.assign(6000, 0);
    std::copy(fakeBytes.data(), fakeBytes.data() + fakeBytes.size(), dark.value.begin() + (32768 - 30020));
    spec.headerKLVs.push_back(dark);
    spec.headerKLVs.push_back(P2DescriptiveMetadata(kP2Document, 40000));
    std::string found;
    ASSERT_TRUE(Open(spec)->LocateP2DescriptiveMetadata(found));
    EXPECT_EQ(found, kP2Document);
}

// The search ends where the first body partition's essence begins.
TEST_F(MediaFileMetadata, P2SearchStopsAtTheFirstEssence)
{
    Fixture f = BuildFixture(LongGop(5));
    const PlacedKLV p2 = P2DescriptiveMetadata(kP2Document);
    // The first essence element (a system-item-free picture element) gets the
    // P2 key: it starts exactly at the body partition's essence.
    const WrittenElement& first = f.layout.elements.front();
    std::copy(p2.key.data(), p2.key.data() + 16, f.bytes.begin() + static_cast<std::ptrdiff_t>(first.keyOffset));
    std::string found;
    EXPECT_FALSE(Open(f.bytes)->LocateP2DescriptiveMetadata(found));
}

}  // namespace
