#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "fixtures/FixtureLayout.h"
#include "index/PartitionScanner.h"
#include "support/TestMedia.h"

namespace {

// A recording as a writer leaves it on disk: growing in steps, without a footer
// or Random Index Pack until the end. After each step the one scanner of the
// path must know exactly the partitions written so far, found by appending.
TEST(GrowingFileScan, EachStepAddsThePartitionsWrittenSinceTheLastScan)
{
    for (const std::uint32_t frameSize : {1000u, 30000u}) {
        SCOPED_TRACE(frameSize);
        VexiloFixtures::FixtureSpec recording;
        recording.picture = VexiloFixtures::PictureKind::Synthetic;
        recording.syntheticFrameSize = frameSize;
        recording.editUnits = 200;
        recording.editUnitsPerBodyPartition = 20;
        recording.indexPlace = VexiloFixtures::IndexPlace::Body;
        recording.headerStatus = VexiloFixtures::Status::OpenIncomplete;
        recording.footerPointerInHeader = false;
        recording.rip = VexiloFixtures::RipKind::Absent;
        const VexiloFixtures::Fixture fixture = VexiloFixtures::BuildFixture(recording);
        const auto& partitions = fixture.layout.partitions;
        ASSERT_GE(partitions.size(), 20u);

        VexiloTest::TempDir dir;
        const auto path = dir / "recording.mxf";
        std::ofstream(path, std::ios::binary).close();
        PartitionScanner scanner(path.u16string());
        std::vector<std::uint64_t> previous;
        std::uint64_t written = 0;
        constexpr std::uint64_t kPackRoom = 200;  // a pack and its length, with room
        for (int step = 1; step <= 23; ++step) {
            std::uint64_t cut = step == 23 ? fixture.bytes.size() : fixture.bytes.size() * step / 23;
            // Stop each step where no partition pack is only partly written.
            for (const auto& p : partitions)
                if (p.offset < cut && cut < p.offset + kPackRoom)
                    cut = p.offset;
            if (cut <= written)
                continue;
            std::ofstream out(path, std::ios::binary | std::ios::app);
            out.write(reinterpret_cast<const char*>(fixture.bytes.data() + written), static_cast<std::streamsize>(cut - written));
            out.close();
            written = cut;

            scanner.GenerateRIP(PartitionScanner::kDescriptorByteLimit);
            std::vector<std::uint64_t> expected;
            for (const auto& p : partitions)
                if (p.offset + kPackRoom <= cut)
                    expected.push_back(p.offset);
            std::vector<std::uint64_t> found;
            for (const PartitionRecord& r : scanner.GetPartitions())
                found.push_back(r.mThisPartition);
            ASSERT_EQ(found, expected) << "after " << cut << " of " << fixture.bytes.size() << " bytes";
            ASSERT_TRUE(std::equal(previous.begin(), previous.end(), found.begin()));
            previous = found;
        }
    }
}

}  // namespace
