#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "IndexTestFiles.h"
#include "support/Files.h"
#include "support/core/Dictionaries.h"
#include "support/core/SharedTables.h"
#include "file/MediaFileDescriptor.h"
#include "file/mxf/MXFUtility.h"
#include "index/ElementReadersIndexBased.h"
#include "index/ElementReadersPictureType.h"
#include "index/IndexTable.h"
#include "support/TestMedia.h"

// Every frame of the shared media, read through the media file descriptor's
// frame paths, against a plain walk of the file's KLVs: the library's reader
// first, then the index-based reader once the index table is loaded, then a
// descriptor of the same file opened as a later segment of a clip.

using namespace IndexTest;
using Vexilo::MediaFileDescriptor;

namespace {

constexpr std::int64_t kLaterSegmentStart = 1000;

class FrameReadsMedia : public ::testing::Test {
protected:
    void SetUp() override
    {
        VEXILO_NEEDS_MEDIA();
        VexiloTest::RegisterBuildDictionaries();
    }
    void TearDown() override
    {
        // The index tables made here (one with a later segment's reads) are not
        // left to other cases.
        for (const std::string& relative : VexiloTest::AllMediaFiles())
            VexiloTest::ForgetSharedTables(VexiloTest::MediaPath(relative));
        VexiloTest::UnregisterDictionaries();
    }
};

// The complete picture elements of a file in file order, when there are several
// (one would be a clip-wrapped track).
std::vector<KLVRecord> Pictures(const std::filesystem::path& path)
{
    std::vector<KLVRecord> pictures;
    for (const KLVRecord& r : WalkKLVs(path))
        if (IsPictureKey(r.key) && !r.truncated)
            pictures.push_back(r);
    return pictures;
}

bool IsIndexBased(MediaFileDescriptor& file)
{
    auto* wrapper = dynamic_cast<Vexilo::PictureTypeElementReader*>(file.GetVideoElementReader());
    return wrapper && dynamic_cast<Vexilo::CustomIndexBasedElementReader*>(&wrapper->Inner());
}

// Every picture through GetSDKFrameInfo and ReadCompressedFrame, and through
// LocateFrame of clip frame start + p.
void ExpectFramesAsWalked(MediaFileDescriptor& file, const std::filesystem::path& path,
                          const std::vector<KLVRecord>& pictures, std::int64_t start)
{
    for (std::size_t p = 0; p < pictures.size(); ++p) {
        SCOPED_TRACE("frame " + std::to_string(p));
        const KLVRecord& picture = pictures[p];
        std::uint64_t size = 0, offset = 0;
        ASSERT_EQ(file.GetSDKFrameInfo(static_cast<std::int64_t>(p), size, offset), Vexilo::kFrameFound);
        EXPECT_EQ(size, picture.length);
        EXPECT_EQ(offset, picture.valueOffset);
        ASSERT_EQ(file.LocateFrame(nullptr, start + static_cast<std::int64_t>(p), size, offset), Vexilo::kFrameFound);
        EXPECT_EQ(offset, picture.valueOffset);
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(file.ReadCompressedFrame(static_cast<std::int64_t>(p), bytes, size), Vexilo::kFrameFound);
        EXPECT_EQ(size, picture.length);
        EXPECT_TRUE(bytes == ReadBytes(path, picture.valueOffset, static_cast<std::size_t>(picture.length)));
    }
}

}  // namespace

TEST_F(FrameReadsMedia, EveryFrameEqualsAWalkOfTheFile)
{
    const auto files = VexiloTest::AllMediaFiles();
    int checked = 0;
    for (const std::string& relative : files) {
        SCOPED_TRACE(relative);
        const auto path = VexiloTest::MediaPath(relative);
        const std::vector<KLVRecord> pictures = Pictures(path);
        if (pictures.size() < 2)
            continue;
        ++checked;
        auto file = std::make_shared<MediaFileDescriptor>(VexiloTest::Utf16Path(path), 0);
        ASSERT_TRUE(file->OpenFile());
        ExpectFramesAsWalked(*file, path, pictures, 0);

        // The duration loads the index table; readers then go through it where
        // the factory rule says so (speculative tables always).
        std::int64_t duration = 0;
        ASSERT_EQ(file->GetDuration(duration), Vexilo::kFrameFound);
        // Constant-size essence has its duration from the partitions.
        if (!file->GetIndexTable())
            file->LoadIndexTable(MXFUtils::GetFirstBodySID(file->GetPartitionMetadata()), true);
        // A file nobody indexed whose essence the table cannot index either
        // (long-GOP H.264) stays with the library's reader.
        const bool indexed = file->GetIndexTable()->GetTotalEntryCount() > 0;
        EXPECT_EQ(file->CanUseIndexTable(), indexed);
        EXPECT_EQ(IsIndexBased(*file), indexed);
        ExpectFramesAsWalked(*file, path, pictures, 0);
        if (!indexed)
            continue;

        // The same file as a later segment of a clip shares the path's index
        // table and reads through its own start in the clip.
        auto later = std::make_shared<MediaFileDescriptor>(VexiloTest::Utf16Path(path), kLaterSegmentStart);
        ASSERT_TRUE(later->OpenFile());
        later->LoadIndexTable(file->GetIndexTable()->GetBodySID(), true);
        ASSERT_EQ(later->GetIndexTable(), file->GetIndexTable());
        ExpectFramesAsWalked(*later, path, pictures, kLaterSegmentStart);
        for (std::int64_t p = 0; p < static_cast<std::int64_t>(pictures.size()); ++p) {
            for (const bool forward : {false, true}) {
                std::int64_t alone = -1, inClip = -1;
                const bool found = file->LocateNearestIFrame(p, alone, forward);
                ASSERT_EQ(later->LocateNearestIFrame(kLaterSegmentStart + p, inClip, forward), found) << p;
                if (found) {
                    EXPECT_EQ(inClip, alone + kLaterSegmentStart) << p << " " << forward;
                }
            }
        }
    }
    EXPECT_GT(checked, 20);
}
