// The ancillary-data packet reader over written files: frame-wrapped content
// packages with and without an index, the 436M track in an essence container of
// its own beside frame- and clip-wrapped pictures, edit units without an element,
// reads past the end, and its file closed between reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "MXF/SDK/Essence/ElementRecord.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "file/MediaFileDescriptor.h"
#include "file/MediaPacketFile.h"
#include "file/PacketReaders.h"
#include "file/mxf/MXFHelpers.h"
#include "file/mxf/MXFUtility.h"
#include "fixtures/CaptionFixtures.h"
#include "fixtures/FixtureLayout.h"
#include "index/ANCPacketReader.h"
#include "support/Files.h"
#include "support/TestMedia.h"
#include "support/core/Dictionaries.h"

using Vexilo::ANCPacketReader;
using Vexilo::MediaFileDescriptor;
using Vexilo::MediaFileDescriptorPtr;
using VexiloFixtures::FixtureSpec;
using VexiloFixtures::WrittenElement;

namespace {

// One file layout for the parameterized test. The name becomes part of the test name, so it has to
// stay within letters, digits and underscores.
struct LayoutCase {
    const char* name;
    FixtureSpec spec;
    std::uint32_t container;  // the essence container of the ANC track
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// The common starting point of these tests: an ANC track and one sound track. Callers change
// single fields of the returned copy afterwards.
FixtureSpec Captioned(std::uint32_t units)
{
    FixtureSpec spec;
    spec.editUnits = units;
    spec.ancTrack = true;
    spec.sound = {VexiloFixtures::SoundTrack()};
    return spec;
}

std::vector<LayoutCase> Layouts()
{
    std::vector<LayoutCase> cases;
    cases.push_back({"frame_wrapped_indexed", Captioned(20), 0});
    {
        FixtureSpec s = Captioned(20);
        s.index = VexiloFixtures::IndexKind::None;
        // 20 edit units do not divide evenly by 7, so the partitions hold 7, 7 and 6, and reading
        // in order has to cross from one to the next without an index.
        s.editUnitsPerBodyPartition = 7;
        cases.push_back({"frame_wrapped_unindexed_partitions", s, 0});
    }
    {
        FixtureSpec s = Captioned(20);
        s.systemItems = true;
        s.kag = 512;
        // Gives partitions of 6, 6, 6 and 2 edit units, this time with index tables spread over
        // body and footer.
        s.editUnitsPerBodyPartition = 6;
        s.indexPlace = VexiloFixtures::IndexPlace::BodyAndFooter;
        cases.push_back({"system_items_kag_512_partitions", s, 0});
    }
    {
        FixtureSpec s = Captioned(20);
        s.sound.clear();
        // A body SID of its own moves the ANC track out of the picture's container. It then sits
        // in the second container, hence index 1 in this case and the next.
        s.ancBodySID = 3;
        cases.push_back({"own_container_beside_frame_wrapped_pictures", s, 1});
    }
    {
        FixtureSpec s = Captioned(20);
        s.sound.clear();
        s.wrapping = VexiloFixtures::Wrapping::Clip;
        s.ancBodySID = 5;
        cases.push_back({"own_container_beside_a_clip_wrapped_picture", s, 1});
    }
    return cases;
}

class ANCPacketReaderTest : public ::testing::Test {
protected:
    // Done anew for each test and undone after it, so no test leans on what an earlier one left
    // registered.
    void SetUp() override { VexiloTest::RegisterBuildDictionaries(); }
    void TearDown() override { VexiloTest::UnregisterDictionaries(); }

    // The file opened, with its video information's duration set as the
    // file-information request leaves it.
    MediaFileDescriptorPtr Open(const std::filesystem::path& path, std::int64_t duration)
    {
        auto file = std::make_shared<MediaFileDescriptor>(VexiloTest::Utf16Path(path), 0);
        // A fatal assertion needs a function that returns void, so a failed open is recorded here
        // and the test runs on with the closed file.
        EXPECT_TRUE(file->OpenFile());
        Vexilo::VideoInfo video;
        // The duration is taken from the caller and not checked against the file, which lets a
        // test claim more edit units than were written.
        video.mDuration = duration;
        video.mEditRateNumerator = 25;
        file->SetVideoInfo(video);
        return file;
    }

    // Goes from the partition metadata to the preface, from there to the data of the given
    // container, and then to the data track of its linked package. The result is null if the
    // container has no data or its package no data track. The caller does not own the track and
    // uses it while still holding the file.
    static const Vexilo::Structural::TimelineTrack* DataTrack(MediaFileDescriptor& file, std::uint32_t container)
    {
        const auto metadata = file.GetPartitionMetadata();
        const auto* preface = Vexilo::Structural::findPreface(metadata.get());
        const auto* data = Vexilo::GetEssenceContainerData(container, preface);
        return data ? MXFUtils::FindDataTrack(data->linkedPackage()) : nullptr;
    }

