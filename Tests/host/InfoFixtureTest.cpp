// File information on small files of the fixture writer: damaged rates, texts
// longer than their record fields, files without timecode, and where the raw
// samples of sound wrapped one way or the other lie.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "commands/InfoCommand.h"
#include "InitialisedHostTest.h"
#include "testhost/LegacySuiteHost.h"
#include "testhost/RecordBuilders.h"
#include "testhost/TestHost.h"
#include "Tolvar/DirectoryRegistry.h"
#include "brellcore/text/Unicode.h"
#include "file/MediaFileDescriptor.h"
#include "fixtures/AvcSamples.h"
#include "fixtures/FixtureLayout.h"
#include "fixtures/FixturePresets.h"
#include "host/AudioDescription.h"
#include "host/OpenForInfo.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"
#include "support/TestMedia.h"

namespace {

namespace Record = hostsdk::FileInfoRecord;
using VexiloFixtures::FixtureSpec;

class InfoFixture : public InitialisedHostTest {
protected:
    std::string Write(const FixtureSpec& spec, const std::string& name)
    {
        const auto path = mDir / name;
        VexiloFixtures::WriteFixture(path, spec);
        return path.string();
    }

    VexiloTest::TempDir mDir;
};

FixtureSpec LongGopWithSound()
{
    FixtureSpec spec;
    spec.sound = {{2, 24}};
    spec.startTimecode = 3600 * 25;
    return spec;
}

TEST_F(InfoFixture, AGoodFileIsDescribed)
{
    const VexiloHost::FileInfoRun run = VexiloHost::RunFileInfo(*mHost, Write(LongGopWithSound(), "good.mxf"));
    ASSERT_TRUE(run.opened);
    EXPECT_EQ(run.report.answer, hostsdk::kResultSuccess);
    EXPECT_EQ(run.report.durationFrames, 25);
    EXPECT_EQ(run.report.startTimecode, "01:00:00:00");
    EXPECT_EQ(run.report.audioChannels, 2u);
    EXPECT_EQ(run.report.audioSamples, 48000);
}

// Frame times are divided by the edit rate: a rate that cannot be divided by
// is a damaged file, not a clip of zero or infinite length.
TEST_F(InfoFixture, EditRateWithoutDenominatorIsADamagedFile)
{
    // Every 25/1 rate of the header metadata (track edit rates, descriptor sample
    // rates: local tag, length 8, numerator, denominator) becomes 25/0.
    VexiloFixtures::Fixture fixture = VexiloFixtures::BuildFixture(LongGopWithSound());
    const std::uint8_t rate[] = {0x00, 0x08, 0, 0, 0, 25, 0, 0, 0, 1};
    std::size_t patched = 0;
    for (std::size_t i = 2; i + sizeof rate <= fixture.bytes.size(); ++i) {
        const bool tag = (fixture.bytes[i - 2] == 0x4b && fixture.bytes[i - 1] == 0x01) ||
                         (fixture.bytes[i - 2] == 0x30 && fixture.bytes[i - 1] == 0x01);
        if (tag && std::equal(rate, rate + sizeof rate, fixture.bytes.begin() + static_cast<std::ptrdiff_t>(i))) {
            fixture.bytes[i + 9] = 0;
            ++patched;
        }
    }
    ASSERT_GT(patched, 0u);
    const auto path = mDir / "rate_25_0.mxf";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(fixture.bytes.data()), static_cast<std::streamsize>(fixture.bytes.size()));
    const VexiloHost::FileInfoRun run = VexiloHost::RunFileInfo(*mHost, path.string());
    const std::int32_t answer = run.opened ? run.report.answer : run.openAnswer;
    EXPECT_EQ(answer, hostsdk::kResultBadFile);
}

TEST_F(InfoFixture, FileWithoutTimecodeHasNoStartTimecode)
{
    FixtureSpec spec = LongGopWithSound();
    spec.timecodeTrack = false;
    const VexiloHost::FileInfoRun run = VexiloHost::RunFileInfo(*mHost, Write(spec, "no_timecode.mxf"));
    EXPECT_EQ(run.report.answer, hostsdk::kResultSuccess);
    EXPECT_EQ(run.report.startTimecode, "");
}

// Sound at an edit rate of its sample rate: one KLV holding the whole clip is
// read straight from the file; one KLV a sample is read element by element, so
// that no key or length is taken for samples.
TEST_F(InfoFixture, RawSoundOnlyForAClipInOneKLV)
{
    for (const auto wrapping : {VexiloFixtures::Wrapping::Clip, VexiloFixtures::Wrapping::Frame}) {
        const bool clip = wrapping == VexiloFixtures::Wrapping::Clip;
        SCOPED_TRACE(clip ? "clip-wrapped" : "a KLV per sample");
        FixtureSpec spec;
        spec.pattern = VexiloFixtures::Pattern::OPAtom;
        spec.picture = VexiloFixtures::PictureKind::None;
        spec.sound = {{1, 16}};
        spec.wrapping = wrapping;
        spec.editRateNumerator = 48000;
        spec.editUnits = 480;
        spec.index = VexiloFixtures::IndexKind::CBE;
        const std::string file = Write(spec, clip ? "clip.mxf" : "per_sample.mxf");
        Tolvar::DirectoryRegistry::RegisterDirectory(
            u"dictionaries", brellcore::text::UTF8to16((VexiloTest::BinDir() / "dictionaries").string()));
        auto descriptor = std::make_shared<Vexilo::MediaFileDescriptor>(brellcore::text::UTF8to16(file), 0);
        Vexilo::AudioInfo audio;
        Vexilo::TimecodeRecord timecode;
        ASSERT_EQ(Vexilo::GetAudioInfo(descriptor, nullptr, audio, &timecode, {}), Vexilo::InfoOutcome::kSuccess);
        ASSERT_EQ(audio.mTracks.size(), 1u);
        EXPECT_EQ(audio.mSampleCount, 480);
        if (clip) {
            EXPECT_NE(audio.mTracks[0].mRawDataOffset, 0);
            EXPECT_EQ(audio.mTracks[0].mRawSampleCount, 480);
        } else {
            EXPECT_EQ(audio.mTracks[0].mRawDataOffset, 0);
        }
        descriptor->CloseFile();
        Tolvar::DirectoryRegistry::UnregisterDirectory(u"dictionaries");
    }
}

}  // namespace

