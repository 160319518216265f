// A camera's MPEG-4 Simple Profile proxy file, which ffmpeg's MXF muxer does not
// write: its elementary stream wrapped one picture element per block of 50
// frames at 25 fps, the stream's headers in the file's first 6144 bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "FileSupport.h"
#include "Quenza/CodecFactory.h"
#include "Quenza/StreamDecoder.h"
#include "SelectionFixture.h"
#include "essence/EssenceDescriptorSelection.h"
#include "fixtures/FixtureLayout.h"
#include "fixtures/FixturePresets.h"
#include "hostsdk/PixelFormats.h"
#include "support/Command.h"
#include "support/TestMedia.h"
#include "support/core/MediaFile.h"

namespace {

constexpr std::uint32_t kFrames = 100;
constexpr std::uint32_t kFramesPerBlock = 50;
constexpr std::size_t kHeaderBytes = 6144;

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream cut where each group of VOPs starts with its VOS/VOL headers.
std::vector<std::vector<std::uint8_t>> Blocks(const std::vector<std::uint8_t>& es)
{
    const std::uint8_t vos[] = {0, 0, 1, 0xb0};
    std::vector<std::size_t> starts;
    for (auto at = es.begin(); (at = std::search(at, es.end(), std::begin(vos), std::end(vos))) != es.end(); ++at)
        starts.push_back(static_cast<std::size_t>(at - es.begin()));
    std::vector<std::vector<std::uint8_t>> blocks;
    for (std::size_t i = 0; i < starts.size(); ++i)
        blocks.emplace_back(es.begin() + static_cast<std::ptrdiff_t>(starts[i]),
                            i + 1 < starts.size() ? es.begin() + static_cast<std::ptrdiff_t>(starts[i + 1]) : es.end());
    return blocks;
}

TEST(Mpeg4ProxyFixture, BlocksOfFiftyFramesWithHeadersAtTheStart)
{
    if (!VexiloTest::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    VexiloTest::TempDir dir;
    const std::filesystem::path es = dir / "proxy.m4v";
    const VexiloTest::CommandRun ffmpeg = VexiloTest::RunCommand(
        "ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v " + std::to_string(kFrames) +
        " -c:v mpeg4 -g " + std::to_string(kFramesPerBlock) + " -bf 0 -f m4v " + VexiloTest::ShellQuoted(es.string()) +
        " 2>&1");
    ASSERT_EQ(ffmpeg.exitCode, 0) << ffmpeg.output;
    const std::vector<std::vector<std::uint8_t>> blocks = Blocks(ReadAll(es));
    ASSERT_EQ(blocks.size(), kFrames / kFramesPerBlock);

    const std::filesystem::path path = dir / "proxy.mxf";
    const VexiloFixtures::FixtureLayout layout =
        VexiloFixtures::WriteFixture(path, VexiloFixtures::Mpeg4Proxy(blocks, kFramesPerBlock, kFrames));
    // One element per block, and every edit unit's entry points at its block.
    ASSERT_EQ(layout.elements.size(), blocks.size());
    ASSERT_EQ(layout.segments.size(), 1u);
    const auto& entries = layout.segments[0].data.entries;
    ASSERT_EQ(entries.size(), kFrames);
    for (std::uint32_t u = 0; u < kFrames; ++u)
        EXPECT_EQ(entries[u].streamOffset, layout.elements[u / kFramesPerBlock].streamOffset) << u;
    // The VOL header lies within the first 6144 bytes of the file.
    const std::vector<std::uint8_t> file = ReadAll(path);
    const std::uint8_t vol[] = {0, 0, 1, 0x20};
    const auto at = std::search(file.begin(), file.end(), std::begin(vol), std::end(vol));
    ASSERT_NE(at, file.end());
    EXPECT_LT(static_cast<std::size_t>(at - file.begin()), kHeaderBytes - 64);

    // The proxy's descriptor.
    VexiloTest::MediaFile metadata(path);
    EssenceTest::FileSupport support(path);
    std::vector<Vexilo::EssenceDescriptor::Pointer> prototypes;
    Vexilo::BuildEssenceDescriptorPrototypes(prototypes);
    Vexilo::EssenceDescriptor::Pointer d;
    EssenceTest::HostRecord host;
    std::uint32_t bodySID = 0;
    Vexilo::SelectEssenceDescriptor(prototypes, d, metadata.Metadata(), host.Image(), bodySID, &support);
    ASSERT_EQ(EssenceTest::KindOf(d), "MPEG4_SimpleEssenceDescriptor");
    EXPECT_TRUE(d->IsProxy());
    EXPECT_TRUE(d->IsLongGOP());
    EXPECT_EQ(d->mDuration, kFrames);
    EXPECT_EQ(d->mAnalysisText, u"MPEG4 Simple\n");
    EXPECT_EQ(host.Image().Width(), 320);
    EXPECT_EQ(host.Image().Height(), 240);

    // Each block decodes to its 50 pictures with the file's first bytes as the
    // stream's headers, as the proxy decode hands them over.
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        SCOPED_TRACE(b);
        auto decoder = Quenza::StreamDecoder::Create(Quenza::FourCC("mpg4"), 906);
        ASSERT_TRUE(decoder);
        decoder->SetCompressedBuffer(blocks[b].data(), blocks[b].size());
        decoder->SetInfo(blocks[b].size());
        decoder->FlushCache();
        decoder->SetSPSData(file.data(), kHeaderBytes);
        ASSERT_TRUE(decoder->FindSequenceHeader());
        ASSERT_TRUE(decoder->ProcessSequenceHeader());
        std::uint32_t pictures = 0;
        std::vector<std::uint8_t> pixels(320 * 2 * 240);
        while (true) {
            decoder->SetDestinationBuffer(
                Quenza::MakePackedPicture(hostsdk::PixelFormat("yuy2"), 320, 240, pixels.data(), 640));
            std::int32_t t = -1, g = -1;
            if (!decoder->GetNextPicture(t, g))
                break;
            ++pictures;
        }
        EXPECT_EQ(pictures, kFramesPerBlock);
    }
    Quenza::StreamDecoder::PurgePoolByID(906);
}

}  // namespace

