// The VC-3 compression-ID tables against the frames of the shared media and the
// values ST 2019 fixes.
#include <gtest/gtest.h>

#include "MediaFrames.h"
#include "Quenza/CodecParams.h"

namespace {

// One row of expected answers; width and height are inputs to the frame size lookup only.
struct IDCase {
    std::uint32_t id;
    std::uint32_t width, height;
    std::uint32_t frameSize;
    std::int32_t signalStandard;
    bool independent, rgb;
};

TEST(CompressionIDs, FrameSizesAndKinds)
{
    // 1274 appears twice because its size follows the picture: 20480 bytes at 640x360, 8192 at
    // 16x16. 1256 and 1270 share a size and are both RGB, yet only 1270 is resolution independent,
    // so the two properties must be kept apart.
    const IDCase cases[] = {
        {1235, 1920, 1080, 917504, 2, false, false}, {1241, 1920, 1080, 917504, 1, false, false},
        {1244, 1440, 1080, 606208, 1, false, false}, {1252, 1280, 720, 303104, 2, false, false},
        {1253, 1920, 1080, 188416, 2, false, false}, {1256, 1920, 1080, 1835008, 2, false, true},
        {1258, 960, 720, 212992, 2, false, false},   {1260, 1440, 1080, 835584, 1, false, false},
        {1270, 1920, 1080, 1835008, 2, true, true},  {1272, 3840, 2160, 3641344, 2, true, false},
        {1274, 640, 360, 20480, 2, true, false},     {1274, 16, 16, 8192, 2, true, false},
    };
    for (const IDCase& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(Quenza::GetIsValidCompressionID(c.id));
        EXPECT_EQ(Quenza::GetCompressedFrameSizeFromCompressionID(c.id, c.width, c.height), c.frameSize);
        EXPECT_EQ(Quenza::GetSignalStandardFromCompressionID(c.id), c.signalStandard);
        EXPECT_EQ(Quenza::IsResolutionIndependant(c.id), c.independent);
        EXPECT_EQ(Quenza::IsRGBFlavor(c.id), c.rgb);
        EXPECT_FALSE(Quenza::GetCompressionIDName(c.id).empty());
    }
    // 1236 and 1239 lie between valid IDs, so a range check would not do. An unknown ID yields
    // size 0 even with a sensible resolution.
    for (std::uint32_t bad : {0u, 1234u, 1236u, 1239u, 1275u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(Quenza::GetIsValidCompressionID(bad)) << bad;
        EXPECT_EQ(Quenza::GetCompressedFrameSizeFromCompressionID(bad, 1920, 1080), 0u) << bad;
    }
    // A zero width gives 0, not the 8192 bytes that the tiny 16x16 picture gets.
    EXPECT_EQ(Quenza::GetCompressedFrameSizeFromCompressionID(1274, 0, 360), 0u);
}

// The fixed sizes are the sizes the files' frames have.
TEST(CompressionIDs, SizesMatchTheFramesOfTheMedia)
{
    // One ID with a fixed size and one whose size depends on the resolution, so both ways of
    // finding a size are held against real frames.
    const struct {
        const char* file;
        std::uint32_t id, width, height;
    } files[] = {{"dnx/dnxhd36_1080p25_opatom.mxf", 1253, 1920, 1080}, {"dnx/dnxhr_lb_640x360.mxf", 1274, 640, 360}};
    for (const auto& f : files) {
        const auto frames = QuenzaTest::ReadPictureFrames(f.file);
        // With no frames the loop below would check nothing and the test would pass.
        ASSERT_FALSE(frames.empty());
        for (const auto& frame : frames)
            EXPECT_EQ(frame.size(), Quenza::GetCompressedFrameSizeFromCompressionID(f.id, f.width, f.height)) << f.file;
    }
}

}  // namespace
