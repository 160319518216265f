/*
 * Checks path splitting, the file and folder helpers, and the byte stream. The helper test works
 * in a temporary folder and runs in order: it creates, writes, queries, reads, lists and deletes,
 * each step relying on the one before. The stream test runs the same reads over a memory stream
 * and a file stream holding the same bytes, so both must behave alike.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "brellcore/filesupport/File.h"
#include "brellcore/filesupport/IPlatformByteStream.h"
#include "brellcore/filesupport/PathText.h"
#include "support/TestMedia.h"

using namespace brellcore::filesupport;

namespace {

std::u16string U16(const std::filesystem::path& path) { return FromNativePath(path.string()); }

}  // namespace

TEST(PathText, SplitsFolderNameTitleAndExtension)
{
    struct Case {
        std::u16string path, folder, name, title, extension;
    };
    // The extension starts at the last dot of the name only. "clip.part.mxf" gives the title
    // "clip.part", a leading dot as in ".hidden" starts no extension, and the dot in the folder
    // "a.d" is ignored.
    const Case cases[] = {
        {u"/a/b/clip.part.mxf", u"/a/b/", u"clip.part.mxf", u"clip.part", u".mxf"},
        {u"CLIP0001.MXF", u"", u"CLIP0001.MXF", u"CLIP0001", u".MXF"},
        {u"/a/b/", u"/a/b/", u"", u"", u""},
        {u"/a/.hidden", u"/a/", u".hidden", u".hidden", u""},
        {u"/a.d/noext", u"/a.d/", u"noext", u"noext", u""},
        {u"", u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFolderPart(c.path), c.folder);
        EXPECT_EQ(GetNamePart(c.path), c.name);
        EXPECT_EQ(GetTitlePart(c.path), c.title);
        EXPECT_EQ(GetExtensionPart(c.path), c.extension);
    }
}

TEST(FileHelpers, ExistSizeReadWriteAndList)
{
    VexiloTest::TempDir temp;
    // Neither CONTENTS nor its subfolder exists yet, so Dir::Create has to make both levels, and
    // the accented letters take a non-ASCII name through each helper.
    const std::u16string folder = U16(temp.path()) + u"/CONTENTS/\u00e9t\u00e9";
    EXPECT_FALSE(Dir::Exists(folder));
    ASSERT_TRUE(Dir::Create(folder));
    const std::u16string file = folder + u"/A001.MXF";
    EXPECT_FALSE(File::Exists(file));
    ASSERT_TRUE(File::WriteAll(file, "abc", 3));
    EXPECT_TRUE(File::Exists(file));
    EXPECT_FALSE(File::Exists(folder));
    EXPECT_EQ(File::GetSize(file), 3);
    EXPECT_EQ(File::GetSize(folder + u"/missing"), -1);
    EXPECT_EQ(File::GetTitle(file), u"A001");
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(File::ReadAll(file, bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    ASSERT_TRUE(Dir::Create(folder + u"/sub"));
    // Listings hold full paths, not bare names, and files and folders are kept apart.
    EXPECT_EQ(Dir::ListFiles(folder), std::vector<std::u16string>{file});
    EXPECT_EQ(Dir::ListFolders(folder), std::vector<std::u16string>{folder + u"/sub"});
    EXPECT_TRUE(File::Delete(file));
    EXPECT_FALSE(File::Exists(file));
    EXPECT_FALSE(File::ReadAll(file, bytes));
}

TEST(IPlatformByteStream, ReadsLittleEndianAndFailsCleanlyAtTheEnd)
{
    const std::vector<std::uint8_t> data = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFF};
    VexiloTest::TempDir temp;
    const std::u16string path = U16(temp / "clip.bin");
    ASSERT_TRUE(File::WriteAll(path, data.data(), data.size()));

    std::unique_ptr<IPlatformByteStream> streams[] = {IPlatformByteStream::FromBytes(data),
                                                      IPlatformByteStream::OpenForReading(path)};
    for (auto& stream : streams) {
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->Size(), 8u);
        std::uint8_t u8 = 0;
        std::uint16_t u16 = 0;
        std::uint32_t u32 = 0;
        *stream >> u8 >> u16 >> u32;
        EXPECT_TRUE(stream->Good());
        EXPECT_EQ(u8, 0x01);
        EXPECT_EQ(u16, 0x1234);
        EXPECT_EQ(u32, 0x12345678u);
        // A 16-bit read with one byte left fails as a whole and sets its output to 0, so no
        // half-read value is left behind.
        EXPECT_FALSE(stream->ReadU16(u16));  // one byte left
        EXPECT_EQ(u16, 0);
        EXPECT_FALSE(stream->Good());
        EXPECT_FALSE(stream->ReadU8(u8));  // failure stays
        stream->ClearFailure();
        // Offset 9 lies beyond the 8 bytes and is refused. The refusal must not block the seek to
        // 7, the last byte, or the read after it.
        EXPECT_FALSE(stream->Seek(9));
        ASSERT_TRUE(stream->Seek(7));
        EXPECT_TRUE(stream->ReadU8(u8));
        EXPECT_EQ(u8, 0xFF);
    }
    EXPECT_FALSE(IPlatformByteStream::OpenForReading(path + u".missing"));
    // A folder gives an empty stream pointer, just as a missing file does.
    EXPECT_FALSE(IPlatformByteStream::OpenForReading(U16(temp.path())));
}
