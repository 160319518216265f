// AVC files the shared media lack, written by the fixture writer: long GOP
// under the register's 0d label, AVC-Intra 200 and 4:4:4, and editing systems'
// OP-Atom files with their private frame-size property; and AVC-Intra frames
// stripped of their parameter-set header.
#include <gtest/gtest.h>

#include <cstring>

#include "FileSupport.h"
#include "Quenza/CodecFactory.h"
#include "Quenza/CodecParams.h"
#include "SelectionFixture.h"
#include "essence/AVCIEssenceDescriptor.h"
#include "essence/AvcParameterSetTemplates.h"
#include "essence/EssenceDescriptorSelection.h"
#include "fixtures/AvcSamples.h"
#include "fixtures/FixtureLayout.h"
#include "fixtures/FixturePresets.h"
#include "hostsdk/PixelFormats.h"
#include "support/TestMedia.h"
#include "support/core/MediaFile.h"

using EssenceTest::KindOf;

namespace {

// The image record given to the selection points into mHost's bytes, so the descriptor and those
// bytes are kept together for as long as a test looks at either.
struct Selected {
    Vexilo::EssenceDescriptor::Pointer mDescriptor;
    EssenceTest::HostRecord mHost;
};

// Runs the real selection over a file: the prototypes are built afresh, the metadata comes from
// the file, and the frames are read through a FileSupport. When no prototype accepts the file,
// mDescriptor stays null and the tests see the kind "none".
std::unique_ptr<Selected> Select(const std::filesystem::path& path)
{
    auto s = std::make_unique<Selected>();
    VexiloTest::MediaFile file(path);
    EssenceTest::FileSupport support(path);
    std::vector<Vexilo::EssenceDescriptor::Pointer> prototypes;
    Vexilo::BuildEssenceDescriptorPrototypes(prototypes);
    std::uint32_t bodySID = 0;
    Vexilo::SelectEssenceDescriptor(prototypes, s->mDescriptor, file.Metadata(), s->mHost.Image(), bodySID, &support);
    // The support is a local of this function. The descriptor outlives it, so the pointer is
    // cleared before it can dangle; a test must not make the descriptor read from the file
    // afterwards.
    if (s->mDescriptor)
        s->mDescriptor->mSupport = nullptr;
    return s;
}

std::unique_ptr<Selected> WriteAndSelect(const VexiloFixtures::FixtureSpec& spec)
{
    // The directory is local too, so all reading of the file has to be finished inside Select.
    VexiloTest::TempDir dir;
    const std::filesystem::path path = dir / "avc.mxf";
    VexiloFixtures::WriteFixture(path, spec);
    return Select(path);
}

// An AVC-Intra frame of the class whose template is INDEX: the template's
// parameter sets when WITH_HEADER, then ten slices.
std::vector<std::uint8_t> IntraFrame(std::int32_t index, bool withHeader, std::size_t size = 8192)
{
    // Everything between the slices stays zero. SIZE must leave room for the last slice, which
    // starts at 9 * 512 = 4608, or at 5120 behind a header, and is 7 bytes long. The default of
    // 8192 also keeps it well away from the end, where the classifier does not look.
    std::vector<std::uint8_t> frame(size, 0);
    std::size_t at = 0;
    if (withHeader) {
        const auto header = Vexilo::MakeAvcParameterSetTemplate(index);
        std::memcpy(frame.data(), header->Buffer(), 512);
        at = 512;
    }
    // Ten is the slice count that the classifier takes for its second intra family, so the tests
    // expect that family's line in the text with or without a header.
    for (int i = 0; i < 10; ++i, at += 512) {
        const std::uint8_t slice[] = {0, 0, 0, 1, 0x65, 0x88, 0x84};
        std::memcpy(frame.data() + at, slice, sizeof slice);
    }
    return frame;
}

// ffmpeg writes long-GOP H.264 under register version 0a; cameras under the
// register's 0d. Both are the same coding; this is the camera's.
TEST(AvcFixtures, LongGopUnderTheRegistersLabel)
{
    // The same 1920x1080 set as a camera's: 68 * 16 - 4 * 2 = 1080 lines, at 50 / (2 * 1) = 25
    // frames per second.
    VexiloFixtures::SpsRecipe sps;
    sps.widthMbs = 120;
    sps.heightMapUnits = 68;
    sps.cropBottom = 4;
    sps.timing = std::make_pair(1u, 50u);
    sps.nalHrd = VexiloFixtures::HrdRecipe{8788, 6, 1};  // 35999744 bit/s
    const std::vector<std::uint8_t> key = VexiloFixtures::AvcFirstFrame(sps, 4, true);
    // A predicted frame of two slices that are not IDR, with no parameter sets. The size, rate and
    // recovery point can therefore come from the key frame alone, which has to be first.
    const std::vector<std::uint8_t> predicted = {0, 0, 0, 1, 0x41, 0x9a, 0x22, 0x11, 0, 0, 0, 1, 0x41, 0x9a, 0x23};
    VexiloFixtures::FixtureSpec spec = VexiloFixtures::AvcFrames(
        {key, predicted, predicted, predicted}, MXF::SDK::Types::UniversalLabel(std::string(
                                                    "06.0e.2b.34.04.01.01.0d.04.01.02.02.01.31.60.01")),
        1920, 1080, 12);
    // One entry for each of the four frames above, in the same order, with the key frame's value
    // first.
    spec.pictureFrameFlags = {0xc0, 0x22, 0x22, 0x22};
    const auto s = WriteAndSelect(spec);
    ASSERT_EQ(KindOf(s->mDescriptor), "AVCLongGopEssenceDescriptor");
    EXPECT_EQ(s->mDescriptor->mCodingLabel, u"06.0e.2b.34.04.01.01.0d.04.01.02.02.01.31.60.01");
    EXPECT_EQ(Vexilo::CodecTagText(s->mHost.Image().CodecSubtype()), "avl2");
    EXPECT_EQ(s->mDescriptor->mAnalysisText,
              u"AVC Long GOP High 4:2:2 Profile 10-bit Unconstrained Coding\nSony bitstream format\nClass 36\n");
    EXPECT_EQ(s->mDescriptor->mAvcBitstreamKind, 1);
    EXPECT_EQ(s->mDescriptor->mAvcClass, 36);
    // The duration is the 12 given to the writer, not the number of frames supplied, which is
    // four.
    EXPECT_EQ(s->mDescriptor->mDuration, 12);
}

// Uses one clip with parameter sets and a known template, and one with neither, to show that the
// header buffer, the table index and the kIndexedIntra flag change together.
TEST(AvcFixtures, AvcIntra200AndIntra444)
{
    // Class 200 1080/50i: frames with their sets.
    auto s = WriteAndSelect(VexiloFixtures::AvcFrames(
        {IntraFrame(29, true)}, MXF::SDK::Types::UniversalLabel(std::string("06.0e.2b.34.04.01.01.0d.04.01.02.02.01.32.32.02")),
        1920, 1080, 5));
    ASSERT_EQ(KindOf(s->mDescriptor), "AVCIEssenceDescriptor");
    EXPECT_EQ(s->mDescriptor->mAnalysisText, u"AVCI 200\nPanasonic bitstream format\n");
    // The same index that IntraFrame used to build the header, so the analysis has to arrive at
    // the template the frames really carry.
    EXPECT_EQ(s->mDescriptor->mDecoderParameters.GetInt("DecoderParameter_StreamSPSTableIndex"), 29);
    ASSERT_TRUE(s->mDescriptor->GetHeaderBuffer());
    const auto expected = Vexilo::MakeAvcParameterSetTemplate(29);
    EXPECT_EQ(std::memcmp(s->mDescriptor->GetHeaderBuffer()->Buffer(), expected->Buffer(), 512), 0);
    EXPECT_EQ(s->mDescriptor->GetFlags() & Vexilo::kIndexedIntra, 0u);

    // 4:4:4 at 4096 columns keeps its own aspect ratio; no table index, no template.
    s = WriteAndSelect(VexiloFixtures::AvcFrames(
        {IntraFrame(29, false)}, MXF::SDK::Types::UniversalLabel(std::string("06.0e.2b.34.04.01.01.0d.04.01.02.02.01.32.50.01")),
        4096, 2160, 5));
    ASSERT_EQ(KindOf(s->mDescriptor), "AVCIEssenceDescriptor");
    EXPECT_EQ(s->mDescriptor->mAnalysisText, u"AVC Intra 444\nPanasonic bitstream format\n");
    // IntraFrame ignores its index when no header is wanted, so these frames hold slices and
    // nothing else. The family line above still appears because slices are counted without a
    // parameter set.
    EXPECT_NE(s->mDescriptor->GetFlags() & Vexilo::kIndexedIntra, 0u);
    EXPECT_FALSE(s->mDescriptor->mDecoderParameters.GetInt("DecoderParameter_StreamSPSTableIndex"));
    EXPECT_FALSE(s->mDescriptor->GetHeaderBuffer());
    // The writer's 1:1 aspect ratio over 4096x2160 gives its pixel aspect.
    EXPECT_EQ(s->mHost.Image().PixelAspectNumerator(), 2160);
    // For a 1:1 picture, 4096 * n must equal 2160 * d, so n/d is 2160/4096. The fraction is stored
    // as it is and not reduced to 135/256.
    EXPECT_EQ(s->mHost.Image().PixelAspectDenominator(), 4096);
}

// The property is handed to the writer as raw bytes, and MXF stores integers with the highest byte
// first: 8192 becomes 00 00 20 00.
std::vector<std::uint8_t> BigEndian(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

// Editing systems store every frame's size in a private property of their
// OP-Atom files; without a usable one such a file is declined.
TEST(AvcFixtures, OPAtomPrivateFrameSize)
{
    const MXF::SDK::Types::UniversalLabel label(std::string("06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.31.02"));
    // The company name and the property's bytes are the two things that vary, so a difference
    // between the cases below is due to one of them.
    const auto spec = [&](const std::u16string& company, std::vector<std::uint8_t> value) {
        return VexiloFixtures::AvcOPAtom({IntraFrame(17, true, 8192)}, label, 1920, 1080, 5, company, std::move(value));
    };
    auto s = WriteAndSelect(spec(u"Avid Technology, Inc.", BigEndian(8192)));
    ASSERT_EQ(KindOf(s->mDescriptor), "AVCIEssenceDescriptor");
    EXPECT_EQ(s->mDescriptor->GetOpAtomKind(), 1u);
    // A reference into the descriptor held by s. It must not be used once s is assigned again
    // further down.
    const auto& index = s->mDescriptor->GetRawFrameIndex();
    ASSERT_TRUE(index);
    EXPECT_EQ(index->GetFrameCount(), 5);
    std::uint64_t size = 0, first = 0, second = 0;
    std::uint32_t tag = 0;
    // Size and tag are overwritten by the second call, so the size checked below is frame 1's. The
    // two offsets are kept apart to measure the distance between frames.
    ASSERT_TRUE(index->GetFrameLocation(0, size, first, tag));
    ASSERT_TRUE(index->GetFrameLocation(1, size, second, tag));
    EXPECT_EQ(size, 8192u);
    EXPECT_EQ(second - first, 8192u);
    // The bit rate is one frame's, not the whole clip's.
    EXPECT_EQ(s->mDescriptor->mBitRate, 8192u * 25 * 8);
    EXPECT_TRUE(s->mDescriptor->GetHeaderBuffer());

    // An empty vector stands for a missing property. 0x80000000 is negative when read as a signed
    // 32-bit number. The two bytes 20 00 would spell the correct 8192, so that case shows that the
    // length of the value matters as well.
    for (const auto& [what, value] : {std::pair{"absent", std::vector<std::uint8_t>{}},
                                      std::pair{"zero", BigEndian(0)},
                                      std::pair{"negative", BigEndian(0x80000000u)},
                                      std::pair{"two bytes", std::vector<std::uint8_t>{0x20, 0x00}}}) {
        SCOPED_TRACE(what);
        EXPECT_EQ(KindOf(WriteAndSelect(spec(u"Avid Technology, Inc.", value))->mDescriptor), "none");
    }
    // A camera's OP-Atom file needs no such property.
    s = WriteAndSelect(spec(u"Panasonic", {}));
    ASSERT_EQ(KindOf(s->mDescriptor), "AVCIEssenceDescriptor");
    EXPECT_EQ(s->mDescriptor->GetOpAtomKind(), 2u);
    EXPECT_FALSE(s->mDescriptor->GetRawFrameIndex());
}

// The shared AVC-Intra 50 and 100 frames without their 512-byte parameter-set
// header decode with the class's template to the same pixels as with it.
TEST(AvcFixtures, FramesWithoutParameterSetsDecodeWithTheTemplate)
{
    VEXILO_NEEDS_MEDIA();
    struct Case {
        const char* file;
        const char* label;
        std::uint32_t width;
        std::int32_t index;
    };
    // The index is the row's template number. It is compared with the start of the real frame
    // before the decoding checks rely on it.
    for (const Case& c : {Case{"avc/avc_intra50_1080i50.mxf", "06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.21.02", 1440, 8},
                          Case{"avc/avc_intra100_1080i50.mxf", "06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.31.02", 1920, 17}}) {
        SCOPED_TRACE(c.file);
        EssenceTest::FileSupport media(VexiloTest::MediaPath(c.file));
        ASSERT_GE(media.mFrames.size(), 2u);
        std::vector<std::vector<std::uint8_t>> whole, stripped;
        for (std::size_t i = 0; i < 2; ++i) {
            std::vector<std::uint8_t> frame(media.mFrames[i].mSize);
            ASSERT_TRUE(media.RawMediaRead(frame.data(), frame.size(), media.mFrames[i].mOffset));
            whole.push_back(frame);
            // The sets fill exactly the first 512 bytes, so what remains starts right behind them.
            stripped.emplace_back(frame.begin() + 512, frame.end());
        }
        // The template is what the frames began with.
        const auto header = Vexilo::MakeAvcParameterSetTemplate(c.index);
        EXPECT_EQ(std::memcmp(header->Buffer(), whole[0].data(), 512), 0);

        // The height given is 540, one field of the 1080 lines that the decoder is set up for
        // below.
        VexiloFixtures::FixtureSpec spec = VexiloFixtures::AvcFrames(
            stripped, MXF::SDK::Types::UniversalLabel(std::string(c.label)), c.width, 540, 2);
        spec.pictureDescriptorKey.reset();
        const auto s = WriteAndSelect(spec);
        ASSERT_EQ(KindOf(s->mDescriptor), "AVCIEssenceDescriptor");
        // The frames in the written file have no sets, so this header must have come from the
        // class's template. It is the same buffer that the decoder is given below.
        const auto shared = s->mDescriptor->GetHeaderBuffer();
        ASSERT_TRUE(shared);
        EXPECT_EQ(std::memcmp(shared->Buffer(), whole[0].data(), 512), 0);

        const std::uint32_t format = hostsdk::PixelFormat("v211");
        // Makes a new decompressor for each call, so that sets learnt from a whole frame cannot
        // help a stripped one. The shared header, if there is one, is handed over before
        // Initialize.
        const auto decode = [&](const std::vector<std::uint8_t>& frame,
                                std::shared_ptr<brellcore::utility::RecycledMemory> resource) {
            auto d = Quenza::CodecFactory::MakeDecompressor(Quenza::kCodecAVCIntra);
            if (resource)
                d->SetSharedResource(resource);
            EXPECT_EQ(d->Initialize(c.width, 1080, format, Quenza::MakeMCIntraCodecParams(3), {}), 0);
            const std::int32_t rowBytes = static_cast<std::int32_t>(c.width * 4);
            // Both pictures of a pair start from the same fill, so a difference between them can
            // only come from what the decoder wrote.
            std::vector<std::uint8_t> pixels(std::size_t(rowBytes) * 1080, 0xab);
            const Quenza::PictureBuffer picture =
                Quenza::MakePackedPicture(format, c.width, 1080, pixels.data(), rowBytes);
            EXPECT_EQ(d->Decompress(frame.data(), frame.size(), picture), 0);
            return pixels;
        };
        // Both decodes have also been checked for a zero result inside the lambda, so two failures
        // cannot pass unnoticed as equal pictures.
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(decode(stripped[i], shared), decode(whole[i], nullptr)) << "frame " << i;
        // Without parameter sets of any kind there is no picture.
        auto bare = Quenza::CodecFactory::MakeDecompressor(Quenza::kCodecAVCIntra);
        // Setting up succeeds even without a header; the missing sets show when a frame is
        // decoded, as a result other than 0.
        ASSERT_EQ(bare->Initialize(c.width, 1080, format, Quenza::MakeMCIntraCodecParams(3), {}), 0);
        std::vector<std::uint8_t> pixels(std::size_t(c.width) * 4 * 1080);
        EXPECT_NE(bare->Decompress(stripped[0].data(), stripped[0].size(),
                                   Quenza::MakePackedPicture(format, c.width, 1080, pixels.data(),
                                                             static_cast<std::int32_t>(c.width * 4))),
                  0);
    }
}

}  // namespace
