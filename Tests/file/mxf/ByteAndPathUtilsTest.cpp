/*
 * Pins down small byte and path helpers with literal inputs: spotting an H.264 delimiter before a
 * parameter set, copying packed rows into a wider stride, and editing or testing UTF-16 paths as
 * plain text. No file is touched, and the folder tests take both slash and backslash as
 * separators.
 */
#include <gtest/gtest.h>

#include <vector>

#include "file/mxf/ByteUtils.h"
#include "file/mxf/PathUtilities.h"

namespace {

TEST(ByteUtilsTest, DelimiterOfAnIntraPictureFollowedByASequenceParameterSet)
{
    // Two units, each after a four-byte start code: byte 4 is the delimiter's header, byte 5 its
    // payload and byte 10 the next unit's header. The helper gets no length, so the caller must
    // vouch for the bytes.
    std::vector<std::uint8_t> bytes = {0x00, 0x00, 0x00, 0x01, 0x09, 0x10, 0x00, 0x00, 0x00, 0x01, 0x67};
    EXPECT_TRUE(Vexilo::IsAUDFollowedBySPS(bytes.data()));
    // The low five bits give the unit type: 0x67 and 0x27 both give 7, while 0x68 gives 8.
    bytes[10] = 0x27;  // another nal_ref_idc, still a parameter set
    EXPECT_TRUE(Vexilo::IsAUDFollowedBySPS(bytes.data()));
    bytes[10] = 0x68;  // picture parameter set
    EXPECT_FALSE(Vexilo::IsAUDFollowedBySPS(bytes.data()));
    bytes[10] = 0x67;
    // The top three bits list the picture types allowed: 0x10 gives 0, intra only; 0x30 gives 1,
    // which also allows P pictures.
    bytes[5] = 0x30;  // a delimiter that allows other pictures
    EXPECT_FALSE(Vexilo::IsAUDFollowedBySPS(bytes.data()));
    EXPECT_FALSE(Vexilo::IsAUDFollowedBySPS(nullptr));
}

TEST(ByteUtilsTest, CopyPlaneSpreadsPackedRowsOverTheStride)
{
    const std::vector<std::uint8_t> source = {1, 2, 3, 4, 5, 6};
    // Ten bytes are just enough: two full strides of 4 and a last row of 2, which gets no padding.
    // The 0xee bytes show that the gaps stay unwritten.
    std::vector<std::uint8_t> destination(10, 0xee);
    Vexilo::CopyPlane(source.data(), destination.data(), 2, 4, 3);
    EXPECT_EQ(destination, (std::vector<std::uint8_t>{1, 2, 0xee, 0xee, 3, 4, 0xee, 0xee, 5, 6}));

    std::vector<std::uint8_t> untouched(10, 0xee);
    Vexilo::CopyPlane(source.data(), untouched.data(), 0, 4, 3);
    Vexilo::CopyPlane(source.data(), untouched.data(), 2, 0, 3);
    Vexilo::CopyPlane(source.data(), untouched.data(), 2, 4, 0);
    Vexilo::CopyPlane(nullptr, untouched.data(), 2, 4, 3);
    Vexilo::CopyPlane(source.data(), nullptr, 2, 4, 3);
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(10, 0xee));
}

TEST(PathUtilitiesTest, LongPathPrefixesAreStripped)
{
    // The UNC form keeps its two leading backslashes. A bare prefix leaves an empty path, and one
    // without its final backslash is no prefix.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"\\\\?\\UNC\\server\\share\\a.mxf", u"\\\\server\\share\\a.mxf"},
        {u"\\\\?\\C:\\a.mxf", u"C:\\a.mxf"},
        {u"C:\\a.mxf", u"C:\\a.mxf"},
        {u"/media/a.mxf", u"/media/a.mxf"},
        {u"\\\\?\\", u""},
        {u"\\\\?", u"\\\\?"},
    };
    for (const auto& [given, expected] : cases) {
        std::u16string path = given;
        Vexilo::StripLongPathPrefix(path);
        EXPECT_EQ(path, expected);
    }
}

TEST(PathUtilitiesTest, FolderTests)
{
    EXPECT_TRUE(Vexilo::IsAvidMediaFilesPath(u"/Volumes/X/Avid MediaFiles/MXF/1/a.mxf"));
    EXPECT_TRUE(Vexilo::IsAvidMediaFilesPath(u"E:\\Avid MediaFiles\\MXF\\a.mxf"));
    // The folder name must be a whole path component with a separator after it.
    EXPECT_FALSE(Vexilo::IsAvidMediaFilesPath(u"/Volumes/X/Avid MediaFiles"));
    EXPECT_FALSE(Vexilo::IsAvidMediaFilesPath(u"/Volumes/X/My Avid MediaFiles/a.mxf"));
    EXPECT_FALSE(Vexilo::IsAvidMediaFilesPath(u""));

    EXPECT_TRUE(Vexilo::IsInSubFolder(u"/card/Sub/a.mxf"));
    EXPECT_TRUE(Vexilo::IsInSubFolder(u"C:\\Sub\\a.mxf"));
    EXPECT_FALSE(Vexilo::IsInSubFolder(u"/Sub/a.mxf"));  // only 4 characters before the separator
    EXPECT_FALSE(Vexilo::IsInSubFolder(u"/card/MySub/a.mxf"));
    EXPECT_FALSE(Vexilo::IsInSubFolder(u"/card/Sub"));
    EXPECT_FALSE(Vexilo::IsInSubFolder(u"a.mxf"));

    EXPECT_EQ(Vexilo::FormatNameWithNumber(u"Track ", 12), u"Track 12");
    EXPECT_TRUE(Vexilo::ContainsText(u"abcdef", u"cde"));
    EXPECT_FALSE(Vexilo::ContainsText(u"abcdef", u"CDE"));
}

TEST(PathUtilitiesTest, ReplaceFileBaseNameKeepsFolderAndExtension)
{
    EXPECT_EQ(MXFUtils::ReplaceFileBaseName(u"/CARD/CONTENTS/VIDEO/0001AB.MXF", u"0001CD"),
              u"/CARD/CONTENTS/VIDEO/0001CD.MXF");
    EXPECT_EQ(MXFUtils::ReplaceFileBaseName(u"/CARD/CONTENTS/AUDIO/0001AB", u"0001CD00"), u"/CARD/CONTENTS/AUDIO/0001CD00");
    EXPECT_EQ(MXFUtils::ReplaceFileBaseName(u"0001AB.MXF", u"0001CD"), u"0001CD.MXF");
}

TEST(PathUtilitiesTest, ParseIntReadsTheLeadingNumber)
{
    // Leading spaces and a sign are accepted. A number too big for 32 bits gives 0, just like text
    // without a number, so callers can't tell these from a real 0.
    const std::pair<std::u16string, std::int32_t> cases[] = {
        {u"12abc", 12}, {u"abc", 0}, {u"  -42", -42}, {u"", 0}, {u"99999999999", 0}, {u"2147483647", 2147483647},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(MXFUtils::ParseInt(text), value);
}

}  // namespace
