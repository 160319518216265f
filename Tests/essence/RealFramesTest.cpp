/*
 * Runs the descriptor selection on real D-10 files and checks what the IMX analysis takes from
 * their first frame. FileSupport supplies the frames and records the reads, while the picture info
 * is built by hand from the label and size, so the bit rate has to come from the essence itself.
 */
#include <gtest/gtest.h>

#include "FileSupport.h"
#include "SelectionFixture.h"
#include "support/TestMedia.h"

namespace {

// The D-10 files carry a CDCI descriptor, not an MPEG-2 video descriptor, so the
// IMX analysis measures the bit rate from the sequence header of frame 0.
TEST(IMXRealFrames, BitRateFromTheFirstPictureElement)
{
    VEXILO_NEEDS_MEDIA();
    const struct {
        const char* file;
        const char* label;
        std::uint64_t bitRate;
        const char16_t* text;
    } cases[] = {
        {"d10/d10_imx30_625.mxf", "06.0e.2b.34.04.01.01.01.04.01.02.02.01.02.01.05", 30000000, u"IMX 30\n"},
        {"d10/d10_imx50_525.mxf", "06.0e.2b.34.04.01.01.01.04.01.02.02.01.02.01.02", 50000000, u"IMX 50\n"},
    };
    for (const auto& c : cases) {
        EssenceTest::FileSupport support(VexiloTest::MediaPath(c.file));
        // Frame 0 must exist, since its offset and size are indexed below.
        ASSERT_GE(support.mFrames.size(), 25u) << c.file;
        Vexilo::EssenceDescriptorInfo info = EssenceTest::PictureInfo(c.label, 720, 304);
        info.mPicture.mFrameLayout = 1;
        EssenceTest::HostRecord host;
        auto d = EssenceTest::Choose(info, host, &support);
        ASSERT_EQ(EssenceTest::KindOf(d), "IMXEssenceDescriptor") << c.file;
        EXPECT_EQ(d->mBitRate, c.bitRate) << c.file;
        EXPECT_EQ(d->mFirstFrameFileOffset, support.mFrames[0].mOffset);
        EXPECT_EQ(d->mAnalysisText, c.text);
        // A single entry means the whole selection reads the file once.
        ASSERT_EQ(support.mReadCounts.size(), 1u);
        EXPECT_EQ(support.mReadCounts[0], support.mFrames[0].mSize) << "a D-10 frame is read whole";
    }
}

}  // namespace
