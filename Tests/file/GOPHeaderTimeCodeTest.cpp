/*
 * Checks which time code a media file descriptor stamps into an MPEG-2 GOP header and when it
 * leaves the buffer untouched. A small MXF fixture is written with a chosen rate, time-code base
 * and start, then opened at a chosen clip position. A synthetic frame goes through
 * InsertTimeCodeIntoGOPHeader, which edits it in place, and Read unpacks the header's bit fields
 * for comparison. The dictionaries are registered before a test opens its fixtures and
 * unregistered after it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "support/Files.h"
#include "support/core/Dictionaries.h"
#include "file/MediaFileDescriptor.h"
#include "fixtures/FixtureLayout.h"
#include "support/TestMedia.h"

// Time codes written into the GOP header of MPEG-2 frames.

using Vexilo::MediaFileDescriptor;
using VexiloFixtures::FixtureSpec;

namespace {

struct TimeCode {
    bool dropFrame;
    unsigned hours, minutes, seconds, frames;
    bool operator==(const TimeCode& o) const
    {
        return dropFrame == o.dropFrame && hours == o.hours && minutes == o.minutes && seconds == o.seconds &&
               frames == o.frames;
    }
};

// Lets a failed comparison print readable time codes; a semicolon before the frames marks
// drop-frame, as in 1:1:0;2.
std::ostream& operator<<(std::ostream& out, const TimeCode& t)
{
    return out << t.hours << ":" << t.minutes << ":" << t.seconds << (t.dropFrame ? ";" : ":") << t.frames;
}

// A frame of LENGTH bytes with a GOP header at AT (closed_gop and broken_link
// set, so that their keeping shows) and nothing else.
std::vector<std::uint8_t> FrameWithGOPHeader(std::size_t length, std::size_t at)
{
    std::vector<std::uint8_t> frame(length, 0xAA);
    const std::uint8_t header[8] = {0x00, 0x00, 0x01, 0xB8, 0x00, 0x00, 0x00, 0x60};
    // A header that does not fit is cut at the frame's end: with length 7 and at 0 the last byte,
    // 0x60, is left out.
    for (std::size_t i = 0; i < 8 && at + i < length; ++i)
        frame[at + i] = header[i];
    return frame;
}

// Needs at + 8 bytes in the frame. The four bytes after the start code form one big-endian word:
// drop flag in bit 31, hours from 26, minutes from 20, marker in 19, seconds from 13, frames from
// 7. The frames field straddles the last two bytes, so 0x7F masks just the seven bits that must
// survive. The marker starts out clear in FrameWithGOPHeader, so finding it set shows that the
// stamp wrote it.
TimeCode Read(const std::vector<std::uint8_t>& frame, std::size_t at)
{
    const std::uint32_t word = std::uint32_t(frame[at + 4]) << 24 | std::uint32_t(frame[at + 5]) << 16 |
                               std::uint32_t(frame[at + 6]) << 8 | frame[at + 7];
    EXPECT_TRUE(word & (1u << 19)) << "marker bit";
    EXPECT_EQ(word & 0x7F, 0x60u) << "closed_gop, broken_link and the rest of the last byte stay";
    return {(word >> 31) != 0, (word >> 26) & 31, (word >> 20) & 63, (word >> 13) & 63, (word >> 7) & 63};
}

class GOPHeaderTimeCode : public ::testing::Test {
protected:
    void SetUp() override { VexiloTest::RegisterBuildDictionaries(); }
    void TearDown() override { VexiloTest::UnregisterDictionaries(); }

    std::shared_ptr<MediaFileDescriptor> Open(const FixtureSpec& spec, std::uint64_t start = 0)
    {
        // The counter gives each fixture its own name (tc0.mxf, tc1.mxf), so a test can open
        // several without overwriting an earlier one.
        const auto path = mDir / ("tc" + std::to_string(mFiles++) + ".mxf");
        VexiloFixtures::WriteFixture(path, spec);
        auto file = std::make_shared<MediaFileDescriptor>(VexiloTest::Utf16Path(path), start);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(file->OpenFile());
        return file;
    }

    VexiloTest::TempDir mDir;
    int mFiles = 0;
};

FixtureSpec Rate(std::int32_t numerator, std::int32_t denominator, std::uint16_t base, std::int64_t start, bool drop)
{
    FixtureSpec spec;
    // Five edit units are enough although cases ask for clip frames as high as 3611: the expected
    // time codes follow from rate, base and start, not from the file's length.
    spec.editUnits = 5;
    spec.editRateNumerator = numerator;
    spec.editRateDenominator = denominator;
    spec.timecodeBase = base;
    spec.startTimecode = start;
    spec.dropFrame = drop;
    return spec;
}

}  // namespace

TEST_F(GOPHeaderTimeCode, StampsTheFramesTimeCode)
{
    struct Case {
        const char* name;
        FixtureSpec spec;
        std::uint64_t startFrame;
        std::int64_t clipFrame;
        TimeCode expected;
    };
    // Worked through: 3611 at 25 fps is 144 s and 11 frames, so 0:2:24:11. A start of 900000 is
    // 36000 s, or ten hours, and 26 frames more give 1 s and 1 frame. The later segment first
    // subtracts its start, 526 - 500 = 26, and lands on the same time code.
    const Case cases[] = {
        {"25 fps from zero", Rate(25, 1, 25, 0, false), 0, 3611, {false, 0, 2, 24, 11}},
        {"25 fps from 10:00:00:00", Rate(25, 1, 25, 900000, false), 0, 26, {false, 10, 0, 1, 1}},
        // A file that is a later segment of its clip counts from its own first frame.
        {"later segment", Rate(25, 1, 25, 900000, false), 500, 526, {false, 10, 0, 1, 1}},
        // 01:00:00;00 at 29.97 drop-frame, one minute on: frames 0 and 1 are left out.
        {"29.97 drop-frame", Rate(30000, 1001, 30, 107892, true), 0, 1800, {true, 1, 1, 0, 2}},
        {"23.976", Rate(24000, 1001, 24, 86400, false), 0, 24, {false, 1, 0, 1, 0}},
        // Without a time code the file's frames count from 00:00:00:00.
        {"no time-code track", [] {
             FixtureSpec s = Rate(25, 1, 25, 900000, false);
             s.timecodeTrack = false;
             return s;
         }(), 100, 125, {false, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = Open(c.spec, c.startFrame);
        std::vector<std::uint8_t> frame = FrameWithGOPHeader(200, 12);
        file->InsertTimeCodeIntoGOPHeader(c.clipFrame, frame.data(), frame.size());
        EXPECT_EQ(Read(frame, 12), c.expected);
    }
}

TEST_F(GOPHeaderTimeCode, OnlyAGOPHeaderInTheFirstBytesAndInsideTheFrameIsStamped)
{
    auto file = Open(Rate(25, 1, 25, 0, false));
    struct Case {
        std::size_t length;
        std::size_t at;
        bool stamped;
    };
    // The start code must begin early enough, and all eight header bytes must fit. At 4095 in 4100
    // bytes the header would run to 4103, so the frame stays as it was.
    const Case cases[] = {
        {8192, 4094, true},
        {8192, 4096, false},
        {8, 0, true},
        // The time code would lie past the frame's end.
        {7, 0, false},
        {4100, 4095, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes, header at " << c.at);
        std::vector<std::uint8_t> frame = FrameWithGOPHeader(c.length, c.at);
        const std::vector<std::uint8_t> before = frame;
        file->InsertTimeCodeIntoGOPHeader(3611, frame.data(), frame.size());
        if (c.stamped) {
            EXPECT_EQ(Read(frame, c.at), (TimeCode{false, 0, 2, 24, 11}));
            for (std::size_t i = 0; i < frame.size(); ++i) {
                // Outside the four time-code bytes, nothing may change, the start code included.
                if (i < c.at + 4 || i >= c.at + 8) {
                    ASSERT_EQ(frame[i], before[i]) << i;
                }
            }
        } else {
            EXPECT_EQ(frame, before);
        }
    }
    // A picture that starts before any GOP header: nothing is written.
    std::vector<std::uint8_t> frame = FrameWithGOPHeader(100, 20);
    // Puts a picture start code (00 00 01 00) at offset 4, ahead of the intact GOP header at 20,
    // which ends the search before that header.
    frame[4] = 0x00, frame[5] = 0x00, frame[6] = 0x01, frame[7] = 0x00;
    const std::vector<std::uint8_t> before = frame;
    file->InsertTimeCodeIntoGOPHeader(3611, frame.data(), frame.size());
    EXPECT_EQ(frame, before);
    // A null buffer with a non-zero size must simply return; reaching the end of the test is the
    // check.
    file->InsertTimeCodeIntoGOPHeader(3611, nullptr, 100);
}