    // Finds the number of the data track first, then collects the elements with that number in the
    // order the layout lists them. Edit units written without an element have no entry, so an
    // index into the result equals the edit unit only in a file without gaps.
    static std::vector<WrittenElement> AncElements(const VexiloFixtures::FixtureLayout& layout)
    {
        std::uint32_t number = 0;
        for (const auto& t : layout.tracks)
            if (t.kind == 'D')
                number = t.trackNumber;
        std::vector<WrittenElement> elements;
        for (const auto& e : layout.elements)
            if (e.trackNumber == number)
                elements.push_back(e);
        return elements;
    }

    // GoogleTest builds a new fixture object for each test, so each gets its own directory and the
    // layout cases can all write "anc.mxf".
    VexiloTest::TempDir mDir;
};

class ANCPacketReaderLayouts : public ANCPacketReaderTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ANCPacketReaderLayouts, ReadsEveryEditUnitInOrderAndBySeek)
{
    const LayoutCase& c = GetParam();
    const auto path = mDir / "anc.mxf";
    const auto layout = VexiloFixtures::WriteFixture(path, c.spec);
    const auto elements = AncElements(layout);
    // Fatal, because the fixed indexes 7, 8 and 12 further down rely on one element per edit unit.
    ASSERT_EQ(elements.size(), c.spec.editUnits);
    const MediaFileDescriptorPtr file = Open(path, c.spec.editUnits);
    // The data track of any other container is not the one of the ANC container.
    if (c.container > 0) {
        EXPECT_FALSE(DataTrack(*file, 0));
    }
    auto reader = Vexilo::MakeANCPacketReader(file, c.container, DataTrack(*file, c.container));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->GetPacketCount(), c.spec.editUnits);
    EXPECT_EQ(reader->GetEditRate().numerator, 25);

    MXF::SDK::MXFIO::ElementRecord record;
    for (const WrittenElement& e : elements) {
        // A position of -1 means the edit unit after the last one read, or the first on a new
        // reader; a position from 0 up seeks.
        ASSERT_TRUE(reader->ReadPacketAt(record, -1)) << e.editUnit;
        ASSERT_TRUE(record.packet) << e.editUnit;
        EXPECT_EQ(record.position, static_cast<std::uint64_t>(e.editUnit));
        EXPECT_EQ(record.packet->keyAbsoluteOffset(), e.keyOffset);
        EXPECT_EQ(record.packet->length(), e.valueLength);
    }
    // After the last edit unit the read has to report the end, not repeat the last packet still
    // held in the record.
    EXPECT_FALSE(reader->ReadPacketAt(record, -1));

    // A seek, then on from there; a rewind starts again at the first.
    ASSERT_TRUE(reader->ReadPacketAt(record, 7));
    EXPECT_EQ(record.packet->keyAbsoluteOffset(), elements[7].keyOffset);
    ASSERT_TRUE(reader->ReadPacketAt(record, -1));
    EXPECT_EQ(record.packet->keyAbsoluteOffset(), elements[8].keyOffset);
    ASSERT_TRUE(reader->Rewind());
    ASSERT_TRUE(reader->ReadPacketAt(record, -1));
    EXPECT_EQ(record.packet->keyAbsoluteOffset(), elements[0].keyOffset);

    std::unique_ptr<MXF::SDK::KLV::Packet> packet;
    // The reader stands after edit unit 0 here, so this is a jump forward by the other read call,
    // which hands over a packet without a record.
    reader->ReadPacket(packet, 12);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->keyAbsoluteOffset(), elements[12].keyOffset);
}

