/*
 * Pins down how paths are split, joined, normalised and compared, and how unique file names are
 * found. The first two tests work on made-up paths, since those results depend on the text alone.
 * The last one needs real files, so it writes them into a temporary directory and builds its
 * expected names from that folder.
 */
#include <gtest/gtest.h>

#include "Tolvar/PathUtils.h"
#include "Tolvar/StringUtils.h"
#include "brellcore/filesupport/File.h"
#include "brellcore/filesupport/PathText.h"
#include "support/TestMedia.h"

using Tolvar::PathUtils;

TEST(PathUtils, SplitsPathsIntoTheirParts)
{
    struct Case {
        std::u16string path, directory, file, fullFile, extension;
    };
    // A path ending in a slash has no full file part, but its file part is the last folder:
    // "/card/CONTENTS/" gives "CONTENTS" and "". Only the last dot starts an extension, so
    // "clip.v2.mxf" keeps "clip.v2".
    const Case cases[] = {
        {u"/card/CONTENTS/VIDEO/A001.MXF", u"/card/CONTENTS/VIDEO/", u"A001", u"A001.MXF", u".MXF"},
        {u"/card/CONTENTS/", u"/card/CONTENTS/", u"CONTENTS", u"", u""},
        {u"clip.v2.mxf", u"", u"clip.v2", u"clip.v2.mxf", u".mxf"},
        {u"/", u"/", u"", u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathUtils::GetDrivePart(c.path), u"");
        EXPECT_EQ(PathUtils::GetDirectoryPart(c.path), c.directory);
        EXPECT_EQ(PathUtils::GetFullDirectoryPart(c.path), c.directory);
        EXPECT_EQ(PathUtils::GetFilePart(c.path), c.file);
        EXPECT_EQ(PathUtils::GetFullFilePart(c.path), c.fullFile);
        EXPECT_EQ(PathUtils::GetExtensionPart(c.path), c.extension);
    }
    // The directory part keeps its trailing slash, so the parts join by plain concatenation: "" +
    // "/m/" + "clip".
    const std::u16string path = u"/m/clip.mxf";
    EXPECT_EQ(PathUtils::GetDrivePart(path) + PathUtils::GetDirectoryPart(path) + PathUtils::GetFilePart(path),
              u"/m/clip");
    // The missing slash and dot are added here; the next call brings both and gets neither
    // doubled.
    EXPECT_EQ(PathUtils::MakeFullPath(u"", u"/card/CONTENTS/CLIP", u"A001", u"XML"), u"/card/CONTENTS/CLIP/A001.XML");
    EXPECT_EQ(PathUtils::MakeFullPath(u"", u"/c/", u"A001", u".BMP"), u"/c/A001.BMP");
    EXPECT_EQ(PathUtils::AddTrailingSlash(u"/a"), u"/a/");
    EXPECT_EQ(PathUtils::AddTrailingSlash(u"/a/"), u"/a/");
    // Every trailing slash goes, except that the root must stay "/".
    EXPECT_EQ(PathUtils::RemoveTrailingSlash(u"/a//"), u"/a");
    EXPECT_EQ(PathUtils::RemoveTrailingSlash(u"/"), u"/");
    // Top level means exactly one folder below the root, with or without a trailing slash; the
    // root itself does not count.
    EXPECT_TRUE(PathUtils::IsTopLevelFolder(u"/Volumes/"));
    EXPECT_FALSE(PathUtils::IsTopLevelFolder(u"/Volumes/card"));
    EXPECT_FALSE(PathUtils::IsTopLevelFolder(u"/"));
    EXPECT_EQ(Tolvar::MakeStdString(u"MXF \u00e9"), "MXF \xC3\xA9");
}

TEST(PathUtils, NormalisesAndCombinesAsText)
{
    struct Case {
        std::u16string in, out;
    };
    // A ".." at the root is dropped, while a relative path has to keep what it cannot cancel: in
    // "a/../../x" the first ".." removes "a" and the second stays, giving "../x". A final ".."
    // leaves a folder, hence the slash in "/a/".
    const Case cases[] = {
        {u"/a//b/./c.mxf", u"/a/b/c.mxf"}, {u"/a/b/../c/", u"/a/c/"}, {u"/../../x", u"/x"},
        {u"a/../../x", u"../x"},           {u"/", u"/"},              {u"", u""},
        {u"/a/b/..", u"/a/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathUtils::ToNormalizedPath(c.in), c.out) << std::string(c.in.begin(), c.in.end());
    // The base counts as a folder even without a trailing slash, so ".." removes VIDEO and not
    // CONTENTS.
    EXPECT_EQ(PathUtils::CombinePaths(u"/card/CONTENTS/VIDEO", u"../AUDIO/"), u"/card/CONTENTS/AUDIO/");
    EXPECT_EQ(PathUtils::CombinePaths(u"/card/CONTENTS/", u"./CLIP/"), u"/card/CONTENTS/CLIP/");
    EXPECT_EQ(PathUtils::CombinePaths(u"/card", u"/elsewhere/x"), u"/elsewhere/x");

    std::u16string relative;
    // Both file names are ignored: the result leads from the first file's folder to the second's,
    // without a trailing slash.
    ASSERT_TRUE(PathUtils::ArePathsRelative(u"/c/CONTENTS/VIDEO/v.mxf", u"/c/CONTENTS/AUDIO/a.mxf", relative));
    EXPECT_EQ(relative, u"../AUDIO");
    ASSERT_TRUE(PathUtils::ArePathsRelative(u"/c/v.mxf", u"/c/a.mxf", relative));
    EXPECT_EQ(relative, u".");
    ASSERT_TRUE(PathUtils::ArePathsRelative(u"/c/v.mxf", u"/c/sub/deeper/a.mxf", relative));
    EXPECT_EQ(relative, u"sub/deeper");
    // A relative and an absolute path have no common start, so there is no answer.
    EXPECT_FALSE(PathUtils::ArePathsRelative(u"c/v.mxf", u"/c/a.mxf", relative));
}

TEST(PathUtils, ExistenceAndUniqueNamesLookAtTheDisk)
{
    VexiloTest::TempDir temp;
    const std::u16string folder = brellcore::filesupport::FromNativePath(temp.path().string());
    const std::u16string file = folder + u"/clip.mxf";
    EXPECT_FALSE(PathUtils::ExistsOnDisk(file));
    EXPECT_EQ(PathUtils::MakeUniqueFilename(file), file);
    ASSERT_TRUE(brellcore::filesupport::File::WriteAll(file, "x", 1));
    ASSERT_TRUE(brellcore::filesupport::File::WriteAll(folder + u"/clip_1.mxf", "x", 1));
    EXPECT_TRUE(PathUtils::ExistsOnDisk(file));
    EXPECT_TRUE(PathUtils::ExistsOnDisk(folder));
    // clip.mxf and clip_1.mxf are both taken, so the counter moves on to 2; the suffix goes before
    // the extension.
    EXPECT_EQ(PathUtils::MakeUniqueFilename(file), folder + u"/clip_2.mxf");
    EXPECT_EQ(PathUtils::MakeUniqueFilename(folder + u"/"), PathUtils::RemoveTrailingSlash(folder) + u"_1/");
}