namespace {

// The timecode record is reused for every file of a clip: a file without
// timecode must not show the one of the file before it.
TEST_F(InfoFixture, TimecodeOfOneFileIsNotTakenForTheNext)
{
    FixtureSpec withTimecode = LongGopWithSound();
    FixtureSpec without = LongGopWithSound();
    without.timecodeTrack = false;
    without.seed = 2;
    const std::string first = Write(withTimecode, "first.mxf");
    const std::string second = Write(without, "second.mxf");
    Tolvar::DirectoryRegistry::RegisterDirectory(
        u"dictionaries", brellcore::text::UTF8to16((VexiloTest::BinDir() / "dictionaries").string()));
    Vexilo::TimecodeRecord record;
    for (const std::string& file : {first, second}) {
        auto descriptor = std::make_shared<Vexilo::MediaFileDescriptor>(brellcore::text::UTF8to16(file), 0);
        ASSERT_TRUE(descriptor->OpenFile());
        Vexilo::FillTimecodeRecord(record, descriptor->GetPartitionMetadata(), 25, 1);
        EXPECT_EQ(record.mStartTimecode, file == first ? u"01:00:00:00" : u"") << file;
        descriptor->CloseFile();
    }
    Tolvar::DirectoryRegistry::UnregisterDirectory(u"dictionaries");
}

}  // namespace

namespace {

std::vector<std::uint8_t> BigEndian32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

// A camera's long-GOP H.264 under the register's 0d label reports its family
// and bit-rate class; an editing system's AVC-Intra OP-Atom file is described
// only with the frame size of its private property.
TEST_F(InfoFixture, AvcCameraAndEditingSystemFiles)
{
    VexiloFixtures::SpsRecipe sps;
    sps.widthMbs = 120;
    sps.heightMapUnits = 68;
    sps.cropBottom = 4;
    sps.timing = std::make_pair(1u, 50u);
    sps.nalHrd = VexiloFixtures::HrdRecipe{8788, 6, 1};
    const std::vector<std::uint8_t> predicted = {0, 0, 0, 1, 0x41, 0x9a, 0x22, 0x11};
    FixtureSpec longGop = VexiloFixtures::AvcFrames(
        {VexiloFixtures::AvcFirstFrame(sps, 4, true), predicted, predicted},
        MXF::SDK::Types::UniversalLabel(std::string("06.0e.2b.34.04.01.01.0d.04.01.02.02.01.31.40.01")), 1920, 1080,
        12);
    longGop.pictureFrameFlags = {0xc0, 0x22, 0x22};
    VexiloHost::FileInfoRun run = VexiloHost::RunFileInfo(*mHost, Write(longGop, "camera.mxf"));
    ASSERT_EQ(run.report.answer, hostsdk::kResultSuccess);
    EXPECT_EQ(VexiloHost::CodecText(run.report.codecSubtype), "avl0");
    EXPECT_EQ(run.report.durationFrames, 12);
    EXPECT_NE(run.report.analysisText.find("Sony bitstream format"), std::string::npos) << run.report.analysisText;
    EXPECT_NE(run.report.analysisText.find("Class 36"), std::string::npos) << run.report.analysisText;

    std::vector<std::uint8_t> frame(4096, 0);
    const std::uint8_t slice[] = {0, 0, 0, 1, 0x65, 0x88, 0x84};
    std::copy(std::begin(slice), std::end(slice), frame.begin());
    const MXF::SDK::Types::UniversalLabel avci100(std::string("06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.31.02"));
    run = VexiloHost::RunFileInfo(*mHost, Write(VexiloFixtures::AvcOPAtom({frame}, avci100, 1920, 1080, 5,
                                                                         u"Avid Technology, Inc.", BigEndian32(4096)),
                                                "edited.mxf"));
    ASSERT_EQ(run.report.answer, hostsdk::kResultSuccess);
    EXPECT_EQ(VexiloHost::CodecText(run.report.codecSubtype), "avci");
    EXPECT_EQ(run.report.durationFrames, 5);
    run = VexiloHost::RunFileInfo(
        *mHost, Write(VexiloFixtures::AvcOPAtom({frame}, avci100, 1920, 1080, 5, u"Avid Technology, Inc.", {}),
                      "unsized.mxf"));
    EXPECT_EQ(run.report.answer, 9);
}

}  // namespace
