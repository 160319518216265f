// A file whose header partition is followed by nothing but zeros (a copy cut off
// by a crash, a preallocated file that was never written): every walk of its
// KLVs ends where the zeros begin, instead of taking sixteen zero bytes and a
// zero length for a KLV, millions of times over.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "commands/InfoCommand.h"
#include "InitialisedHostTest.h"
#include "hostsdk/ResultCodes.h"
#include "support/TestMedia.h"

namespace {

class ZeroTail : public InitialisedHostTest {
protected:
    VexiloTest::TempDir mDir;
};

}  // namespace

TEST_F(ZeroTail, InfoOnAHeaderFollowedByZerosReportsWhatIsThere)
{
    const auto source = VexiloTest::MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf");
    std::vector<char> head(7168);
    std::ifstream(source, std::ios::binary).read(head.data(), static_cast<std::streamsize>(head.size()));
    const auto path = mDir / "header_then_zeros.mxf";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(head.data(), static_cast<std::streamsize>(head.size()));
    }
    // The zeros as a hole: the file takes no room on the disk.
    std::filesystem::resize_file(path, head.size() + (64u << 20));

    const VexiloHost::FileInfoRun run = VexiloHost::RunFileInfo(*mHost, path.string());
    ASSERT_TRUE(run.opened);
    const VexiloHost::FileInfoReport& r = run.report;
    EXPECT_EQ(r.answer, hostsdk::kResultSuccess);
    EXPECT_TRUE(r.hasVideo);
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.height, 240);
    EXPECT_EQ(r.startTimecode, "10:00:00:00");
    // No frame is whole: a file that is still being written shows one frame.
    EXPECT_EQ(r.durationFrames, 1);
}
