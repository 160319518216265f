/*
 * Tests the host's own frames and counted buffers: how frames are laid out, how views share the
 * pixels of a parent frame, and how long buffers live. Buffers are reached through handles, which
 * have to be looked up and which stop working after the last Dispose. The buffer tests compare the
 * live counters with a reading taken at their start, so they hold whatever else is alive then.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Lumvex/VideoFrame.h"
#include "Lumvex/VrastBuffer.h"
#include "hostsdk/PixelFormats.h"

using hostsdk::PixelFormat;

TEST(LumvexFrames, EveryFormatMakesAZeroedFrameWithPaddedRows)
{
    for (const hostsdk::PixelFormatRow& row : hostsdk::kPixelFormats) {
        // Odd sizes test the rounding: halved chroma of 33x17 has to be 17x9, or the last column
        // and row would have no chroma.
        const LMX::VideoFramePtr frame = LMX::CreateVideoFrame(row.value, 33, 17, {4, 3});
        ASSERT_TRUE(frame) << row.name;
        EXPECT_EQ(frame->PixelFormat(), row.value);
        EXPECT_EQ(frame->Width(), 33);
        EXPECT_EQ(frame->Height(), 17);
        EXPECT_EQ(frame->AspectRatio().numerator, 4);
        EXPECT_EQ(frame->RowBytes() % 64, 0) << row.name;
        EXPECT_FALSE(frame->IsView());
        const bool planar = row.kind == hostsdk::PixelFormatClass::Planar;
        ASSERT_EQ(frame->PlaneCount(), planar ? 3 : 1) << row.name;
        std::size_t bytes = 0;
        for (std::int32_t p = 0; p < frame->PlaneCount(); ++p) {
            const LMX::Plane plane = frame->GetPlane(p);
            EXPECT_EQ(plane.width, p == 0 ? 33 : 17) << row.name;
            EXPECT_EQ(plane.height, p == 0 || !planar ? 17 : 9) << row.name;
            // Runs over rowBytes rather than the width, so the padding has to be zero as well.
            for (std::int32_t y = 0; y < plane.height; ++y)
                for (std::int32_t x = 0; x < plane.rowBytes; ++x)
                    ASSERT_EQ(plane.data[y * plane.rowBytes + x], 0) << row.name;
            bytes += static_cast<std::size_t>(plane.rowBytes) * plane.height;
        }
        // The capacity is exactly the sum of the padded planes.
        EXPECT_EQ(frame->Capacity(), bytes) << row.name;
    }
    // DV frames are reached as rows of two bytes a pixel: room for any DV frame of the size.
    EXPECT_GE(LMX::CreateVideoFrame(PixelFormat("dvp*"), 720, 576, {})->Capacity(), 288000u);
}

TEST(LumvexFrames, RefusesSizesAndFormatsItDoesNotKnow)
{
    EXPECT_FALSE(LMX::CreateVideoFrame(0x66646162u /* "badf" */, 16, 16, {}));
    // Zero, negative and one past the limit: each gives a null pointer.
    EXPECT_FALSE(LMX::CreateVideoFrame(PixelFormat("bgra"), 0, 16, {}));
    EXPECT_FALSE(LMX::CreateVideoFrame(PixelFormat("bgra"), 16, -3, {}));
    EXPECT_FALSE(LMX::CreateVideoFrame(PixelFormat("bgra"), LMX::kMaxFrameSide + 1, 16, {}));
}

// The GOP decoder decodes 1088 lines and hands out the top 1080 as a view.
TEST(LumvexFrames, SubFramesShareThePixelsOfTheirFrame)
{
    const LMX::VideoFramePtr frame = LMX::CreateVideoFrame(PixelFormat("yv17"), 64, 40, {});
    const LMX::VideoFramePtr top = LMX::CreateSubFrame(frame, 0, 0, 64, 36);
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->IsView());
    EXPECT_EQ(top->Pixels(), frame->Pixels());
    for (std::int32_t p = 0; p < 3; ++p)
        EXPECT_EQ(top->GetPlane(p).data, frame->GetPlane(p).data) << p;
    // 4:2:0 chroma has half the lines, so 36 lines of the view give 18.
    EXPECT_EQ(top->GetPlane(1).height, 18);

    const LMX::VideoFramePtr inner = LMX::CreateSubFrame(frame, 8, 4, 16, 8);
    ASSERT_TRUE(inner);
    // The view starts at luma (8, 4), which is chroma (4, 2). Its first chroma byte is therefore
    // byte 4 of row 2 in the parent's plane, and a write through the view shows there.
    inner->GetPlane(2).data[0] = 0x5A;
    const LMX::Plane cr = frame->GetPlane(2);
    EXPECT_EQ(cr.data[2 * cr.rowBytes + 4], 0x5A);
    // A view of a view counts from the view's origin.
    const LMX::VideoFramePtr nested = LMX::CreateSubFrame(inner, 2, 2, 4, 4);
    ASSERT_TRUE(nested);
    // Offsets add up: (8, 4) and (2, 2) give column 10 of row 6, at one byte a luma sample.
    EXPECT_EQ(nested->Pixels(), frame->Pixels() + 6 * frame->RowBytes() + 10);

    const LMX::VideoFramePtr packed = LMX::CreateVideoFrame(PixelFormat("v211"), 64, 8, {});
    // One row down and two pixels across, at four bytes a pixel.
    EXPECT_EQ(LMX::CreateSubFrame(packed, 2, 1, 8, 2)->Pixels(), packed->Pixels() + packed->RowBytes() + 2 * 4);

    EXPECT_FALSE(LMX::CreateSubFrame(frame, 0, 0, 65, 40));       // leaves the frame
    // Starts inside the frame but ends at column 68 of 64.
    EXPECT_FALSE(LMX::CreateSubFrame(frame, 60, 0, 8, 8));
    EXPECT_FALSE(LMX::CreateSubFrame(frame, 0, 0, 0, 8));         // empty
    EXPECT_FALSE(LMX::CreateSubFrame(frame, 1, 0, 8, 8));         // between chroma samples
    EXPECT_FALSE(LMX::CreateSubFrame(packed, 1, 0, 8, 2));        // inside a 4:2:2 pair
    const LMX::VideoFramePtr dv = LMX::CreateVideoFrame(PixelFormat("dvn*"), 720, 480, {});
    // DV data is compressed, so its bytes do not map to picture lines and a part cannot be cut
    // out; a view of the full size is accepted.
    EXPECT_FALSE(LMX::CreateSubFrame(dv, 0, 0, 720, 240));
    EXPECT_TRUE(LMX::CreateSubFrame(dv, 0, 0, 720, 480));
}

