/*
 * Compares the host's unpacking, digests, colour conversion and PNG output with what the ffmpeg
 * program makes of the same samples. Synthetic makes a planar picture, Pack writes it into a host
 * frame, and UnpackFrame has to bring back the same planes; WriteRaw and FfmpegHash send the
 * picture through ffmpeg for the expected hash. The DV test works from recorded clips instead:
 * ffmpeg only extracts the coded frames, and the expected hashes come from a JSON file beside each
 * clip. The tests share the media object that SetUp loads.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Lumvex/VideoFrame.h"
#include "Zendrel/SampleOrder.h"
#include "hostsdk/PixelFormats.h"
#include "support/TestMedia.h"
#include "testhost/FrameUnpacking.h"
#include "testhost/HostMedia.h"

using VexiloHost::ColourOptions;
using VexiloHost::PlanarPicture;

namespace {

// Returns what the command writes to standard output; its error output is included only if the
// command itself redirects it. The exit status is dropped and a failed popen gives an empty
// string, so callers have to judge success by the text.
std::string RunShell(const std::string& command)
{
    std::string output;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, got);
        ::pclose(pipe);
    }
    return output;
}

// The hash of each frame of ffmpeg's framemd5 output.
std::vector<std::string> FrameHashes(const std::string& framemd5)
{
    std::vector<std::string> hashes;
    std::size_t start = 0;
    while (start < framemd5.size()) {
        // The last line may lack its newline; it then ends at the end of the text, and start moves
        // past the size, which ends the loop.
        std::size_t end = framemd5.find('\n', start);
        if (end == std::string::npos)
            end = framemd5.size();
        const std::string line = framemd5.substr(start, end - start);
        // Header lines start with '#'. In the others the hash is the last column, as in "0, 0, 0,
        // 1, 4608, <hash>", so the text after the last space is kept. A line without a space is
        // kept whole, because npos + 1 wraps to 0.
        if (!line.empty() && line[0] != '#')
            hashes.push_back(line.substr(line.rfind(' ') + 1));
        start = end + 1;
    }
    return hashes;
}

// A picture of libav layout LAYOUT with samples from a fixed sequence, within
// BITS significant bits.
PlanarPicture Synthetic(const std::string& layout, int width, int height, int planes, int shiftX, int shiftY,
                        int bytesPerSample, int bits)
{
    PlanarPicture picture;
    picture.pixelFormat = layout;
    picture.width = width;
    picture.height = height;
    // The sequence restarts with each call, so the same arguments give the same picture. It runs
    // on from plane to plane, so the planes differ and a swapped pair shows up.
    std::uint32_t state = 12345;
    for (int p = 0; p < planes; ++p) {
        // Only planes 1 and 2 of a yuv layout are subsampled; the planes of the gbr layouts all
        // have the full size.
        const bool chroma = layout.compare(0, 3, "yuv") == 0 && (p == 1 || p == 2);
        PlanarPicture::Plane plane;
        // Rounds up so that an odd edge keeps its chroma sample: with a shift of 1, width 34 gives
        // 17 and width 33 gives (33 + 1) >> 1 = 17 too.
        const int samples = chroma ? (width + (1 << shiftX) - 1) >> shiftX : width;
        // Rows are packed without padding, which is what ffmpeg's rawvideo input expects of the
        // file made from them.
        plane.rowBytes = samples * bytesPerSample;
        plane.rows = chroma ? (height + (1 << shiftY) - 1) >> shiftY : height;
        for (int i = 0; i < samples * plane.rows; ++i) {
            state = state * 1103515245u + 12345u;
            // The lowest bits of such a generator repeat after a few steps, so they are shifted
            // out. The mask then keeps the value in range: 10 bits give 0 to 1023.
            const std::uint32_t value = (state >> 8) & ((1u << bits) - 1);
            // Low byte first, as the "le" layouts need: 0x0155 is stored as 55 01.
            for (int b = 0; b < bytesPerSample; ++b)
                plane.bytes.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
        }
        picture.planes.push_back(std::move(plane));
    }
    return picture;
}

// The picture written into a host frame of FORMAT the way the layout comments
// of the host's table describe it, independently of the unpacking under test.
LMX::VideoFramePtr Pack(const PlanarPicture& picture, std::uint32_t format)
{
    // FORMAT has to be in the host's table, because the row found is used straight away.
    const hostsdk::PixelFormatRow& row = *hostsdk::FindPixelFormat(format);
    LMX::VideoFramePtr frame = LMX::CreateVideoFrame(format, picture.width, picture.height, {});
    const int bytes = row.bytesPerComponent;
    if (row.kind == hostsdk::PixelFormatClass::Planar) {
        for (int p = 0; p < 3; ++p) {
            const LMX::Plane plane = frame->GetPlane(p);
            // Copied row by row because the two strides differ: the host's rows are padded, the
            // picture's are not.
            for (int y = 0; y < plane.height; ++y)
                std::memcpy(plane.data + y * plane.rowBytes, picture.planes[p].bytes.data() + y * picture.planes[p].rowBytes,
                            picture.planes[p].rowBytes);
        }
        return frame;
    }
    // Planes of the libav layout: Y U V, or G B R (A).
    const auto planeOf = [&](char letter) {
        // The position of the letter is the plane index: U gives 1 and A gives 3. A letter that is
        // not in the order gives npos, which the cast turns into a negative index.
        const std::string order = picture.pixelFormat.compare(0, 3, "yuv") == 0 ? "YUV" : "GBRA";
        return static_cast<int>(order.find(letter));
    };
    // One letter for each component, in memory order, covering a group of pixels: one pixel, or
    // two where chroma is halved horizontally.
    const std::string group = ZDR_GetSampleOrder(format);
    const int pixelsPerGroup = 1 << row.chromaShiftX;
    const LMX::Plane out = frame->GetPlane(0);
    for (int y = 0; y < picture.height; ++y) {
        std::uint8_t* line = out.data + y * out.rowBytes;
        for (int x = 0; x < picture.width; x += pixelsPerGroup) {
            int luma = 0;
            for (char letter : group) {
                int plane = planeOf(letter);
                // Each Y of a group takes the next luma sample, while chroma is shared. In a 4:2:2
                // group at x = 4 the Y letters read samples 4 and 5, and U and V both read sample
                // 2.
                int sample = letter == 'Y' ? x + luma++ : x >> row.chromaShiftX;
                // An alpha letter maps to plane 3, which a three-plane picture lacks; its place in
                // the frame is left as created.
                if (plane < 0 || plane >= static_cast<int>(picture.planes.size()))
                    plane = -1;  // the unused word
                // With an odd width the last group reaches past the row: at width 33 the group at
                // x = 32 would ask for luma sample 33. That sample is skipped, but the output
                // position still moves on.
                if (plane >= 0 && sample < picture.planes[plane].rowBytes / bytes)
                    std::memcpy(line, picture.planes[plane].bytes.data() + y * picture.planes[plane].rowBytes + sample * bytes,
                                bytes);
                line += bytes;
            }
        }
    }
    return frame;
}

std::string WriteRaw(const VexiloTest::TempDir& dir, const PlanarPicture& picture)
{
    // The name is fixed, so each call replaces the picture written before in the same folder. The
    // hashes of one picture have to be taken before the next is written.
    const std::string path = (dir / "picture.raw").string();
    std::ofstream out(path, std::ios::binary);
    // The planes follow each other with no header, which is why FfmpegHash has to state the layout
    // and size on the command line.
    for (const PlanarPicture::Plane& plane : picture.planes)
        out.write(reinterpret_cast<const char*>(plane.bytes.data()), static_cast<std::streamsize>(plane.bytes.size()));
    return path;
}

std::string FfmpegHash(const PlanarPicture& picture, const std::string& raw, const std::string& output)
{
    // Options before -i describe the raw input; those in output come after it and act on the
    // result. Errors are merged into the text so that they upset the comparison instead of
    // vanishing.
    const std::string command = "ffmpeg -v error -f rawvideo -pix_fmt " + picture.pixelFormat + " -s " +
                                std::to_string(picture.width) + "x" + std::to_string(picture.height) + " -i '" + raw +
                                "' " + output + " -f framemd5 - 2>&1";
    const std::vector<std::string> hashes = FrameHashes(RunShell(command));
    // One picture has to give exactly one hash. Otherwise the command is returned, which cannot
    // equal a digest and shows in the failure message what was run.
    return hashes.size() == 1 ? hashes[0] : "ffmpeg: " + command;
}

class FrameDigest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        media = VexiloHost::LoadHostMedia(error);
        // A fatal failure or a skip in SetUp keeps the test body from running, so the tests use
        // media without checking it.
        ASSERT_TRUE(media) << error;
        if (RunShell("ffmpeg -version 2>/dev/null").find("ffmpeg version") == std::string::npos)
            GTEST_SKIP() << "no ffmpeg on the path to compute the reference hashes";
    }
    const VexiloHost::HostMedia* media = nullptr;
};

}  // namespace

// Every host picture format unpacks into its planar layout sample for sample,
// and the digests equal ffmpeg's framemd5 of that layout as rawvideo, native
// and converted to BGRA.
TEST_F(FrameDigest, EveryPictureFormatHashesAsFfmpegDoesItsPlanarLayout)
{
    struct Case {
        const char* format;
        const char* layout;
        int planes, shiftX, shiftY, bytes, bits;
    };
    const Case cases[] = {
        {"yv17", "yuv420p", 3, 1, 1, 1, 8},     {"yvi7", "yuv420p", 3, 1, 1, 1, 8},
        {"yuy2", "yuv422p", 3, 1, 0, 1, 8},     {"uyv7", "yuv422p", 3, 1, 0, 1, 8},
        {"v211", "yuv422p10le", 3, 1, 0, 2, 10}, {"RGB1", "gbrp10le", 3, 0, 0, 2, 10},
        {"bgrx", "gbrp", 3, 0, 0, 1, 8},        {"bgra", "gbrap", 4, 0, 0, 1, 8},
        {"BGrx", "gbrp16le", 3, 0, 0, 2, 16},   {"BGra", "gbrap16le", 4, 0, 0, 2, 16},
        {"Xrgb", "gbrp16le", 3, 0, 0, 2, 16},
    };
    VexiloTest::TempDir dir;
    for (const Case& c : cases) {
        // The 64-wide size gives bgra rows of 256 bytes, already a multiple of 64. The 34-wide one
        // gives 136, so the host pads the rows and the unpacking has to drop the padding; its
        // 4:2:0 chroma is an odd 17x9.
        for (const auto& [width, height] : {std::pair{64, 48}, std::pair{34, 18}}) {
            SCOPED_TRACE(std::string(c.format) + " " + std::to_string(width) + "x" + std::to_string(height));
            const std::uint32_t format = hostsdk::FindPixelFormat(c.format)->value;
            EXPECT_EQ(VexiloHost::PlanarLayoutOf(format), c.layout);
            const PlanarPicture source = Synthetic(c.layout, width, height, c.planes, c.shiftX, c.shiftY, c.bytes, c.bits);
            PlanarPicture unpacked;
            std::string error;
            ASSERT_TRUE(VexiloHost::UnpackFrame(*Pack(source, format), unpacked, error)) << error;
            ASSERT_EQ(unpacked.pixelFormat, source.pixelFormat);
            // Fatal, because the loop below indexes the unpacked planes by the source's count.
            ASSERT_EQ(unpacked.planes.size(), source.planes.size());
            for (std::size_t p = 0; p < source.planes.size(); ++p)
                ASSERT_EQ(unpacked.planes[p].bytes, source.planes[p].bytes) << "plane " << p;

            const std::string raw = WriteRaw(dir, source);
            // Without output options ffmpeg hashes the samples in their own layout.
            EXPECT_EQ(media->digestPicture(unpacked), FfmpegHash(source, raw, ""));
            std::vector<std::uint8_t> bgra;
            ASSERT_TRUE(media->convertToBGRA(unpacked, {}, bgra, error)) << error;
            EXPECT_EQ(media->digestBytes(bgra.data(), bgra.size()), FfmpegHash(source, raw, "-pix_fmt bgra"));
        }
    }
}

// Each filter names only what departs from ffmpeg's defaults: TV range and the BT601 matrix are
// left out of the strings, so the host's options of those names have to match what ffmpeg assumes
// unasked.
TEST_F(FrameDigest, ColourOptionsAreTheInputMatrixAndRange)
{
    VexiloTest::TempDir dir;
    const PlanarPicture source = Synthetic("yuv422p10le", 64, 32, 3, 1, 0, 2, 10);
    const std::string raw = WriteRaw(dir, source);
    const struct {
        ColourOptions colour;
        const char* filter;
    } cases[] = {
        {{ColourOptions::Matrix::BT709, ColourOptions::Range::TV}, "scale=in_color_matrix=bt709"},
        {{ColourOptions::Matrix::BT709, ColourOptions::Range::PC}, "scale=in_color_matrix=bt709:in_range=pc"},
        {{ColourOptions::Matrix::BT2020, ColourOptions::Range::TV}, "scale=in_color_matrix=bt2020"},
        {{ColourOptions::Matrix::BT601, ColourOptions::Range::PC}, "scale=in_range=pc"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bgra;
        std::string error;
        ASSERT_TRUE(media->convertToBGRA(source, c.colour, bgra, error)) << error;
        EXPECT_EQ(media->digestBytes(bgra.data(), bgra.size()),
                  FfmpegHash(source, raw, std::string("-vf ") + c.filter + " -pix_fmt bgra"))
            << c.filter;
    }
}

TEST_F(FrameDigest, PngFilesHoldTheConvertedPicture)
{
    VexiloTest::TempDir dir;
    for (const char* layout : {"yuv420p", "gbrap"}) {
        // A layout with alpha has to keep it in the file, so its PNG is compared as rgba and the
        // other as rgb24.
        const bool alpha = std::string(layout) == "gbrap";
        const PlanarPicture source = alpha ? Synthetic(layout, 32, 16, 4, 0, 0, 1, 8) : Synthetic(layout, 32, 16, 3, 1, 1, 1, 8);
        const std::string png = (dir / (std::string(layout) + ".png")).string();
        std::string error;
        ASSERT_TRUE(media->writePng(source, {}, png, error)) << error;
        // The PNG decodes to the same RGB(A) samples as the conversion gives.
        const std::string raw = WriteRaw(dir, source);
        const char* rgb = alpha ? "rgba" : "rgb24";
        // Decoded samples are compared, not file bytes, since two encoders may compress the same
        // picture differently.
        EXPECT_EQ(FrameHashes(RunShell("ffmpeg -v error -i '" + png + "' -pix_fmt " + rgb + " -f framemd5 - 2>&1")),
                  std::vector<std::string>{FfmpegHash(source, raw, std::string("-pix_fmt ") + rgb)})
            << layout;
    }
    std::string error;
    // The folder does not exist: writePng has to return false and give a reason.
    EXPECT_FALSE(media->writePng(Synthetic("yuv420p", 32, 16, 3, 1, 1, 1, 8), {}, (dir / "no/such/x.png").string(), error));
    EXPECT_FALSE(error.empty());
}

// The host decodes the DV frames a DV clip passes through: each frame's bytes
// in a "dvn*"/"dvp*" frame of the picture size, as the plug-in copies them.
TEST_F(FrameDigest, DVFramesDecodeToTheReferenceHashes)
{
    struct Case {
        const char* media;
        const char* format;
        int width, height, frameBytes;
    };
    const Case cases[] = {
        {"dv/dv25_pal_420.mxf", "dvp*", 720, 576, 144000},
        {"dv/dv25_ntsc_411.mxf", "dvn*", 720, 480, 120000},
        {"dv/dv50_pal.mxf", "dvp*", 720, 576, 288000},
        {"dv/dvcprohd_1080i50.mxf", "dvp*", 1440, 1080, 576000},
    };
    VexiloTest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.media);
        const std::filesystem::path clip = VexiloTest::MediaPath(c.media);
        // The skip returns from the whole test, so one absent clip also leaves out the cases after
        // it.
        if (!std::filesystem::exists(clip))
            GTEST_SKIP() << "no test media at " << VexiloTest::MediaDir() << " (VEXILO_MEDIA names another folder)";
        const std::string dump = (dir / "frames.dv").string();
        // Copying the stream without decoding leaves the coded DV frames end to end in the dump,
        // so the decoding under test is the host's own.
        RunShell("ffmpeg -v error -y -i '" + clip.string() + "' -map 0:v:0 -c:v copy -f rawvideo '" + dump + "' 2>&1");
        std::ifstream in(dump, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> reference;
        std::ifstream json(clip.string() + ".json");
        const nlohmann::json facts = nlohmann::json::parse(json);
        for (const auto& frame : facts["video_framemd5"]["native"]["frames"])
            reference.push_back(frame["md5"].get<std::string>());
        // The frames of a clip all have the same size, so frame f starts at f * frameBytes. This
        // check keeps the copies below inside the dump.
        ASSERT_EQ(bytes.size(), reference.size() * c.frameBytes);
        for (std::size_t f = 0; f < reference.size(); ++f) {
            LMX::VideoFramePtr frame =
                LMX::CreateVideoFrame(hostsdk::FindPixelFormat(c.format)->value, c.width, c.height, {});
            ASSERT_GE(frame->Capacity(), static_cast<std::size_t>(c.frameBytes));
            std::memcpy(frame->Pixels(), bytes.data() + f * c.frameBytes, c.frameBytes);
            PlanarPicture picture;
            std::string error;
            // The decoder is given the whole capacity, not the coded size. A 720x576 frame has
            // room for at least 829440 bytes, of which a 25 Mbit/s PAL frame fills the first
            // 144000.
            ASSERT_TRUE(media->decodeDV(frame->Pixels(), frame->Capacity(), picture, error)) << error;
            EXPECT_EQ(media->digestPicture(picture), reference[f]) << "frame " << f;
        }
    }
}
