/*
 * Checks the arithmetic that locates frames of constant size, and the factory that decides whether
 * such an index can be made at all. The factory takes the first element's offset and size from the
 * support, may lower the caller's frame count, and returns an empty pointer when there is nothing
 * to index. MemorySupport stands in for a file: its frames are pairs of offset and size.
 */
#include <gtest/gtest.h>

#include "FakeSupport.h"
#include "essence/ConstantFrameIndex.h"

using Vexilo::ConstantFrameIndex;

namespace {

TEST(ConstantFrameIndex, LocatesFramesInsideItsCountOnly)
{
    // Three frames of 100 bytes, 512 bytes apart, from offset 4096: frame 2 starts at 4096 + 1024
    // = 5120.
    const ConstantFrameIndex index(3, 100, 512, 4096);
    std::uint64_t size = 7, offset = 7;
    std::uint32_t tag = 7;
    ASSERT_TRUE(index.GetFrameLocation(2, size, offset, tag));
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(offset, 4096u + 2 * 512);
    EXPECT_EQ(tag, 0u);
    // The largest value would overflow if multiplied by the stride, so the range has to be tested
    // first. A refused lookup leaves size and offset as they were.
    for (std::int64_t outside : {std::int64_t(-1), std::int64_t(3), INT64_MAX}) {
        size = offset = 7;
        EXPECT_FALSE(index.GetFrameLocation(outside, size, offset, tag));
        EXPECT_EQ(size, 7u);
        EXPECT_EQ(offset, 7u);
    }
}

// The first essence element of a clip-wrapped file is the whole clip: it holds
// as many frames as fit in it, whatever the header metadata claims.
TEST(CreateConstantFrameIndex, ClipWrappedCountIsBoundByTheElement)
{
    EssenceTest::MemorySupport support;
    support.mFrames = {{1000, 10 * 250}};
    // The header claims 12 frames, but 2500 / 250 = 10, and the caller's variable is corrected
    // too.
    std::int64_t count = 12;
    auto index = Vexilo::CreateConstantFrameIndex(&support, count, 250);
    ASSERT_TRUE(index);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(index->GetFrameCount(), 10);
    std::uint64_t size = 0, offset = 0;
    std::uint32_t tag = 0;
    ASSERT_TRUE(index->GetFrameLocation(9, size, offset, tag));
    EXPECT_EQ(offset, 1000u + 9 * 250);
    EXPECT_EQ(size, 250u);
    EXPECT_FALSE(index->GetFrameLocation(10, size, offset, tag));
}

TEST(CreateConstantFrameIndex, FrameWrappedUsesTheEditUnitByteCount)
{
    EssenceTest::MemorySupport support;
    support.mFrames = {{640, 250}};
    std::int64_t count = 25;
    EXPECT_FALSE(Vexilo::CreateConstantFrameIndex(&support, count, 250)) << "no constant edit-unit byte count";
    // The stride is now 1024 while the frame size stays 250, so frame 24 lies at 640 + 24576 =
    // 25216.
    support.mEditUnitByteCount = 1024;
    auto index = Vexilo::CreateConstantFrameIndex(&support, count, 250);
    ASSERT_TRUE(index);
    EXPECT_EQ(count, 25);
    std::uint64_t size = 0, offset = 0;
    std::uint32_t tag = 0;
    ASSERT_TRUE(index->GetFrameLocation(24, size, offset, tag));
    EXPECT_EQ(offset, 640u + 24 * 1024);
}

TEST(CreateConstantFrameIndex, NothingToIndex)
{
    EssenceTest::MemorySupport support;
    std::int64_t count = 5;
    EXPECT_FALSE(Vexilo::CreateConstantFrameIndex(nullptr, count, 250));
    EXPECT_FALSE(Vexilo::CreateConstantFrameIndex(&support, count, 0));
    EXPECT_FALSE(Vexilo::CreateConstantFrameIndex(&support, count, 250)) << "frame 0 cannot be located";
    support.mFrames = {{0, 100}};
    // 100 / 250 gives no whole frame, so the count drops from 1 to 0 and no index is made.
    count = 1;
    EXPECT_FALSE(Vexilo::CreateConstantFrameIndex(&support, count, 250)) << "element smaller than one frame";
    EXPECT_EQ(count, 0);
}

}  // namespace
