// File information on fixture files whose header metadata holds values no real
// file has: each is refused as a damaged file (answer 2), never taken for a clip
// and never left to the host's alert for exceptions that escape a plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "FileInfoCommand.h"
#include "InitialisedHostTest.h"
#include "Tolvar/Alert.h"
#include "fixtures/FixtureLayout.h"
#include "hostsdk/ResultCodes.h"
#include "support/TestMedia.h"

namespace {

using VexiloFixtures::FixtureSpec;
using Bytes = std::vector<std::uint8_t>;

// A local-set item: its tag, its length and its value as the writer put them.
Bytes Item(std::uint16_t tag, const Bytes& value)
{
    Bytes item = {std::uint8_t(tag >> 8), std::uint8_t(tag), std::uint8_t(value.size() >> 8),
                  std::uint8_t(value.size())};
    item.insert(item.end(), value.begin(), value.end());
    return item;
}

Bytes BE32(std::uint32_t v) { return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)}; }

Bytes Rational(std::uint32_t numerator, std::uint32_t denominator)
{
    Bytes r = BE32(numerator);
    const Bytes d = BE32(denominator);
    r.insert(r.end(), d.begin(), d.end());
    return r;
}

// Replaces every occurrence of FROM (which must be as long as TO); answers how many.
std::size_t Replace(Bytes& bytes, const Bytes& from, const Bytes& to)
{
    std::size_t count = 0;
    for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), from.begin(), from.end())) != bytes.end();
         at += static_cast<std::ptrdiff_t>(from.size())) {
        std::copy(to.begin(), to.end(), at);
        ++count;
    }
    return count;
}

// A tag no dictionary knows, for an item the file is to go without.
constexpr std::uint16_t kUnknownTag = 0xff7e;

class DamagedValues : public InitialisedHostTest {
protected:
    void SetUp() override
    {
        InitialisedHostTest::SetUp();
        Tolvar::ClearShownAlerts();
    }

    // Runs the file-information request on the bytes; answers its answer (or the
    // open's, when the open refuses the file already).
    std::int32_t Answer(const Bytes& bytes, const std::string& name)
    {
        const auto path = mDir / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        mRun = VexiloHost::RunFileInfo(*mHost, path.string());
        return mRun.opened ? mRun.report.answer : mRun.openAnswer;
    }

    VexiloTest::TempDir mDir;
    VexiloHost::FileInfoRun mRun;
};

FixtureSpec Picture()
{
    FixtureSpec spec;
    spec.sound = {{2, 24}};
    return spec;
}

}  // namespace

// A display aspect ratio over a picture without width has no pixel aspect.
TEST_F(DamagedValues, AspectRatioWithoutWidthIsADamagedFile)
{
    Bytes bytes = VexiloFixtures::BuildFixture(Picture()).bytes;
    ASSERT_EQ(Replace(bytes, Item(0x3203, BE32(32)), Item(kUnknownTag, BE32(32))), 1u);  // StoredWidth
    ASSERT_EQ(Replace(bytes, Item(0x3209, BE32(32)), Item(kUnknownTag, BE32(32))), 1u);  // DisplayWidth
    ASSERT_EQ(Replace(bytes, Item(0x320e, Rational(1, 1)), Item(0x320e, Rational(16, 9))), 1u);
    EXPECT_EQ(Answer(bytes, "no_width.mxf"), hostsdk::kResultBadFile);
    EXPECT_TRUE(Tolvar::ShownAlerts().empty());
}
