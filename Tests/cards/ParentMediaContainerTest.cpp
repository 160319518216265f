/*
 * Checks how a clip maps frames and audio positions to its segments, and which files and handles
 * stay open while it does. The fixture gives each segment its own copy of one media file, while
 * start and length come from the test, so the expected numbers follow from the layout written in
 * each test. Clips are opened with InitSegmentList before lookups, since that is what opens the
 * segments' files. Two tests work without a container: one drives the file list of a single
 * segment, the other a table of clip origins.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/OpenFiles.h"
#include "support/core/Dictionaries.h"
#include "cards/CardClipRecognisers.h"
#include "cards/ParentMediaContainer.h"
#include "essence/EssenceDescriptor.h"
#include "support/TestMedia.h"

using Vexilo::MediaSegment;
using Vexilo::MediaSegmentList;
using Vexilo::MediaSegmentPtr;
using Vexilo::ParentMediaContainer;
using VexiloTest::MediaPath;
using VexiloTest::Utf16Path;

namespace {

// An essence descriptor that stores two edit units per frame (field-based essence).
class TwoEditUnitsPerFrame : public Vexilo::EssenceDescriptor {
public:
    TwoEditUnitsPerFrame() : EssenceDescriptor({}) {}
    bool Analyze() override { return true; }
    Pointer Create(const Vexilo::EssenceDescriptorInfo&, Vexilo::ImageInfoRecord,
                   Vexilo::IEssenceDescriptorSupport*) const override
    {
        return nullptr;
    }
    // Frame 75 becomes edit unit 150; the halved numbers in FramesMapThroughTheEssenceDescriptor
    // come from this factor.
    std::int64_t FrameToEditUnit(std::int64_t frame) const override { return frame * 2; }
    const char* KindName() const override { return "two edit units per frame"; }
};

class ParentMediaContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VEXILO_NEEDS_MEDIA();
        VexiloTest::RegisterBuildDictionaries();
    }
    void TearDown() override { VexiloTest::UnregisterDictionaries(); }

    // A clip of segments (start, length) whose files are copies of one MXF file.
    MediaSegmentList Segments(const std::vector<std::pair<std::int64_t, std::int64_t>>& layout)
    {
        MediaSegmentList segments;
        for (const auto& [start, length] : layout) {
            // mFiles goes on counting across calls, so a second clip in the same test gets new
            // names (part3 after part0 to part2). copy_file throws if the target exists already.
            const auto path = mDir / ("part" + std::to_string(mFiles++) + ".mxf");
            std::filesystem::copy_file(MediaPath("variants/mpeg2_2s_no_rip.mxf"), path);
            segments.push_back(std::make_shared<MediaSegment>(Utf16Path(path), start, length));
        }
        return segments;
    }
    // Asks the data source for its handle, not the descriptor for IsOpen: a descriptor can stay
    // open while its handle is given back. A segment without a primary file counts as closed.
    static bool HandleOpen(const MediaSegmentPtr& segment)
    {
        const auto file = segment->GetPrimary();
        return file && file->GetDataSource() && file->GetDataSource()->IsFileOpen();
    }

    VexiloTest::TempDir mDir;
    int mFiles = 0;
};

}  // namespace

// Three files of 100, 50 and 70 edit units. A frame past the end, or in a gap
// after a segment, belongs with the segment it follows; only one before the
// first segment falls back to the first.
TEST_F(ParentMediaContainerTest, SegmentForFrame)
{
    ParentMediaContainer clip(Segments({{0, 100}, {100, 50}, {150, 70}}));
    ASSERT_TRUE(clip.InitSegmentList(u"unused"));
    EXPECT_EQ(clip.GetTotalDuration(), 220);
    const auto& segments = clip.GetSegments();
    // Frame and expected segment index, on both sides of each boundary: 99 is the last frame of
    // segment 0, 100 the first of segment 1.
    const std::pair<std::int64_t, std::size_t> cases[] = {{0, 0},   {99, 0},  {100, 1}, {149, 1},  {150, 2},
                                                          {219, 2}, {220, 2}, {5000, 2}, {-1, 0}};
    for (const auto& [frame, index] : cases)
        EXPECT_EQ(clip.SegmentForFrame(frame), segments[index]) << "frame " << frame;

    // Covers frames 10 to 19 and 40 to 49, so 5 lies before everything, 30 in the gap and 45 in
    // the second segment.
    ParentMediaContainer gapped(Segments({{10, 10}, {40, 10}}));
    ASSERT_TRUE(gapped.InitSegmentList(u"unused"));
    EXPECT_EQ(gapped.SegmentForFrame(5), gapped.GetSegments()[0]);
    EXPECT_EQ(gapped.SegmentForFrame(30), gapped.GetSegments()[0]);
    EXPECT_EQ(gapped.SegmentForFrame(45), gapped.GetSegments()[1]);
}

// Finding a frame's segment gives the handles of the other segments back.
TEST_F(ParentMediaContainerTest, OnlyTheSegmentInUseKeepsItsHandle)
{
    ParentMediaContainer clip(Segments({{0, 100}, {100, 50}, {150, 70}}));
    ASSERT_TRUE(clip.InitSegmentList(u"unused"));
    const auto& segments = clip.GetSegments();
    for (const auto& segment : segments)
        EXPECT_TRUE(HandleOpen(segment));
    // Taken while all three segments hold a handle, so the drop of 2 below comes from the lookup
    // alone; nothing else may open or close files in between.
    const std::size_t allOpen = VexiloTest::OpenFileDescriptorCount();
    // The middle segment is chosen so that both an earlier and a later one have to give their
    // handles back.
    EXPECT_EQ(clip.SegmentForFrame(149), segments[1]);
    EXPECT_FALSE(HandleOpen(segments[0]));
    EXPECT_TRUE(HandleOpen(segments[1]));
    EXPECT_FALSE(HandleOpen(segments[2]));
    EXPECT_EQ(VexiloTest::OpenFileDescriptorCount(), allOpen - 2);

    // Quieting a clip of several files only releases handles.
    clip.CloseAll();
    for (const auto& segment : segments) {
        EXPECT_FALSE(HandleOpen(segment));
        EXPECT_TRUE(segment->GetPrimary()->IsOpen());
    }
    // A reopen keeps the list and opens the same descriptors again.
    const auto first = segments[0]->GetPrimary();
    ASSERT_TRUE(clip.InitSegmentList(u"unused"));
    EXPECT_EQ(clip.GetSegments().size(), 3u);
    // The same pointer shows that the descriptor was reused, and the total of 220, not 440, that a
    // reopen does not add the lengths a second time.
    EXPECT_EQ(segments[0]->GetPrimary(), first);
    EXPECT_EQ(clip.GetTotalDuration(), 220);
}

TEST_F(ParentMediaContainerTest, SingleFileClip)
{
    const std::u16string path = Utf16Path(MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf"));
    // Without a segment list the clip makes one segment from the path, with start 0 and length 0.
    // The length does not limit the lookup: frame 1000 still finds it.
    ParentMediaContainer clip;
    ASSERT_TRUE(clip.InitSegmentList(path));
    ASSERT_EQ(clip.GetSegments().size(), 1u);
    const auto segment = clip.GetSegments()[0];
    EXPECT_EQ(segment->GetPath(), path);
    EXPECT_EQ(segment->GetStartPosition(), 0);
    EXPECT_EQ(segment->GetSegmentDuration(), 0);
    EXPECT_EQ(clip.SegmentForFrame(1000), segment);
    EXPECT_EQ(clip.GetPrimaryDescriptor(), segment->GetPrimary());
    EXPECT_EQ(clip.CountOpenFiles(), 1u);
    // Nothing known of the duration before an essence descriptor is chosen.
    EXPECT_EQ(clip.GetDuration(), 0);

    // Quieting a clip of one file closes it.
    clip.CloseAll();
    EXPECT_FALSE(segment->GetPrimary()->IsOpen());
    // The segment pointer was taken before the close, so the check after this also shows that the
    // reopen works on the same segment object.
    ASSERT_TRUE(clip.InitSegmentList(path));
    EXPECT_TRUE(segment->GetPrimary()->IsOpen());
}

// A segment that does not open ends the open; the later ones stay unopened and
// uncounted.
TEST_F(ParentMediaContainerTest, SegmentThatDoesNotOpen)
{
    MediaSegmentList segments = Segments({{0, 100}, {100, 50}, {150, 70}});
    const auto broken = mDir / "broken.mxf";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // clip opens the file.
    std::ofstream(broken) << "not MXF";
    segments[1] = std::make_shared<MediaSegment>(Utf16Path(broken), 100, 50);
    ParentMediaContainer clip(segments);
    EXPECT_FALSE(clip.InitSegmentList(u"unused"));
    // The segment that failed is still counted: 100 + 50 = 150, without the 70 of the third.
    EXPECT_EQ(clip.GetTotalDuration(), 150);
    EXPECT_EQ(segments[2]->GetPrimary(), nullptr);
    EXPECT_EQ(clip.GetDuration(), 150);
}

TEST_F(ParentMediaContainerTest, FilesOfASegment)
{
    MediaSegment segment(Utf16Path(MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf")), 0, 0);
    // Before Open there is no primary file to fall back on, so even index 0 gives null.
    EXPECT_EQ(segment.GetFile(0), nullptr);
    ASSERT_TRUE(segment.Open(segment.GetPath()));
    EXPECT_EQ(segment.GetFile(0), segment.GetPrimary());
    EXPECT_EQ(segment.GetFile(1), nullptr);
    EXPECT_EQ(segment.GetFile(-1), nullptr);
    EXPECT_EQ(segment.CountOpenFiles(), 1u);

    auto audio = std::make_shared<Vexilo::MediaFileDescriptor>(Utf16Path(MediaPath("audio/pcm16_opatom.mxf")), 0);
    segment.AddFile(audio);
    segment.AddFile(nullptr);
    // With a further file added, index 0 means that file and no longer the primary one. The count
    // below still takes in the primary, 1 + 1 = 2, and the null file adds nothing.
    EXPECT_EQ(segment.GetFile(0), audio);
    EXPECT_EQ(segment.GetFile(1), nullptr);
    EXPECT_EQ(segment.GetFile(2), nullptr);
    EXPECT_EQ(segment.CountOpenFiles(), 2u);
    // Opening again opens the further files too.
    ASSERT_TRUE(segment.Open(segment.GetPath()));
    EXPECT_TRUE(audio->IsOpen());
    segment.CloseFiles();
    EXPECT_FALSE(audio->IsOpen());
    EXPECT_FALSE(segment.GetPrimary()->IsOpen());
}

// Audio positions walk the sample counts of the segments' first files.
TEST_F(ParentMediaContainerTest, SegmentForPosition)
{
    ParentMediaContainer clip(Segments({{0, 25}, {25, 25}}));
    ASSERT_TRUE(clip.InitSegmentList(u"unused"));
    const auto& segments = clip.GetSegments();
    // Sample counts are set by hand because the lookup goes by them and not by the segments'
    // starts: segment 0 holds samples 0 to 999, segment 1 holds 1000 to 1499.
    for (const auto& [segment, samples] : {std::pair{segments[0], 1000}, std::pair{segments[1], 500}}) {
        Vexilo::AudioInfo audio;
        audio.mSampleCount = samples;
        segment->GetPrimary()->SetAudioInfo(audio);
    }
    // Position, expected segment and the position rewritten to count from that segment: 1200 -
    // 1000 = 200 in segment 1. Past the end (1500) or before the start (-3) the first segment is
    // given and the position stays as it was, unlike SegmentForFrame, which gives the last segment
    // past the end.
    const struct {
        std::int64_t position;
        std::size_t index;
        std::int64_t relative;
    } cases[] = {{0, 0, 0}, {999, 0, 999}, {1000, 1, 0}, {1200, 1, 200}, {1500, 0, 1500}, {-3, 0, -3}};
    for (const auto& c : cases) {
        // A copy, because SegmentForPosition changes its argument.
        std::int64_t position = c.position;
        EXPECT_EQ(clip.SegmentForPosition(position), segments[c.index]) << c.position;
        EXPECT_EQ(position, c.relative) << c.position;
    }
}

TEST(SpannedClipCandidate, FromIdentificationAndPattern)
{
    const std::u16string maker = u"Halvren Systems Incorporated";
    const std::u16string op1a = u"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.09.00";
    // Differs from op1a only in the 14th byte, 02 instead of 01.
    const std::u16string makerPattern = u"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.02.09.00";
    // P2 is enough with another maker and the plain pattern, while the named maker with that same
    // pattern is not. The last two rows show exact comparison: a trailing space in the maker's
    // name or a lower-case p2 fails even with the maker's pattern.
    const struct {
        Vexilo::ClipOrigin origin;
        bool candidate;
    } cases[] = {
        {{u"Anyone", u"P2", op1a, 2}, true},
        {{maker, u"Camera", op1a, 2}, false},
        {{maker, u"Camera", u"", 1}, true},
        {{maker, u"Camera", makerPattern, 0}, true},
        {{u"Halvren Systems Incorporated ", u"Camera", makerPattern, 1}, false},
        {{u"Other", u"p2", makerPattern, 1}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Vexilo::IsSpannedClipCandidate(c.origin), c.candidate);
}

// The chosen essence descriptor maps frames to edit units for the lookups and
// the duration; a clip of one file takes its duration from the descriptor.
TEST_F(ParentMediaContainerTest, FramesMapThroughTheEssenceDescriptor)
{
    // The odd total of 301 edit units is deliberate for the check below: at two per frame it holds
    // 150 whole frames, and the unit left over is dropped.
    ParentMediaContainer clip(Segments({{0, 150}, {150, 151}}));
    ASSERT_TRUE(clip.InitSegmentList(u"unused"));
    EXPECT_EQ(clip.GetDuration(), 301);
    auto descriptor = std::make_shared<TwoEditUnitsPerFrame>();
    clip.SetEssenceDescriptor(descriptor);
    EXPECT_EQ(clip.GetEssenceDescriptor(), descriptor);
    EXPECT_EQ(clip.GetDuration(), 150);
    // Frame 74 maps to edit unit 148, still in the first segment; frame 75 maps to 150, where the
    // second begins.
    EXPECT_EQ(clip.SegmentForFrame(74), clip.GetSegments()[0]);
    EXPECT_EQ(clip.SegmentForFrame(75), clip.GetSegments()[1]);

    ParentMediaContainer single;
    ASSERT_TRUE(single.InitSegmentList(Utf16Path(MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf"))));
    // The answer below is 25 and not 12, so the descriptor's duration is taken as it stands,
    // without the two-per-frame mapping.
    descriptor->mDuration = 25;
    single.SetEssenceDescriptor(descriptor);
    EXPECT_EQ(single.GetDuration(), 25);
}
