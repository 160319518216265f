// Repeated file-information requests on one opened file that is still being
// written: the complete frames are counted from the essence, and each request
// goes on from where the one before stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "testhost/FileInfoReport.h"
#include "InitialisedHostTest.h"
#include "testhost/RecordBuilders.h"
#include "brellcore/debug/DebugDatabase.h"
#include "brellcore/text/Unicode.h"
#include "fixtures/FixtureLayout.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"
#include "support/TestMedia.h"

namespace {

using VexiloFixtures::FixtureSpec;
using Bytes = std::vector<std::uint8_t>;

// Picture elements whose bytes all lie in the first SIZE bytes.
std::int64_t WholePictures(const VexiloFixtures::FixtureLayout& layout, std::uint64_t size)
{
    std::int64_t whole = 0;
    for (const auto& e : layout.elements)
        if (e.key[12] == 0x15 && e.valueOffset + e.valueLength <= size)
            ++whole;
    return whole;
}

void Write(const std::filesystem::path& path, const Bytes& bytes, std::size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
}

class GrowingWalk : public InitialisedHostTest {
protected:
    void Open(const std::filesystem::path& path)
    {
        mPath = brellcore::text::UTF8to16(path.string());
        VexiloHost::OpenRequest open(mPath);
        ASSERT_EQ(mHost->Call(hostsdk::kSelectorOpenFile, open.Result().Argument(), open.Record().Argument()),
                  hostsdk::kResultSuccess);
        mImporter = open.Importer();
    }
    VexiloHost::FileInfoReport Describe()
    {
        VexiloHost::InfoRequest info(mPath);
        info.Record().Write<void*>(hostsdk::FileInfoRecord::kImporter, mImporter);
        info.Record().Write<std::uint8_t>(hostsdk::FileInfoRecord::kStopGrowingMonitor, 0);
        const std::int32_t answer =
            mHost->Call(hostsdk::kSelectorGetInfo, info.Access().Argument(), info.Record().Argument());
        return VexiloHost::ReadFileInfoReport(info.Record(), answer);
    }
    void TearDown() override
    {
        if (mImporter)
            mHost->Call(hostsdk::kSelectorCloseFile, 0, hostsdk::AsArgument(mImporter));
        brellcore::debug::DebugDatabase::Instance().RemoveEntry("Vexilo.ReadBlockSizeinKB");
        InitialisedHostTest::TearDown();
    }

    VexiloTest::TempDir mDir;
    std::u16string mPath;
    void* mImporter = nullptr;
};

FixtureSpec BeingWrittenWithoutIndex()
{
    FixtureSpec spec;
    spec.editUnits = 3000;
    spec.index = VexiloFixtures::IndexKind::None;
    spec.editUnitsPerBodyPartition = 100;
    spec.headerStatus = VexiloFixtures::Status::OpenIncomplete;
    spec.bodyStatus = VexiloFixtures::Status::OpenIncomplete;
    spec.footer = false;
    spec.rip = VexiloFixtures::RipKind::Absent;
    return spec;
}

}  // namespace

TEST_F(GrowingWalk, EachRequestGoesOnWhereTheLastWalkStopped)
{
    const VexiloFixtures::Fixture full = VexiloFixtures::BuildFixture(BeingWrittenWithoutIndex());
    const auto path = mDir / "being_written.mxf";
    const std::size_t first = full.bytes.size() / 2;
    Write(path, full.bytes, first);
    // A read buffer that does not hold the whole file, so that a second walk
    // from the start would read the file again.
    VexiloHost::TestHost::SetSetting("Vexilo.ReadBlockSizeinKB", "64");
    ASSERT_GT(first, 2u * 65536);
    Open(path);
    const VexiloHost::FileInfoReport before = Describe();
    ASSERT_EQ(before.answer, hostsdk::kResultSuccess);
    const std::int64_t counted = WholePictures(full.layout, first);
    ASSERT_GT(counted, 100);
    EXPECT_EQ(before.durationFrames, counted);

    // The writer goes on. The frames counted already are not read again: a byte
    // changed among them since (here the key of the third picture) goes unseen.
    Bytes grown = full.bytes;
    const auto third = std::find_if(full.layout.elements.begin(), full.layout.elements.end(),
                                    [](const auto& e) { return e.key[12] == 0x15 && e.editUnit == 2; });
    ASSERT_NE(third, full.layout.elements.end());
    std::fill_n(grown.begin() + static_cast<std::ptrdiff_t>(third->keyOffset), 16, 0);
    Write(path, grown, grown.size());
    const VexiloHost::FileInfoReport after = Describe();
    ASSERT_EQ(after.answer, hostsdk::kResultSuccess);
    EXPECT_EQ(after.durationFrames, 3000);
}

// A file cut while its last body partitions were written, before their index
// segments: the frames after the last indexed one are counted from the essence.
TEST_F(GrowingWalk, FramesAfterTheLastIndexedOneAreCounted)
{
    FixtureSpec spec;
    spec.editUnits = 60;
    spec.indexPlace = VexiloFixtures::IndexPlace::Body;
    spec.editUnitsPerBodyPartition = 10;
    const VexiloFixtures::Fixture full = VexiloFixtures::BuildFixture(spec);
    // Into the fifth essence partition, whose segment follows it.
    const auto fifth = std::find_if(full.layout.elements.begin(), full.layout.elements.end(),
                                    [](const auto& e) { return e.key[12] == 0x15 && e.editUnit == 46; });
    ASSERT_NE(fifth, full.layout.elements.end());
    const std::size_t cut = fifth->valueOffset + fifth->valueLength + 10;
    std::int64_t indexed = 0;
    for (const auto& s : full.layout.segments)
        if (s.keyOffset + 100 < cut)
            indexed = std::max<std::int64_t>(indexed, s.data.startPosition + s.data.duration);
    ASSERT_EQ(indexed, 40);
    const auto path = mDir / "cut_before_last_segments.mxf";
    Write(path, full.bytes, cut);
    Open(path);
    const VexiloHost::FileInfoReport report = Describe();
    ASSERT_EQ(report.answer, hostsdk::kResultSuccess);
    EXPECT_EQ(report.durationFrames, WholePictures(full.layout, cut));
    EXPECT_EQ(report.durationFrames, 47);
}
