/*
 * Small MXF files are written to a temporary directory and put through the real descriptor
 * selection, so the choice is tested from bytes on disk to the fields of the chosen descriptor.
 * Select writes a spec to a new file and hands the path to SelectFile, which parses it, offers the
 * prototypes and returns the winner or an empty pointer. SelectFile also copies the support's
 * frames and read counts into the fixture, where a test can look at them once the support is gone.
 * The host image in mHost is shared by all selections of one test and is not reset between them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "FileSupport.h"
#include "MXF/SDK/Analyzers/MPEG2VideoEssenceAnalyzer.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "SelectionFixture.h"
#include "brellcore/debug/DebugDatabase.h"
#include "essence/EssenceDescriptorSelection.h"
#include "fixtures/FixtureLabels.h"
#include "fixtures/FixtureLayout.h"
#include "fixtures/Mpeg2Samples.h"
#include "essence/IMXEssenceDescriptor.h"
#include "support/core/MediaFile.h"
#include "support/TestMedia.h"

namespace {

using VexiloFixtures::FixtureSpec;

// This label and the next differ in the fifteenth byte alone, 03 against 02, so a mistake there
// changes which kind accepts the file.
const VexiloFixtures::Key k422LongGop = EssenceTest::Label("06.0e.2b.34.04.01.01.03.04.01.02.02.01.04.03.00");
const VexiloFixtures::Key kIFrame = EssenceTest::Label("06.0e.2b.34.04.01.01.03.04.01.02.02.01.04.02.00");
const VexiloFixtures::Key kIMX50 = EssenceTest::Label("06.0e.2b.34.04.01.01.01.04.01.02.02.01.02.01.01");
// Unlike the three coding labels above, this is the key of a descriptor set; it goes into
// pictureDescriptorKey and not into pictureCoding.
const VexiloFixtures::Key kCDCIKey = EssenceTest::Label("06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.28.00");

class FixtureSelection : public ::testing::Test {
protected:
    Vexilo::EssenceDescriptor::Pointer Select(const FixtureSpec& spec)
    {
        // The counter gives each call its own name (fixture0.mxf, fixture1.mxf), so a test can
        // select several times without overwriting an earlier file.
        const std::filesystem::path path = mDir / ("fixture" + std::to_string(mCount++) + ".mxf");
        VexiloFixtures::WriteFixture(path, spec);
        return SelectFile(path);
    }
    Vexilo::EssenceDescriptor::Pointer SelectFile(const std::filesystem::path& path)
    {
        VexiloTest::MediaFile file(path);
        EssenceTest::FileSupport support(path);
        mFrames = support.mFrames;
        // Cleared before the selection, so that a selection that throws does not leave the counts
        // of an earlier call behind.
        mReadCounts.clear();
        std::vector<Vexilo::EssenceDescriptor::Pointer> prototypes;
        Vexilo::BuildEssenceDescriptorPrototypes(prototypes);
        Vexilo::EssenceDescriptor::Pointer selected;
        std::uint32_t bodySID = 0;
        Vexilo::SelectEssenceDescriptor(prototypes, selected, file.Metadata(), mHost.Image(), bodySID, &support);
        // The reads happen during the selection, so the counts can be copied only after it,
        // whereas the frames are known as soon as the support is built.
        mReadCounts = support.mReadCounts;
        // The support is a local of this function and the descriptor outlives it; without the
        // reset the returned descriptor would hold a dangling pointer.
        if (selected)
            selected->mSupport = nullptr;
        return selected;
    }
    void TearDown() override
    {
        // The debug database is one instance for the whole process, so an entry left at "true"
        // would change the stream formats in later tests.
        brellcore::debug::DebugDatabase::Instance().SetEntry("CaptioningSmartRender", "false");
    }

    VexiloTest::TempDir mDir;
    int mCount = 0;
    EssenceTest::HostRecord mHost;
    std::vector<EssenceTest::MemorySupport::Frame> mFrames;
    std::vector<std::uint64_t> mReadCounts;
};

TEST_F(FixtureSelection, WriterDefaultsAreMainProfileLongGop)
{
    FixtureSpec spec;
    auto d = Select(spec);
    ASSERT_EQ(EssenceTest::KindOf(d), "MPEG2_420EssenceDescriptor");
    EXPECT_EQ(mHost.Image().Width(), 32);
    EXPECT_EQ(mHost.Image().Height(), 32);
    EXPECT_EQ(d->mDuration, 25);
    EXPECT_EQ(d->mBitRate, 100000u);
    EXPECT_EQ(d->mInfo.mCompanyName, u"Vexilo");
    EXPECT_EQ(d->mInfo.mOperationalPatternKind, 2u);
}

// Every later duration and time is divided by the edit rate; a descriptor that
// gives one with a zero term is a damaged file, refused before any analysis.
TEST_F(FixtureSelection, ZeroEditRateTermIsRefusedAsDamaged)
{
    FixtureSpec spec;
    // Sound descriptors have a sample rate too; without sound the byte search below cannot stop at
    // theirs.
    spec.sound.clear();
    const VexiloFixtures::Fixture fixture = VexiloFixtures::BuildFixture(spec);
    // The picture descriptor's SampleRate item: tag 30.01, length 8, 25/1.
    const std::vector<std::uint8_t> sampleRate = {0x30, 0x01, 0x00, 0x08, 0, 0, 0, 25, 0, 0, 0, 1};
    const auto at = std::search(fixture.bytes.begin(), fixture.bytes.end(), sampleRate.begin(), sampleRate.end());
    ASSERT_NE(at, fixture.bytes.end());
    for (const auto& [numerator, denominator] : {std::pair{25, 0}, std::pair{0, 1}}) {
        // Each pass patches a fresh copy, so exactly one term is zero: 25/0 first, then 0/1.
        std::vector<std::uint8_t> bytes = fixture.bytes;
        // Four bytes of tag and length precede the value. The value is two big-endian 32-bit
        // numbers, so offsets 3 and 7 are their lowest bytes.
        const std::size_t value = static_cast<std::size_t>(at - fixture.bytes.begin()) + 4;
        bytes[value + 3] = std::uint8_t(numerator);
        bytes[value + 7] = std::uint8_t(denominator);
        const std::filesystem::path path = mDir / ("rate" + std::to_string(numerator) + ".mxf");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before SelectFile opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        try {
            SelectFile(path);
            ADD_FAILURE() << numerator << "/" << denominator << " accepted";
        } catch (const MXF::SDK::Exceptions::InvalidFormat& error) {
            // The message is checked as well as the type, because other damage could raise the
            // same exception.
            EXPECT_NE(std::string(error.what()).find("sample rate"), std::string::npos) << error.what();
        }
    }
}

TEST_F(FixtureSelection, AvidOPAtom422IsDeclinedByTheMPEG2Kinds)
{
    FixtureSpec spec;
    spec.pattern = VexiloFixtures::Pattern::OPAtom;
    spec.pictureCoding = k422LongGop;
    spec.identifications[0].company = u"Avid Technology, Inc.";
    EXPECT_FALSE(Select(spec));
    // Nothing but the company name changes, so the second selection proves that the name, and not
    // the pattern or the label, caused the refusal.
    spec.identifications[0].company = u"Vexilo";
    EXPECT_EQ(EssenceTest::KindOf(Select(spec)), "MPEG2_422EssenceDescriptor");
}

TEST_F(FixtureSelection, IntraLabelOver420PicturesIsDeclined)
{
    FixtureSpec spec;
    spec.picture = VexiloFixtures::PictureKind::Mpeg2Intra;
    spec.pictureCoding = kIFrame;
    EXPECT_FALSE(Select(spec)) << "the writer's descriptor says 4:2:0 (2/2)";
}

TEST_F(FixtureSelection, AncTrackGivesTheAncStreamFormatUnderSmartRender)
{
    FixtureSpec spec;
    spec.ancTrack = true;
    ASSERT_EQ(Select(spec)->mStreamFormats.size(), 2u);
    // The flag takes effect at selection time: the same spec gives two formats before this line
    // and three after it.
    brellcore::debug::DebugDatabase::Instance().SetEntry("CaptioningSmartRender", "true");
    auto d = Select(spec);
    ASSERT_EQ(d->mStreamFormats.size(), 3u);
    EXPECT_EQ(d->mStreamFormats[2].mFormat, Vexilo::PixelFormatCode("@ANC"));
}

// A clip-wrapped D-10 style file with a CDCI descriptor: the first essence
// element is the whole clip, and the analyser is run over its start.
TEST_F(FixtureSelection, ClipWrappedIMXMeasuresTheFirstFrame)
{
    FixtureSpec spec;
    spec.picture = VexiloFixtures::PictureKind::Mpeg2Intra;
    spec.wrapping = VexiloFixtures::Wrapping::Clip;
    spec.pictureCoding = kIMX50;
    spec.pictureDescriptorKey = kCDCIKey;
    spec.sound.clear();
    auto d = Select(spec);
    ASSERT_EQ(EssenceTest::KindOf(d), "IMXEssenceDescriptor");
    ASSERT_EQ(mFrames.size(), 1u) << "one element for the whole clip";
    ASSERT_EQ(mReadCounts.size(), 1u);
    // One read, capped at the analyser's limit, however long the clip is.
    EXPECT_EQ(mReadCounts[0], std::min<std::uint64_t>(mFrames[0].mSize, Vexilo::IMXEssenceDescriptor::kMaxAnalysedFrameBytes));
    // The reference rate comes from the first frame alone, so equality shows that the frames after
    // it in the element do not alter the measurement.
    const auto& frame = VexiloFixtures::IntraFrames().front().bytes;
    MXF::SDK::Analyzers::MPEG2VideoEssenceAnalyzer analyzer(frame.data(), frame.size());
    ASSERT_TRUE(analyzer.preload());
    EXPECT_EQ(d->mBitRate, analyzer.bitRate());
    EXPECT_FALSE(d->HasD10Audio());
}

}  // namespace