// Layouts() runs while tests are being registered, before any SetUp, so it may build specs but
// must not need the dictionaries or a file.
INSTANTIATE_TEST_SUITE_P(Files, ANCPacketReaderLayouts, ::testing::ValuesIn(Layouts()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ANCPacketReaderTest, EditUnitsWithoutAnElementAreEmptyAndTheReadGoesOn)
{
    FixtureSpec spec = Captioned(16);
    // Captions from edit unit 5 on, with a gap at 9 and 10.
    spec.ancPackets = [](std::uint32_t u) -> std::vector<VexiloFixtures::AncPacket> {
        if (u < 5 || u == 9 || u == 10)
            return {};
        return {VexiloFixtures::CaptionPacket({0x96, 0x69, static_cast<std::uint8_t>(u)})};
    };
    const auto path = mDir / "gaps.mxf";
    const auto elements = AncElements(VexiloFixtures::WriteFixture(path, spec));
    const MediaFileDescriptorPtr file = Open(path, spec.editUnits);
    auto reader = Vexilo::MakeANCPacketReader(file, 0, DataTrack(*file, 0));
    ASSERT_TRUE(reader);
    std::vector<std::uint64_t> found;
    MXF::SDK::MXFIO::ElementRecord record;
    // An edit unit without an element still reads as true, with a null packet, so u counts the
    // gaps too and the loop stops at the end of the track alone.
    for (std::uint64_t u = 0; reader->ReadPacketAt(record, -1); ++u) {
        EXPECT_EQ(record.position, u);
        if (record.packet)
            found.push_back(record.position);
    }
    EXPECT_EQ(found, (std::vector<std::uint64_t>{5, 6, 7, 8, 11, 12, 13, 14, 15}));
    // An edit unit without an element reads as empty, also by seek.
    std::unique_ptr<MXF::SDK::KLV::Packet> packet;
    // The loop has run to the end of the track, so this seeks backwards into the gap.
    reader->ReadPacket(packet, 9);
    EXPECT_FALSE(packet);
    reader->ReadPacket(packet, 11);
    ASSERT_TRUE(packet);
    // The elements start at edit unit 5 and skip the gap: indexes 0 to 4 stand for edit units 5,
    // 6, 7, 8 and 11.
    EXPECT_EQ(packet->keyAbsoluteOffset(), elements[4].keyOffset);
}

TEST_F(ANCPacketReaderTest, AnEditUnitThatCannotBeReachedGivesNoPacketOfAnotherEditUnit)
{
    FixtureSpec spec = Captioned(10);
    const auto path = mDir / "short.mxf";
    VexiloFixtures::WriteFixture(path, spec);
    // The scan counts more packets than the file holds.
    const MediaFileDescriptorPtr file = Open(path, 40);
    auto reader = Vexilo::MakeANCPacketReader(file, 0, DataTrack(*file, 0));
    ASSERT_TRUE(reader);
    MXF::SDK::MXFIO::ElementRecord record;
    // A good read first, so that the record holds a packet and the reader a valid place before the
    // reads that must fail.
    ASSERT_TRUE(reader->ReadPacketAt(record, 3));
    std::unique_ptr<MXF::SDK::KLV::Packet> packet;
    // 25 is within the claimed 40 but beyond the 10 edit units written, so a check against the
    // packet count alone would let it through.
    reader->ReadPacket(packet, 25);
    EXPECT_FALSE(packet);
    EXPECT_FALSE(reader->ReadPacketAt(record, 30));
    // The record still held the packet of edit unit 3; a failed read has to clear it, or a caller
    // could take it for edit unit 30.
    EXPECT_FALSE(record.packet);
    // Reading on from the end of the essence ends the track.
    ASSERT_TRUE(reader->ReadPacketAt(record, 9));
    EXPECT_FALSE(reader->ReadPacketAt(record, -1));
}

TEST_F(ANCPacketReaderTest, AFileClosedBetweenReadsIsOpenedAgainAtTheSamePlace)
{
    const auto path = mDir / "reopen.mxf";
    const auto elements = AncElements(VexiloFixtures::WriteFixture(path, Captioned(12)));
    const MediaFileDescriptorPtr file = Open(path, 12);
    // A second descriptor for the same file. The test keeps a handle to it so that it can close
    // the file behind the reader's back.
    const MediaFileDescriptorPtr own = Vexilo::MakeOwnDescriptor(*file);
    auto reader = ANCPacketReader::Create(std::make_unique<Vexilo::MediaPacketFile>(own), 12, 0, DataTrack(*file, 0));
    ASSERT_TRUE(reader);
    MXF::SDK::MXFIO::ElementRecord record;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(reader->ReadPacketAt(record, -1));
    own->CloseFile();
    ASSERT_TRUE(reader->ReadPacketAt(record, -1));
    ASSERT_TRUE(record.packet);
    // Positions count from 0: the four reads before the close took 0 to 3, so the next one is 4.
    EXPECT_EQ(record.position, 4u);
    EXPECT_EQ(record.packet->keyAbsoluteOffset(), elements[4].keyOffset);
    EXPECT_TRUE(own->IsOpen());
    // The file the reader was made from was never moved or closed by it.
    EXPECT_TRUE(file->IsOpen());
}

TEST_F(ANCPacketReaderTest, NoReaderWithoutATrackOrAFileThatOpens)
{
    const auto path = mDir / "plain.mxf";
    VexiloFixtures::WriteFixture(path, Captioned(5));
    const MediaFileDescriptorPtr file = Open(path, 5);
    EXPECT_FALSE(Vexilo::MakeANCPacketReader(file, 0, nullptr));
    EXPECT_FALSE(Vexilo::MakeANCPacketReader(nullptr, 0, DataTrack(*file, 0)));
    auto missing = std::make_shared<MediaFileDescriptor>(VexiloTest::Utf16Path(mDir / "missing.mxf"), 0);
    // The track is a valid one from the other file, which leaves the failing open as the reason
    // for getting no reader.
    EXPECT_FALSE(Vexilo::MakeANCPacketReader(missing, 0, DataTrack(*file, 0)));
}

}  // namespace
