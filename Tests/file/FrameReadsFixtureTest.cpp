/*
 * Writes small MXF files, spoils or cuts some of them, and checks what the frame reading calls
 * answer. A fixture layout records where each element was written, and the answers are compared
 * with it or with the bytes on disk. Many tests run twice, since a file hands out a library reader
 * until LoadIndexTable makes it change to the index-based one, and both must agree. Further tests
 * cover the waiting gates, constant-size essence, data and sound tracks, and reads from several
 * threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "IndexTestFiles.h"
#include "MXF/SDK/IndexTables/IndexSegmentData.h"
#include "MXF/SDK/KLV/Packet.h"
#include "support/Files.h"
#include "support/core/Dictionaries.h"
#include "essence/IRawFrameIndex.h"
#include "file/MediaFileDescriptor.h"
#include "fixtures/FixtureLayout.h"
#include "fixtures/Mpeg2Samples.h"
#include "index/ElementReadersIndexBased.h"
#include "index/ElementReadersPictureType.h"
#include "index/IndexTable.h"
#include "support/TestMedia.h"

// Frame reads of written files: indexes that mislabel B pictures, files cut
// short or still growing, and damaged or lying KLVs, which must fail cleanly.

using namespace IndexTest;
using Vexilo::MediaFileDescriptor;
using VexiloFixtures::FixtureSpec;
using VexiloFixtures::IndexKind;
using VexiloFixtures::RipKind;
using VexiloFixtures::Status;

namespace {

// Registers the dictionaries before each test body and removes them after it. GoogleTest makes a
// new fixture object for each test, so each has a temporary directory of its own and file names
// may repeat between tests.
class FrameReadsFixture : public ::testing::Test {
protected:
    void SetUp() override { VexiloTest::RegisterBuildDictionaries(); }
    void TearDown() override { VexiloTest::UnregisterDictionaries(); }

    std::shared_ptr<MediaFileDescriptor> Open(const std::filesystem::path& path, std::uint64_t start = 0)
    {
        auto file = std::make_shared<MediaFileDescriptor>(VexiloTest::Utf16Path(path), start);
        // Only an EXPECT, because an ASSERT cannot be used in a function that returns a value.
        // After a failed open the test is marked as failed but goes on with the unopened file.
        EXPECT_TRUE(file->OpenFile());
        return file;
    }

    VexiloTest::TempDir mDir;
};

// A long-GOP MPEG-2 file of open GOPs (the sample stream: I P B B ..., then
// I B B P ...), 25 frames, one sound track.
FixtureSpec LongGopFile(std::uint32_t units = 25)
{
    FixtureSpec spec;
    spec.editUnits = units;
    spec.sound = {VexiloFixtures::SoundTrack()};
    return spec;
}

// The same as a writer leaves it while still writing: no index, no footer, no RIP.
FixtureSpec UnfinishedFile(std::uint32_t units)
{
    // With no index stored in the file, the reading code has to find the frames from the elements
    // themselves. The tests use this to reach the paths that an indexed file would not take.
    FixtureSpec spec = LongGopFile(units);
    spec.index = IndexKind::None;
    spec.footer = false;
    spec.footerPointerInHeader = false;
    spec.rip = RipKind::Absent;
    spec.headerStatus = Status::OpenIncomplete;
    return spec;
}

// Keeps the elements of the first track, which is the picture track in these layouts. There is one
// for each edit unit, in file order, so callers use the frame number as the index into the result.
std::vector<VexiloFixtures::WrittenElement> PictureElements(const VexiloFixtures::FixtureLayout& layout)
{
    std::vector<VexiloFixtures::WrittenElement> pictures;
    for (const auto& e : layout.elements)
        if (e.trackNumber == layout.tracks.front().trackNumber)
            pictures.push_back(e);
    return pictures;
}

bool IsIndexBased(MediaFileDescriptor& file)
{
    // The reader in use sits inside the picture type wrapper, so two casts are needed: one for the
    // wrapper and one for what it holds. A null reader gives false, since dynamic_cast passes null
    // through.
    auto* wrapper = dynamic_cast<Vexilo::PictureTypeElementReader*>(file.GetVideoElementReader());
    return wrapper && dynamic_cast<Vexilo::CustomIndexBasedElementReader*>(&wrapper->Inner());
}

void Overwrite(const std::filesystem::path& path, std::uint64_t offset, const std::vector<std::uint8_t>& bytes)
{
    // Opening for both input and output keeps the existing content, where output alone would empty
    // the file. The file must already exist. Writing at its end makes it longer, which the test of
    // the huge picture relies on.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every frame answers a result code, never throws; those that answer 0 give the
// bytes the file holds there.
void ExpectCleanAnswers(MediaFileDescriptor& file, const std::filesystem::path& path, std::int64_t frames)
{
    // Runs from one before the first frame to two past the last. For 25 frames that is -1 to 26,
    // so -1, 25 and 26 are asked for as well.
    for (std::int64_t p = -1; p <= frames + 1; ++p) {
        std::uint64_t size = 0, offset = 0;
        // Set beforehand so that the check below has a defined value to look at even if the call
        // throws.
        std::int32_t result = Vexilo::kFrameNotReachable;
        EXPECT_NO_THROW(result = file.GetSDKFrameInfo(p, size, offset)) << p;
        EXPECT_TRUE(result == Vexilo::kFrameFound || result == Vexilo::kFrameNotReachable) << p;
        std::vector<std::uint8_t> bytes;
        std::uint64_t read = 0;
        // The read is a separate call and may fail where the location was found, for example when
        // the file ends inside the picture. Both results are therefore judged on their own.
        EXPECT_NO_THROW(result = file.ReadCompressedFrame(p, bytes, read)) << p;
        if (result == Vexilo::kFrameFound) {
            EXPECT_EQ(bytes.size(), read);
            // The offset comes from GetSDKFrameInfo and the bytes from ReadCompressedFrame, so
            // this also proves that the two calls mean the same place in the file.
            EXPECT_TRUE(bytes == ReadBytes(path, offset, static_cast<std::size_t>(read))) << p;
        } else {
            // A failed read must not leave part of a frame in the buffer.
            EXPECT_TRUE(bytes.empty());
        }
    }
}

}  // namespace

TEST_F(FrameReadsFixture, BPicturesTheIndexCallsPredictedAreToldByTheirPictureHeaders)
{
    // As GStreamer writes MPEG-2: key frames 0x80, every other picture 0x20,
    // no temporal offsets.
    auto fixture = VexiloFixtures::BuildFixture(LongGopFile());
    // Changes the index entries before the file is written; the pictures themselves stay as they
    // were. The index and the picture headers now disagree about the B pictures.
    PatchSegments(fixture, [](MXF::SDK::IndexTables::IndexSegmentData& data, std::size_t) {
        for (auto& entry : data.entries) {
            entry.flags = entry.keyFrameOffset == 0 ? 0x80 : 0x20;
            entry.temporalOffset = 0;
        }
    });
    const auto path = mDir / "gst-flags.mxf";
    VexiloTest::WriteFileBytes(path, fixture.bytes);
    const auto& frames = VexiloFixtures::LongGopFrames();

    for (const bool indexBased : {false, true}) {
        SCOPED_TRACE(indexBased ? "index-based reader" : "library reader");
        // Opened anew for each pass, because loading the index changes which reader the file hands
        // out.
        auto file = Open(path);
        if (indexBased)
            file->LoadIndexTable(1, true);
        ASSERT_EQ(IsIndexBased(*file), indexBased);
        MXF::SDK::MXFIO::ElementReader* reader = file->GetVideoElementReader();
        ASSERT_TRUE(reader);
        ASSERT_TRUE(reader->seek(0));
        bool leadingBSkipped = false;
        for (std::size_t u = 0; u < 25; ++u) {
            SCOPED_TRACE("unit " + std::to_string(u));
            MXF::SDK::MXFIO::ElementRecord record;
            ASSERT_TRUE(reader->nextEditUnit(0, record));
            // The sample pictures repeat for as long as the file lasts, so the unit number is
            // wrapped to find the one that was written.
            const auto& frame = frames[u % frames.size()];
            // Keeps the two prediction bits and drops the rest. A key frame's 0x80 becomes 0x00, a
            // P picture stays 0x20, and a B picture, which the index also calls 0x20, must come
            // out as 0x30.
            const std::uint8_t prediction = record.flags & 0x30;
            EXPECT_EQ(prediction, frame.type == 'B' ? 0x30 : frame.type == 'P' ? 0x20 : 0x00);
            if (frame.type != 'I') {
                EXPECT_EQ(record.temporalReference, frame.temporalReference);
            }
            // The leading B pictures of the open GOP at unit 10 are what a GOP
            // read skips: both prediction flags, before the GOP's first P picture.
            if (u == 11 || u == 12)
                leadingBSkipped = prediction == 0x30;
        }
        EXPECT_TRUE(leadingBSkipped);
    }

    // An index that marks B pictures is trusted: no picture header is read.
    const auto plain = mDir / "plain.mxf";
    VexiloFixtures::WriteFixture(plain, LongGopFile());
    auto file = Open(plain);
    auto* wrapper = dynamic_cast<Vexilo::PictureTypeElementReader*>(file->GetVideoElementReader());
    ASSERT_TRUE(wrapper);
    // Three units are enough: the stream starts I, P, B, so the third entry is the first one that
    // marks a B picture, and the wrapper has stopped checking by then.
    for (int u = 0; u < 3; ++u) {
        MXF::SDK::MXFIO::ElementRecord record;
        ASSERT_TRUE(wrapper->nextEditUnit(0, record));
    }
    EXPECT_FALSE(wrapper->IsChecking());
}

TEST_F(FrameReadsFixture, ReaderChosenBeforeTheIndexGivesWayToTheIndexBasedOne)
{
    const auto path = mDir / "unfinished.mxf";
    const auto layout = VexiloFixtures::WriteFixture(path, UnfinishedFile(25));
    auto file = Open(path);
    std::uint64_t size = 0, offset = 0;
    // An analysis reads frame information before the index is loaded.
    ASSERT_EQ(file->GetSDKFrameInfo(3, size, offset), Vexilo::kFrameFound);
    // The call above has already made the file settle on the library reader. Without that earlier
    // read, the test would not show that a reader in use is exchanged.
    EXPECT_FALSE(IsIndexBased(*file));
    file->LoadIndexTable(1, true);
    EXPECT_TRUE(IsIndexBased(*file));
    const auto pictures = PictureElements(layout);
    ASSERT_EQ(pictures.size(), 25u);
    for (std::size_t p = 0; p < pictures.size(); ++p) {
        ASSERT_EQ(file->GetSDKFrameInfo(static_cast<std::int64_t>(p), size, offset), Vexilo::kFrameFound) << p;
        // Frame information points at the value, behind the key and the length field, so it is
        // compared with the value offset and not with the key offset.
        EXPECT_EQ(offset, pictures[p].valueOffset) << p;
        EXPECT_EQ(size, pictures[p].valueLength) << p;
    }
}

TEST_F(FrameReadsFixture, GrowingFileGivesTheCompleteFramesPresent)
{
    // The complete file is built once in memory, and each pass writes a longer beginning of it, as
    // a reader would see it at different moments of the recording.
    const auto full = VexiloFixtures::BuildFixture(UnfinishedFile(60));
    const auto pictures = PictureElements(full.layout);
    const auto path = mDir / "growing.mxf";
    for (const double share : {0.35, 0.7, 1.0}) {
        SCOPED_TRACE(share);
        const std::size_t size = static_cast<std::size_t>(share * double(full.bytes.size()));
        VexiloTest::WriteFileBytes(path, std::vector<std::uint8_t>(full.bytes.begin(), full.bytes.begin() + static_cast<std::ptrdiff_t>(size)));
        // Whole content packages: every element of the edit unit in the file.
        std::int64_t whole = 0;
        // Counts the edit units from the start and stops at the first incomplete one. If the cut
        // falls in the sound element of unit 20, the result is 20, although picture 20 is there in
        // full.
        for (std::int64_t u = 0; u < 60; ++u) {
            bool all = true;
            // Elements of other edit units pass unchecked; those of unit u must end at or before
            // the cut.
            for (const auto& e : full.layout.elements)
                all = all && (e.editUnit != u || e.valueOffset + e.valueLength <= size);
            if (!all)
                break;
            whole = u + 1;
        }
        auto file = Open(path);
        file->LoadIndexTable(1, true);
        std::shared_ptr<Vexilo::IndexTable> table = file->GetIndexTable();
        // The duration is compared only after the refresh, which brings the table up to what the
        // file holds now.
        table->Refresh();
        ASSERT_EQ(static_cast<std::int64_t>(table->GetDuration()), whole);
        ASSERT_TRUE(IsIndexBased(*file));
        for (std::int64_t p = 0; p < whole; ++p) {
            std::uint64_t frameSize = 0, offset = 0;
            ASSERT_EQ(file->GetSDKFrameInfo(p, frameSize, offset), Vexilo::kFrameFound) << p;
            EXPECT_EQ(offset, pictures[static_cast<std::size_t>(p)].valueOffset) << p;
        }
        std::uint64_t frameSize = 0, offset = 0;
        // The first unit that is not complete must be refused. With the full file this is frame
        // 60, one past the last.
        EXPECT_EQ(file->GetSDKFrameInfo(whole, frameSize, offset), Vexilo::kFrameNotReachable);
        // Closed before the next pass writes the same path again.
        file->CloseFile();
    }
}

TEST_F(FrameReadsFixture, DamagedFramesFailCleanly)
{
    // One kind of damage with the name shown on failure. The damage is a plain function pointer,
    // so the lambdas capture nothing and get all they need from the path and the layout.
    struct Case {
        const char* name;
        void (*damage)(const std::filesystem::path& path, const VexiloFixtures::FixtureLayout& layout);
    };
    const Case cases[] = {
        {"cut inside a picture",
         [](const std::filesystem::path& path, const VexiloFixtures::FixtureLayout& layout) {
             const auto pictures = PictureElements(layout);
             // Leaves the key and the length of picture 7 intact but only half of its value, so
             // the length now promises more than the file has.
             std::filesystem::resize_file(path, pictures[7].valueOffset + pictures[7].valueLength / 2);
         }},
        {"picture longer than the file",
         [](const std::filesystem::path& path, const VexiloFixtures::FixtureLayout& layout) {
             // The BER length of picture 9 claims 16 MiB less one byte.
             const auto pictures = PictureElements(layout);
             // The key takes 16 bytes, so the length field starts right behind it. 0x83 says that
             // three length bytes follow, and ff ff ff makes 16777215.
             Overwrite(path, pictures[9].keyOffset + 16, {0x83, 0xff, 0xff, 0xff});
         }},
        {"key destroyed",
         [](const std::filesystem::path& path, const VexiloFixtures::FixtureLayout& layout) {
             const auto pictures = PictureElements(layout);
             // Only the key is wiped. The length and the value behind it stay as written, but
             // nothing marks them as a picture any more.
             Overwrite(path, pictures[5].keyOffset, std::vector<std::uint8_t>(16, 0x00));
         }},
        {"length field destroyed",
         [](const std::filesystem::path& path, const VexiloFixtures::FixtureLayout& layout) {
             const auto pictures = PictureElements(layout);
             // 0x8f announces fifteen length bytes, more than a 64-bit length can hold, so no
             // usable length can be read from here.
             Overwrite(path, pictures[4].keyOffset + 16, {0x8f, 0x01, 0x02, 0x03});
         }},
        {"picture header garbled",
         [](const std::filesystem::path& path, const VexiloFixtures::FixtureLayout& layout) {
             const auto pictures = PictureElements(layout);
             // The KLV stays whole, so the picture can still be located, but 64 bytes of ff hold
             // no MPEG start code and the picture header is gone. A successful read must return
             // these bytes as they are.
             Overwrite(path, pictures[12].valueOffset, std::vector<std::uint8_t>(64, 0xff));
         }},
    };
    for (const bool indexed : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (indexed ? ", indexed file" : ", unfinished file"));
            const auto path = mDir / "damaged.mxf";
            // Written again for each case, so that the damage of one case does not carry over into
            // the next.
            const auto layout = VexiloFixtures::WriteFixture(path, indexed ? LongGopFile() : UnfinishedFile(25));
            c.damage(path, layout);
            auto file = Open(path);
            // Asked once before the index is loaded and once after it, since loading may put
            // another reader in place and both have to cope with the same damage.
            ExpectCleanAnswers(*file, path, 25);
            file->LoadIndexTable(1, true);
            ExpectCleanAnswers(*file, path, 25);
        }
    }
}

TEST_F(FrameReadsFixture, ValueOfMoreThan32BitsIsNeverRead)
{
    // A picture element that claims 4 GiB and more, all of it in the (sparse)
    // file: the frame is located, but no buffer of a 32-bit size takes it.
    const auto path = mDir / "huge.mxf";
    const auto layout = VexiloFixtures::WriteFixture(path, UnfinishedFile(5));
    const auto pictures = PictureElements(layout);
    // The length is 4294967360, or 0x100000040. Cut to 32 bits it would be 64, so code that
    // narrowed it would take this for a tiny frame and read it without complaint.
    const std::uint64_t length = (std::uint64_t{1} << 32) + 64;
    std::vector<std::uint8_t> klv(ReadBytes(path, pictures[0].keyOffset, 16));
    // 0x88 says that eight length bytes follow. The loop writes them with the highest first: 00 00
    // 00 01 00 00 00 40. Key, this byte and the length make 16 + 1 + 8 = 25 bytes, the 25 used
    // below.
    klv.push_back(0x88);
    for (int shift = 56; shift >= 0; shift -= 8)
        klv.push_back(static_cast<std::uint8_t>(length >> shift));
    // The value begins with a real picture, so a reader that looks at the picture header finds a
    // valid one.
    const auto& first = VexiloFixtures::LongGopFrames().front().bytes;
    klv.insert(klv.end(), first.begin(), first.end());
    // The unfinished file has no footer or RIP, so the next content package can simply start at
    // its end.
    const std::uint64_t at = std::filesystem::file_size(path);
    Overwrite(path, at, klv);
    // Makes the file as long as the length field claims without writing the 4 GiB. The added part
    // reads as zeros.
    std::filesystem::resize_file(path, at + 25 + length);
    // The content package goes on with its sound element, as the others do.
    const auto& sound = layout.elements[1];
    // The copy below relies on the second element being sound. Copying a picture here would add
    // one more frame.
    ASSERT_NE(sound.trackNumber, layout.tracks.front().trackNumber);
    Overwrite(path, at + 25 + length,
              ReadBytes(path, sound.keyOffset, static_cast<std::size_t>(sound.valueOffset + sound.valueLength - sound.keyOffset)));

    for (const bool indexBased : {false, true}) {
        SCOPED_TRACE(indexBased ? "index-based reader" : "library reader");
        auto file = Open(path);
        if (indexBased)
            file->LoadIndexTable(1, true);
        std::uint64_t size = 0, offset = 0;
        // The file was written with units 0 to 4, so the added picture is frame 5.
        ASSERT_EQ(file->GetSDKFrameInfo(5, size, offset), Vexilo::kFrameFound);
        EXPECT_EQ(size, length);
        EXPECT_EQ(offset, at + 25);
        std::vector<std::uint8_t> bytes;
        // The answer differs from kFrameNotReachable: the frame exists and has a place, but its
        // bytes cannot be taken into memory.
        EXPECT_EQ(file->ReadCompressedFrame(5, bytes, size), Vexilo::kFrameBufferFailed);
        EXPECT_TRUE(bytes.empty());
        // The refusal must not spoil the file for later calls, so an ordinary frame is read
        // straight after it.
        ASSERT_EQ(file->ReadCompressedFrame(4, bytes, size), Vexilo::kFrameFound);
        EXPECT_EQ(size, pictures[4].valueLength);
    }
}

TEST_F(FrameReadsFixture, DataTrackPacketOfAnEditUnit)
{
    FixtureSpec spec = LongGopFile(10);
    spec.ancTrack = true;
    const auto path = mDir / "anc.mxf";
    const auto layout = VexiloFixtures::WriteFixture(path, spec);
    std::uint32_t ancTrack = 0;
    // The track number is taken from the layout by its kind, D for data, so the test does not
    // depend on where the writer puts that track.
    for (const auto& t : layout.tracks)
        if (t.kind == 'D')
            ancTrack = t.trackNumber;
    auto file = Open(path);
    for (const auto& e : layout.elements) {
        if (e.trackNumber != ancTrack)
            continue;
        std::unique_ptr<MXF::SDK::KLV::Packet> packet;
        file->ReadDataTrackPacket(packet, static_cast<std::uint64_t>(e.editUnit));
        ASSERT_TRUE(packet) << e.editUnit;
        // A packet is placed by its key, unlike frame information, which gives the offset of the
        // value.
        EXPECT_EQ(packet->keyAbsoluteOffset(), e.keyOffset);
        EXPECT_EQ(packet->length(), e.valueLength);
    }
    // A file without a data track gives nothing.
    const auto plain = mDir / "plain.mxf";
    VexiloFixtures::WriteFixture(plain, LongGopFile(5));
    std::unique_ptr<MXF::SDK::KLV::Packet> packet;
    Open(plain)->ReadDataTrackPacket(packet, 0);
    EXPECT_FALSE(packet);
}

TEST(FrameGates, FirstSynchronousCallerMakesTheGateAndAReleaseOpensAndErasesIt)
{
    // The path does not exist and the file is never opened; the gates work without it.
    MediaFileDescriptor file(u"/nowhere.mxf", 0);
    // Both flags start with the opposite of the expected answer, false here and true for the
    // second call, so the checks show that the call really sets them.
    bool first = false;
    const auto gate = file.TakeWaitingGate(7, first);
    ASSERT_TRUE(gate && first);
    EXPECT_FALSE(gate->IsOpen());
    bool again = true;
    // The second caller for frame 7 gets the same gate and is told that it is not the first.
    EXPECT_EQ(file.TakeWaitingGate(7, again), gate);
    EXPECT_FALSE(again);
    // A caller that found its frame in the cache leaves no gate behind.
    file.ReleaseWaitingGate(7);
    // The entry is erased, but the pointer held here still reaches the gate. A caller already
    // waiting on it can therefore see that it has opened.
    EXPECT_TRUE(gate->IsOpen());
    EXPECT_TRUE(file.WaitingGates().empty());
    // Frame 8 never had a gate. Releasing it does nothing and must not create an entry.
    file.ReleaseWaitingGate(8);
    EXPECT_TRUE(file.WaitingGates().empty());
}

namespace {

// A frame index of constant-size essence that answers frame f at 1000 f.
class FakeFrameIndex : public Vexilo::IRawFrameIndex {
public:
    // Ten frames, numbered 0 to 9 from the start of the essence, whatever number the file gives
    // its first frame.
    std::int64_t GetFrameCount() const override { return 10; }
    bool GetFrameLocation(std::int64_t frame, std::uint64_t& size, std::uint64_t& offset,
                          std::uint32_t& tag) const override
    {
        // Refuses frames outside 0 to 9 and leaves the caller's size and offset unchanged.
        if (frame < 0 || frame >= 10)
            return false;
        size = 1000;
        offset = 1000 * static_cast<std::uint64_t>(frame);
        tag = 0;
        return true;
    }
};

}  // namespace

TEST(FrameLocation, ConstantSizeEssenceIsLocatedByItsFrameIndexAlone)
{
    // The file does not even exist: no element reader can have been asked.
    MediaFileDescriptor file(u"/nowhere/constant.mxf", 100);
    Vexilo::VideoInfo info;
    info.mRawFrameIndex = std::make_shared<FakeFrameIndex>();
    file.SetVideoInfo(info);
    std::uint64_t size = 0, offset = 0;
    // The file starts at frame 100, so frame 103 is frame 3 of the index and lies at 3000. The
    // null reader would be of no use if the index were not asked.
    ASSERT_EQ(file.LocateFrame(nullptr, 103, size, offset), Vexilo::kFrameFound);
    EXPECT_EQ(size, 1000u);
    EXPECT_EQ(offset, 3000u);
    // Frame 99 becomes -1 and frame 110 becomes 10, just outside the index on either side.
    EXPECT_EQ(file.LocateFrame(nullptr, 99, size, offset), Vexilo::kFrameNotReachable);
    EXPECT_EQ(file.LocateFrame(nullptr, 110, size, offset), Vexilo::kFrameNotReachable);
}

TEST_F(FrameReadsFixture, ConstantSizeDurationSumsTheEssencePartitions)
{
    FixtureSpec spec;
    spec.editUnits = 25;
    spec.picture = VexiloFixtures::PictureKind::Mpeg2Intra;
    spec.index = IndexKind::CBE;
    spec.indexPlace = VexiloFixtures::IndexPlace::Header;
    // 25 units in partitions of 10 make three bodies of 10, 10 and 5. A duration taken from a
    // single partition would be 10 or 5 instead of 25.
    spec.editUnitsPerBodyPartition = 10;
    const auto path = mDir / "cbr.mxf";
    VexiloFixtures::WriteFixture(path, spec);
    auto file = Open(path);
    // Makes sure the file is really treated as constant size; without a fixed size per edit unit,
    // the duration below would not test the sum.
    ASSERT_NE(file->GetCBRBytesPerEditUnit(), 0u);
    std::int64_t duration = 0;
    ASSERT_EQ(file->GetDuration(duration), Vexilo::kFrameFound);
    EXPECT_EQ(duration, 25);
}

TEST_F(FrameReadsFixture, IndexEntryPastEveryBodyGivesNoFrame)
{
    // The last entry of the index points beyond the essence of the last body:
    // no partition holds it, and no other frame is given in its place.
    FixtureSpec spec = LongGopFile(20);
    // Gives two bodies, units 0 to 9 and 10 to 19, so there is an earlier partition that a
    // careless search might fall back to.
    spec.editUnitsPerBodyPartition = 10;
    auto fixture = VexiloFixtures::BuildFixture(spec);
    PatchSegments(fixture, [](MXF::SDK::IndexTables::IndexSegmentData& data, std::size_t) {
        // Start plus number of entries is 20 only in the segment that ends the index, so exactly
        // the entry of unit 19 is moved.
        if (!data.entries.empty() && data.startPosition + static_cast<std::int64_t>(data.entries.size()) == 20)
            data.entries.back().streamOffset += 100000;
    });
    const auto path = mDir / "past.mxf";
    VexiloTest::WriteFileBytes(path, fixture.bytes);
    auto table = OpenTable(path, false);
    OpenFile reader(path);
    std::uint8_t flags = 0;
    std::uint32_t distance = 0;
    // Frame 18 lies next to the moved entry and must still be found, which shows that the refusal
    // of frame 19 comes from its own offset alone.
    EXPECT_TRUE(table->GetVideoPacket(*reader.reader, 18, flags, distance));
    EXPECT_FALSE(table->GetVideoPacket(*reader.reader, 19, flags, distance));
}

TEST_F(FrameReadsFixture, ConcurrentReadsOfOneFileGiveTheirOwnBytes)
{
    FixtureSpec spec = LongGopFile(25);
    spec.ancTrack = true;
    const auto path = mDir / "shared.mxf";
    const auto layout = VexiloFixtures::WriteFixture(path, spec);
    const auto pictures = PictureElements(layout);
    auto file = Open(path);
    // The threads only count their failures. The verdict is given once, after they have all
    // finished.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Spreads the threads over the file: thread 0 starts at frame 0, thread 1 at 7 and
                // thread 5 at 10, because 35 wraps at 25.
                const std::size_t p = static_cast<std::size_t>((t * 7 + i) % 25);
                // Neighbouring threads are one step apart in the kind of call, so different calls
                // meet on the same file object.
                switch ((t + i) % 4) {
                case 0: {
                    std::vector<std::uint8_t> bytes;
                    std::uint64_t size = 0;
                    if (file->ReadCompressedFrame(static_cast<std::int64_t>(p), bytes, size) != Vexilo::kFrameFound ||
                        size != pictures[p].valueLength)
                        ++wrong;
                    break;
                }
                case 1: {
                    // RawMediaRead fills a buffer that the caller has already sized. The bytes are
                    // compared with the sample picture, so a read that landed at another thread's
                    // position would show up.
                    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(pictures[p].valueLength));
                    if (file->RawMediaRead(bytes.data(), bytes.size(), pictures[p].valueOffset) != Vexilo::kFrameFound ||
                        bytes != VexiloFixtures::LongGopFrames()[p % VexiloFixtures::LongGopFrames().size()].bytes)
                        ++wrong;
                    break;
                }
                case 2: {
                    std::int64_t duration = 0;
                    if (file->GetDuration(duration) != Vexilo::kFrameFound || duration != 25)
                        ++wrong;
                    break;
                }
                // The data track has a packet in each edit unit, so an empty answer counts as a
                // failure.
                default: {
                    std::unique_ptr<MXF::SDK::KLV::Packet> packet;
                    file->ReadDataTrackPacket(packet, p);
                    if (!packet)
                        ++wrong;
                    break;
                }
                }
            }
        });
    }
    // The threads use the file and the local lists by reference, so they must be joined before
    // this function ends.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(FrameReadsFixture, IndexBasedAudioReaderReadsEachTracksElement)
{
    FixtureSpec spec = LongGopFile(12);
    spec.sound = {{2, 24}, {1, 16}};
    const auto path = mDir / "audio.mxf";
    const auto layout = VexiloFixtures::WriteFixture(path, spec);
    auto table = OpenTable(path, false);
    OpenFile file(path);
    // Takes the reader out of the helper, as the audio readers made below share it. The helper's
    // own pointer is empty afterwards.
    auto reader = std::shared_ptr<Vexilo::CustomReader>(std::move(file.reader));
    for (std::uint32_t track = 0; track < 2; ++track) {
        SCOPED_TRACE(track);
        // Track 0 of the layout is the picture, so the sound tracks start at 1.
        const std::uint32_t number = layout.tracks[1 + track].trackNumber;
        std::vector<std::uint64_t> offsets;
        for (const auto& e : layout.elements)
            if (e.trackNumber == number)
                offsets.push_back(e.keyOffset);
        ASSERT_EQ(offsets.size(), 12u);
        // From edit unit 2 of the file on.
        Vexilo::CustomIndexBasedAudioElementReader audio(reader, table, 2);
        // Counts sound elements only, from 0: number 0 is the first sound track, not the picture
        // in front of it.
        audio.SetElementNumber(track);
        // Ten reads remain of twelve units when starting at unit 2. The first one must give
        // offsets[2].
        for (std::size_t p = 0; p < 10; ++p) {
            MXF::SDK::MXFIO::ElementRecord record;
            ASSERT_TRUE(audio.nextEditUnit(0, record)) << p;
            EXPECT_EQ(record.packet->keyAbsoluteOffset(), offsets[p + 2]) << p;
        }
        MXF::SDK::MXFIO::ElementRecord record;
        EXPECT_FALSE(audio.nextEditUnit(0, record));
        // At the table's duration: nothing, and the position stays.
        audio.seek(12);
        EXPECT_FALSE(audio.nextEditUnit(0, record));
        EXPECT_FALSE(record.packet);
        // A read that fails at the end does not move on, so the position is still 12.
        EXPECT_EQ(audio.Position(), 12u);
    }
}