namespace {

// MPEG-4 Studio Profile by its label only: no encoder here writes the profile,
// so the frames are placeholder bytes and only the description is checked.
TEST(Mpeg4StudioProfileFixture, LabelOnly)
{
    VexiloFixtures::FixtureSpec spec;
    spec.picture = VexiloFixtures::PictureKind::Synthetic;
    spec.syntheticFrameSize = 3000;
    spec.editUnits = 4;
    spec.pictureCoding = MXF::SDK::Types::UniversalLabel(std::string("06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.10.01"));
    VexiloTest::TempDir dir;
    const std::filesystem::path path = dir / "sstp.mxf";
    VexiloFixtures::WriteFixture(path, spec);
    VexiloTest::MediaFile metadata(path);
    EssenceTest::FileSupport support(path);
    std::vector<Vexilo::EssenceDescriptor::Pointer> prototypes;
    Vexilo::BuildEssenceDescriptorPrototypes(prototypes);
    Vexilo::EssenceDescriptor::Pointer d;
    EssenceTest::HostRecord host;
    std::uint32_t bodySID = 0;
    Vexilo::SelectEssenceDescriptor(prototypes, d, metadata.Metadata(), host.Image(), bodySID, &support);
    ASSERT_EQ(EssenceTest::KindOf(d), "MPEG4StudioProfile_EssenceDescriptor");
    EXPECT_EQ(d->mCodecTag, Vexilo::CodecTag("sstp"));
    EXPECT_EQ(d->mPixelFormat, hostsdk::PixelFormat("v211"));
    EXPECT_EQ(d->mAnalysisText, u"MPEG4 Studio Profile\nSQ 422\n");
    ASSERT_TRUE(d->GetHeaderBuffer());
    EXPECT_EQ(d->GetHeaderBuffer()->Size(), 3000u);
    EXPECT_EQ(d->mBitRate, 3000u * 25 * 8);
}

}  // namespace