TEST(LumvexBuffers, CountedReferencesKeepBufferAndPictureAlive)
{
    const LMX::LiveCounts before = LMX::Counts();
    hostsdk::VrastHandle buffer = nullptr;
    {
        // The frame pointer goes out of scope at the end of this block, so from there on only the
        // buffer keeps the picture alive.
        LMX::VideoFramePtr frame = LMX::CreateVideoFrame(PixelFormat("bgra"), 16, 16, {});
        buffer = LMX::CreateFrameBuffer(frame);
    }
    ASSERT_TRUE(buffer);
    EXPECT_EQ(LMX::Counts().pictures, before.pictures + 1);
    EXPECT_EQ(LMX::Counts().frameBuffers, before.frameBuffers + 1);
    ASSERT_TRUE(LMX::AddReference(buffer));
    EXPECT_EQ(LMX::LookUpBuffer(buffer)->References(), 2u);
    // Two references need two disposals. The first leaves the buffer counted; the second frees the
    // buffer and, with it, the picture.
    EXPECT_TRUE(LMX::Dispose(buffer));
    EXPECT_EQ(LMX::Counts().frameBuffers, before.frameBuffers + 1);
    EXPECT_TRUE(LMX::Dispose(buffer));
    EXPECT_EQ(LMX::Counts().frameBuffers, before.frameBuffers);
    EXPECT_EQ(LMX::Counts().pictures, before.pictures);

    // A buffer used after its last dispose is refused and counted.
    EXPECT_FALSE(LMX::LookUpBuffer(buffer));
    EXPECT_FALSE(LMX::Dispose(buffer));
    EXPECT_FALSE(LMX::AddReference(buffer));
    // The three refused calls above each add to this counter.
    EXPECT_GE(LMX::Counts().deadHandleCalls, before.deadHandleCalls + 3);
    EXPECT_FALSE(LMX::CreateFrameBuffer(nullptr));
}

TEST(LumvexBuffers, RawBuffersAreZeroedAlignedAndTyped)
{
    const LMX::LiveCounts before = LMX::Counts();
    // 0 and 1 both ask for no particular alignment; the check below takes 0 as 1, since a
    // remainder by zero is undefined.
    for (const std::size_t alignment : {0u, 1u, 8u, 64u, 4096u}) {
        hostsdk::VrastHandle raw = LMX::CreateRawBuffer(1000, alignment, 0x58494D40u /* "@MIX" */);
        ASSERT_TRUE(raw) << alignment;
        const LMX::VrastBuffer* buffer = LMX::LookUpBuffer(raw);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->Kind(), LMX::VrastKind::Raw);
        EXPECT_EQ(buffer->Size(), 1000u);
        EXPECT_EQ(buffer->TypeCode(), 0x58494D40u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer->Bytes()) % (alignment ? alignment : 1), 0u);
        for (std::size_t i = 0; i < buffer->Size(); ++i)
            ASSERT_EQ(buffer->Bytes()[i], 0);
        EXPECT_EQ(LMX::Counts().rawBuffers, before.rawBuffers + 1);
        // Disposing inside the loop keeps the count at one above the start on each pass. The
        // buffer pointer must not be used after this.
        EXPECT_TRUE(LMX::Dispose(raw));
    }
    hostsdk::VrastHandle empty = LMX::CreateRawBuffer(0, 1, 0);
    ASSERT_TRUE(empty);
    // An empty buffer still has a non-null address, so null can keep meaning failure.
    EXPECT_TRUE(LMX::LookUpBuffer(empty)->Bytes());
    LMX::Dispose(empty);
    // An alignment of 3 is not a power of two, and 8192 is above the 4096 accepted earlier.
    EXPECT_FALSE(LMX::CreateRawBuffer(16, 3, 0));
    EXPECT_FALSE(LMX::CreateRawBuffer(16, 8192, 0));
    EXPECT_FALSE(LMX::CreateRawBuffer(LMX::kMaxRawBufferBytes + 1, 1, 0));
    // The refused requests left no buffer behind, and those created were all disposed.
    EXPECT_EQ(LMX::Counts().rawBuffers, before.rawBuffers);
}
