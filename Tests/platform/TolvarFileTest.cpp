/*
 * Checks the file and directory classes against real files in a temporary folder. A fixture
 * supplies paths and small write and read helpers, and each test drives open, seek, read, move,
 * copy or listing through them. Many calls return a negative number on failure, others false, and
 * both conventions are checked. The copy tests pass a callback with its own record to watch
 * progress and to cancel.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tolvar/Directory.h"
#include "Tolvar/File.h"
#include "brellcore/filesupport/PathText.h"
#include "support/TestMedia.h"

using Tolvar::Directory;
using Tolvar::File;

namespace {

class TolvarFileFixture : public ::testing::Test {
protected:
    std::u16string Path(const std::string& name) const
    {
        return brellcore::filesupport::FromNativePath((mTemp / name).string());
    }
    // A failed ASSERT leaves only this helper, so the calling test carries on after it.
    void Write(const std::u16string& path, const std::string& content)
    {
        File file;
        ASSERT_EQ(file.Create(path, File::kAccessWrite, 0, File::kCreateAlways, File::kAttributeNormal), 0);
        ASSERT_EQ(file.Write(content.data(), static_cast<std::uint32_t>(content.size())),
                  static_cast<std::int64_t>(content.size()));
    }
    std::string ReadAll(const std::u16string& path)
    {
        // A file that cannot be opened gives a marker text, so a comparison fails with a readable
        // message.
        File file;
        if (file.Open(path) < 0)
            return "<missing>";
        std::string content(static_cast<std::size_t>(file.GetSize()), '\0');
        file.Read(content.data(), static_cast<std::uint32_t>(content.size()));
        return content;
    }

    VexiloTest::TempDir mTemp;
};

}  // namespace

TEST_F(TolvarFileFixture, ReadsAndRefusesASeekBeforeTheStart)
{
    const std::u16string path = Path("small.bin");
    Write(path, "0123456789");
    File file;
    ASSERT_EQ(file.Create(path, File::kAccessRead, File::kShareRead | File::kShareWrite, File::kOpenExisting,
                          File::kAttributeNormal),
              0);
    EXPECT_EQ(file.GetSize(), 10);
    // A scanner asks for 1 MiB before the end of a small file: refused, position kept.
    EXPECT_FALSE(file.SetFilePointer(-1048576, File::SeekOrigin::kEnd));
    EXPECT_EQ(file.GetFilePointer(), 0);
    ASSERT_TRUE(file.SetFilePointer(-4, File::SeekOrigin::kEnd));
    char buffer[8] = {};
    // Eight bytes are requested with four left, so the read returns 4. The next read returns 0,
    // which means end of file and not an error.
    EXPECT_EQ(file.Read(buffer, 8), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(file.Read(buffer, 8), 0);
    ASSERT_TRUE(file.SetFilePointer(2, File::SeekOrigin::kBegin));
    // The offset counts from the current position: 2 minus 1 gives 1.
    ASSERT_TRUE(file.SetFilePointer(-1, File::SeekOrigin::kCurrent));
    EXPECT_EQ(file.GetFilePointer(), 1);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Read(buffer, 1), File::kError);

    File missing;
    EXPECT_LT(missing.Open(Path("nothing.bin")), 0);
    EXPECT_LT(missing.Open(brellcore::filesupport::FromNativePath(mTemp.path().string())), 0);  // a folder
}

TEST_F(TolvarFileFixture, CreateNewIsExclusiveAndTempFilesMoveIntoPlace)
{
    const std::u16string final = Path("clip.mxfassoc");
    Write(final, "old");
    // Only a name is produced here. The file must not exist yet, or the exclusive create below
    // would fail.
    const std::u16string temp = File::MakeUniqueTempPath(final);
    EXPECT_NE(temp, final);
    EXPECT_FALSE(File::Exists(temp));
    {
        File file;
        ASSERT_EQ(file.Create(temp, File::kAccessWrite, 0, File::kCreateNew, File::kAttributeNormal), 0);
        EXPECT_EQ(file.Write("new", 3), 3);
        EXPECT_EQ(file.Flush(), 0);
        File second;
        // kCreateNew fails because the first handle has already created the file.
        EXPECT_LT(second.Create(temp, File::kAccessWrite, 0, File::kCreateNew, File::kAttributeNormal), 0);
    }
    // The move replaces the existing target, so its content changes from "old" to "new".
    ASSERT_TRUE(File::Move(temp, final));
    EXPECT_FALSE(File::Exists(temp));
    EXPECT_EQ(ReadAll(final), "new");
    std::uint64_t size = 0, time = 0;
    EXPECT_TRUE(File::SizeOnDisk(final, size));
    EXPECT_EQ(size, 3u);
    EXPECT_TRUE(File::GetLastModificationTime(final, time));
    EXPECT_GT(time, 0u);
    // An empty name gives the path of the temporary folder itself. The file query refuses a
    // folder, while the folder query accepts it.
    EXPECT_FALSE(File::GetLastModificationTime(Path(""), time));
    EXPECT_TRUE(File::GetLastModificationTimeForFolder(Path(""), time));
    EXPECT_TRUE(File::Delete(final));
    EXPECT_FALSE(File::Delete(final));
    EXPECT_FALSE(File::SizeOnDisk(final, size));
    EXPECT_FALSE(File::Move(final, temp));
}

namespace {

// Collects the reported fractions. mStopAt is the number of the call at which to cancel; -1 never
// equals the count, so the copy runs to its end.
struct Progress {
    std::vector<float> mSeen;
    int mStopAt = -1;
};

// Returning false cancels the copy. With mStopAt at 2, the first call sees a count of 1 and goes
// on, and the second sees 2 and stops.
bool Record(float fraction, void* record)
{
    auto* progress = static_cast<Progress*>(record);
    progress->mSeen.push_back(fraction);
    return static_cast<int>(progress->mSeen.size()) != progress->mStopAt;
}

}  // namespace

TEST_F(TolvarFileFixture, CopyReportsProgressAndLeavesNothingWhenItFails)
{
    // 3 MiB and 17 bytes is not a multiple of 1 MiB, so a copy working in such blocks has to
    // handle a short last one.
    const std::string content(3 * 1048576 + 17, 'x');
    const std::u16string source = Path("source.mxf");
    Write(source, content);

    Progress full;
    ASSERT_EQ(File::CopyWithProgress(source, Path("copy.mxf"), Record, &full), 0);
    EXPECT_EQ(ReadAll(Path("copy.mxf")), content);
    ASSERT_GE(full.mSeen.size(), 2u);
    EXPECT_EQ(full.mSeen.front(), 0.0f);
    EXPECT_EQ(full.mSeen.back(), 1.0f);
    EXPECT_LT(File::Copy(source, Path("copy.mxf")), 0);  // never overwrites

    Progress cancel;
    cancel.mStopAt = 2;
    EXPECT_EQ(File::CopyWithProgress(source, Path("cancelled.mxf"), Record, &cancel), File::kCopyCancelled);
    EXPECT_FALSE(File::Exists(Path("cancelled.mxf")));

    File::SetCopyFailureForTests(File::kCopyCancelled, 1048576 + 5);
    // The constant has its top bit set, so the cast makes it negative, in line with other failure
    // codes.
    EXPECT_EQ(File::Copy(source, Path("failed.mxf")), static_cast<std::int32_t>(0xA00F0002u));
    // The forced failure is static and would hit later copies, so it is switched off before the
    // next one, which must succeed.
    File::SetCopyFailureForTests(0);
    EXPECT_FALSE(File::Exists(Path("failed.mxf")));
    EXPECT_EQ(File::Copy(source, Path("after.mxf")), 0);
    EXPECT_LT(File::Copy(Path("missing.mxf"), Path("never.mxf")), 0);
}

TEST_F(TolvarFileFixture, DirectoryListsByExtensionWithoutRegardToCase)
{
    ASSERT_TRUE(Directory::CreateOnDisk(Path("card/CONTENTS/CLIPS001"), true));
    // Without the flag missing parents are not created, and "other" does not exist.
    EXPECT_FALSE(Directory::CreateOnDisk(Path("other/deeper"), false));
    EXPECT_TRUE(Directory::IsDirectory(Path("card")));
    Write(Path("card/B.MXF"), "");
    Write(Path("card/a.mxf"), "");
    Write(Path("card/c.xml"), "");
    Write(Path("card/CONTENTS/CLIPS001/d.Mxf"), "");
    // The result is ordered by character code, so upper-case "B" comes before lower-case "a". The
    // extension matches in either case, with or without its dot.
    EXPECT_EQ(Directory::GetContainedFilePaths(Path("card"), u".mxf", false),
              (std::vector<std::u16string>{Path("card/B.MXF"), Path("card/a.mxf")}));
    EXPECT_EQ(Directory::GetContainedFilePaths(Path("card"), u"MXF", true),
              (std::vector<std::u16string>{Path("card/B.MXF"), Path("card/CONTENTS/CLIPS001/d.Mxf"),
                                           Path("card/a.mxf")}));
    EXPECT_EQ(Directory::GetContainedFilePaths(Path("card"), u"", false).size(), 3u);
    // The four entries are the three files and the CONTENTS folder; nothing below that folder is
    // counted.
    EXPECT_EQ(Directory::GetContainedFileAndDirectoryPaths(Path("card")).size(), 4u);
    EXPECT_TRUE(Directory::GetContainedFilePaths(Path("nowhere"), u".mxf", false).empty());
}
