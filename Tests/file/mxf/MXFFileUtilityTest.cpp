/*
 * Checks utilities that take a path or a reader and get a package UMID, the first essence value, a
 * short summary or rewritten header metadata out of real media files. Each result is held against
 * a second route to the same fact: a KLV walk, the parsed material package, a reference document
 * or the file's bytes from before the change. Read-only tests open the shared media in place,
 * while the rewrite tests work on a copy made afresh for each test. The last test covers the
 * factory that opens such files, including its answer to a missing one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MXF/SDK/DataIO/FileDataSource.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/KLV/Reader.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "support/Reference.h"
#include "file/mxf/DataSourceFactory.h"
#include "file/mxf/EssenceElementKeys.h"
#include "file/mxf/MXFFileUtility.h"
#include "file/mxf/MXFUtility.h"
#include "support/TestMedia.h"

namespace {

namespace Structural = MXF::SDK::Metadata::Structural;
using DictionaryHandle = MXF::SDK::Templates::SharedPtr<MXF::SDK::MetaMetadata::Dictionary>;

std::u16string Path(const std::string& relative) { return VexiloTest::MediaPath(relative).u16string(); }

std::vector<char> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The KLV whose value starts at OFFSET, found by walking the file.
std::unique_ptr<MXF::SDK::KLV::Packet> KlvWithValueAt(const std::u16string& path, std::uint64_t offset,
                                                      MXF::SDK::DataIO::File::FileDataSource& source)
{
    MXF::SDK::KLV::Reader reader(source);
    while (auto packet = reader.nextKLV()) {
        if (packet->valueAbsoluteOffset() == offset)
            return packet;
        // Skips the value so that the next read starts at the following key.
        packet->value().skipRemaining();
    }
    (void)path;
    // An offset that falls inside a value, and not at its start, ends here too, so the result also
    // tells the caller that the offset was not on a KLV boundary.
    return nullptr;
}

TEST(MXFFileUtilityTest, FileUMIDIsTheMaterialPackagesOrANewOne)
{
    VEXILO_NEEDS_MEDIA();
    const std::u16string path = Path("dnx/dnxhd36_1080p25_opatom.mxf");
    MXF::SDK::DataIO::File::FileDataSource source(path);
    MXF::SDK::MXFIO::Reader2 reader(source, DictionaryHandle());
    Vexilo::PartitionMetadataPtr metadata;
    ASSERT_TRUE(MXFUtils::LoadHeaderMetadata(reader, metadata));
    const auto* material = MXFUtils::GetPrimaryMaterialPackage(Structural::findPreface(metadata.get()));
    ASSERT_TRUE(material);
    // The lookup by path must give the same UMID as the package found by the explicit parse above.
    EXPECT_EQ(MXFUtils::GetFileUMID(path), *material->packageUID());

    // No RIP, no MXF at all, no file: a fresh identifier each time.
    for (const std::u16string& other :
         {Path("variants/mpeg2_2s_no_rip.mxf"), Path("README.md"), Path("no/such/file.mxf")}) {
        // Two calls on one path must differ, so the fallback can be neither a constant nor
        // something derived from the path.
        EXPECT_NE(MXFUtils::GetFileUMID(other), MXFUtils::GetFileUMID(other));
    }
}

TEST(MXFFileUtilityTest, FirstEssenceValueIsTheFirstKLVOfTheBody)
{
    VEXILO_NEEDS_MEDIA();
    struct Case {
        const char* file;
        bool systemItem;
        std::uint64_t length;  // 0: not checked
    };
    // The 144000 bytes are one second of sound: MediaMetadataTest expects 48000 x 24 = 1152000
    // bit/s of the same file, and 1152000 / 8 = 144000.
    const Case cases[] = {
        {"audio/pcm24_opatom.mxf", false, 144000},
        {"mpeg2/gst_mpeg2_bwf16.mxf", false, 0},
        {"mpeg2/mpeg2_420_longgop_320x240.mxf", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::u16string path = Path(c.file);
        std::uint64_t length = 0;
        const std::uint64_t offset = MXFUtils::FindFirstEssenceValue(path, length);
        // Zero is the answer for "not found", so the test stops before it walks the file for a
        // meaningless offset.
        ASSERT_NE(offset, 0u);
        MXF::SDK::DataIO::File::FileDataSource source(path);
        const auto packet = KlvWithValueAt(path, offset, source);
        ASSERT_TRUE(packet);
        // The length reported by the search must be the one the KLV itself states, not the
        // distance to the end of the file.
        EXPECT_EQ(packet->length(), length);
        if (c.length) {
            EXPECT_EQ(length, c.length);
        }
        if (c.systemItem)
            EXPECT_TRUE(MXF::SDK::KLV::isSystemItem(packet->key()));
        else
            EXPECT_TRUE(Vexilo::IsEssenceElementKey(packet->key()));
    }
    // The preset 5 shows that a failed search leaves the caller's length as it was.
    std::uint64_t length = 5;
    EXPECT_EQ(MXFUtils::FindFirstEssenceValue(Path("variants/mpeg2_2s_no_rip.mxf"), length), 0u);
    EXPECT_EQ(length, 5u);
}

TEST(MXFFileUtilityTest, QuickFileInfoSummarisesAFile)
{
    VEXILO_NEEDS_MEDIA();
    const std::string file = "dnx/dnxhd36_1080p25_opatom.mxf";
    const auto timecodes = VexiloTest::LoadReference(file)["container"]["timecode_components"];
    MXFUtils::QuickInfo info;
    // A value no file would give, so that the check below can tell an untouched field from one set
    // to zero.
    info.duration = -7;
    MXFUtils::QuickFileInfo(Path(file), info);
    EXPECT_EQ(info.fileName, u"dnxhd36_1080p25_opatom.mxf");
    // Two hexadecimal digits for each of the 32 bytes of the UMID.
    EXPECT_EQ(info.umidText.size(), 64u);
    EXPECT_EQ(info.umidText, MXFUtils::UMIDToText(MXFUtils::GetFileUMID(Path(file))));
    EXPECT_EQ(info.timecode.frameCount(), timecodes[0]["start_timecode_frames"].get<std::int64_t>());
    EXPECT_EQ(info.timecode.roundedTimecodeBase(), 25);
    EXPECT_EQ(info.duration, -7);  // the writer gives no container duration
    EXPECT_NE(info.firstEssenceOffset, 0u);
    EXPECT_EQ(info.firstEssenceLength, 25u * 188416u);

    MXFUtils::QuickInfo bmx;
    MXFUtils::QuickFileInfo(Path("mpeg2/bmx_mpeg2_576i_index_footer_only.mxf"), bmx);
    // This file does state a duration, so the field is filled; together with the -7 above it shows
    // both outcomes.
    EXPECT_EQ(bmx.duration, 50);
}

// Gives each test its own copy of one media file and the bytes it had at the start. Load() also
// records where the header metadata lies, so it must run before a test uses mStart or mEnd.
class RewriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VEXILO_NEEDS_MEDIA();
        mPath = mDir / "copy.mxf";
        std::filesystem::copy_file(VexiloTest::MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf"), mPath);
        mOriginal = FileBytes(mPath);
    }

    // Source and reader end with this call, so the tests use the metadata after its reader is
    // gone, and the file is no longer held open here when the rewrite begins.
    Vexilo::PartitionMetadataPtr Load()
    {
        MXF::SDK::DataIO::File::FileDataSource source(mPath.u16string());
        MXF::SDK::MXFIO::Reader2 reader(source, DictionaryHandle());
        // A null reader must give an empty result and not a crash.
        EXPECT_FALSE(MXFUtils::LoadFilteredHeaderMetadata(nullptr));
        auto metadata = MXFUtils::LoadFilteredHeaderMetadata(&reader);
        const MXF::SDK::MXFIO::Partition* header = reader.headerPartition();
        mStart = header->metadataAbsoluteOffset();
        // The header metadata may use the bytes from mStart up to, but not including, mEnd.
        mEnd = header->indexTableAbsoluteOffset();
        return metadata;
    }

    static Structural::Identification* Identification(const Vexilo::PartitionMetadataPtr& metadata)
    {
        return Structural::findPreface(metadata.get())->identification(0);
    }

    VexiloTest::TempDir mDir;
    std::filesystem::path mPath;
    std::vector<char> mOriginal;
    std::uint64_t mStart = 0;
    std::uint64_t mEnd = 0;
};

TEST_F(RewriteTest, HeaderMetadataIsRewrittenInPlace)
{
    auto metadata = Load();
    ASSERT_TRUE(metadata);
    Identification(metadata)->setCompanyName(u"Vexilo rewrite");
    ASSERT_TRUE(MXFUtils::RewriteHeaderMetadata(mPath.u16string(), metadata));

    const std::vector<char> rewritten = FileBytes(mPath);
    // Must hold before the comparisons below, which apply offsets from one file to both byte
    // vectors.
    ASSERT_EQ(rewritten.size(), mOriginal.size());
    EXPECT_TRUE(std::equal(rewritten.begin(), rewritten.begin() + mStart, mOriginal.begin()));
    EXPECT_TRUE(std::equal(rewritten.begin() + mEnd, rewritten.end(), mOriginal.begin() + mEnd));
    // Without this, a rewrite that wrote nothing would pass the three checks above.
    EXPECT_NE(rewritten, mOriginal);

    const auto reread = Load();
    ASSERT_TRUE(reread);
    EXPECT_EQ(Identification(reread)->companyName()->text(), u"Vexilo rewrite");
    // The same number of sets before and after shows that none was dropped or doubled on the way
    // through the file.
    EXPECT_EQ(reread->size(), metadata->size());
}

TEST_F(RewriteTest, MetadataThatDoesNotFitIsRefusedBeforeAnythingIsWritten)
{
    auto metadata = Load();
    ASSERT_TRUE(metadata);
    // One UTF-16 character per byte of room needs twice the room: a region of 8192 bytes would
    // face a name of 16384 bytes, so no use of spare space can make it fit.
    Identification(metadata)->setCompanyName(std::u16string(static_cast<std::size_t>(mEnd - mStart), u'x'));
    EXPECT_FALSE(MXFUtils::RewriteHeaderMetadata(mPath.u16string(), metadata));
    // Compares the whole file, so even a partial write before the refusal would show.
    EXPECT_EQ(FileBytes(mPath), mOriginal);
    EXPECT_FALSE(MXFUtils::RewriteHeaderMetadata(mPath.u16string(), Vexilo::PartitionMetadataPtr()));
}

TEST(DataSourceFactoryTest, OpensAFileOrReportsWhyNot)
{
    VEXILO_NEEDS_MEDIA();
    const auto source = Vexilo::CreateCustomFileDataSource(Path("audio/pcm16_opatom.mxf"), 65536);
    ASSERT_TRUE(source);
    // The factory keeps no reference of its own, so the file is released when the caller lets go.
    EXPECT_EQ(source.use_count(), 1);
    EXPECT_EQ(source->SizeOnDisk(), std::filesystem::file_size(VexiloTest::MediaPath("audio/pcm16_opatom.mxf")));
    // A missing file is reported by an exception and not by a null pointer, so callers must be
    // ready to catch it.
    EXPECT_THROW(Vexilo::CreateCustomFileDataSource(Path("no/such/file.mxf"), 65536), MXF::SDK::Exceptions::IOError);
}

}  // namespace
