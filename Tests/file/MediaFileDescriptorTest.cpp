#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/Files.h"
#include "support/OpenFiles.h"
#include "support/core/Dictionaries.h"
#include "brellcore/debug/DebugDatabase.h"
#include "file/MediaFileDescriptor.h"
#include "file/MediaFileStatus.h"
#include "fixtures/FixtureLayout.h"
#include "fixtures/FixtureRecipe.h"
#include "support/TestMedia.h"
#include "support/core/SharedTables.h"

using Vexilo::MediaFileDescriptor;
using VexiloTest::MediaPath;
using VexiloTest::Utf16Path;

namespace {

class MediaFileDescriptorTest : public ::testing::Test {
protected:
    void SetUp() override { VexiloTest::RegisterBuildDictionaries(); }
    void TearDown() override
    {
        VexiloTest::UnregisterDictionaries();
        brellcore::debug::DebugDatabase::Instance().Clear();
    }
    // A descriptor of PATH. The path-keyed tables keep what any earlier case
    // learnt of a path; the first descriptor of a path in a case starts, as in a
    // fresh process, from nothing.
    std::shared_ptr<MediaFileDescriptor> Make(const std::filesystem::path& path)
    {
        if (mPaths.insert(path).second)
            VexiloTest::ForgetSharedTables(path);
        return std::make_shared<MediaFileDescriptor>(Utf16Path(path), 0);
    }

    VexiloTest::TempDir mDir;
    std::set<std::filesystem::path> mPaths;
};

}  // namespace

TEST_F(MediaFileDescriptorTest, ReadBlockSizeFromTheSetting)
{
    struct Case {
        const char* setting;
        std::uint32_t bytes;
    };
    const Case cases[] = {{nullptr, 1048576}, {"1024", 1048576}, {"100", 65536}, {"130", 131072},
                          {"0", 65536},       {"63", 65536},      {"abc", 65536}, {"4194304", 65536},
                          {"-1", 64u * 1024u * 1024u}, {"2000000", 64u * 1024u * 1024u}};
    for (const Case& c : cases) {
        auto& settings = brellcore::debug::DebugDatabase::Instance();
        settings.Clear();
        if (c.setting)
            settings.SetEntry("Vexilo.ReadBlockSizeinKB", c.setting);
        EXPECT_EQ(MediaFileDescriptor::ReadBlockSize(), c.bytes) << (c.setting ? c.setting : "(none)");
    }
}

TEST_F(MediaFileDescriptorTest, OpensClosesAndReopens)
{
    VEXILO_NEEDS_MEDIA();
    auto file = Make(MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf"));
    EXPECT_FALSE(file->IsOpen());
    ASSERT_TRUE(file->OpenFile());
    EXPECT_TRUE(file->IsOpen());
    const auto reader = file->GetReader();
    const auto status = file->GetStatus();
    ASSERT_TRUE(reader && status);

    // Open already: nothing changes.
    EXPECT_TRUE(file->OpenFile());
    EXPECT_EQ(file->GetReader(), reader);

    EXPECT_TRUE(file->CloseFile());
    EXPECT_FALSE(file->IsOpen());
    EXPECT_EQ(file->GetReader(), nullptr);
    ASSERT_TRUE(file->OpenFile());
    EXPECT_NE(file->GetReader(), reader);
    EXPECT_EQ(file->GetStatus(), status);
}

// What an open learns of each kind of file.
TEST_F(MediaFileDescriptorTest, FileFacts)
{
    VEXILO_NEEDS_MEDIA();
    struct Case {
        const char* media;
        bool complete;
        bool rip;
        std::uint32_t cbrBytes;
    };
    const Case cases[] = {
        {"mpeg2/mpeg2_420_longgop_320x240.mxf", true, true, 0},  // VBE index in the footer only
        {"d10/d10_imx30_625.mxf", true, true, 212992},
        {"dv/dv25_pal_420.mxf", true, true, 148992},
        {"variants/mpeg2_2s_no_rip.mxf", true, false, 0},
        {"growing/bmx_singlepass_partitioned_mpeg2_576i.mxf", true, true, 0},
        {"variants/mpeg2_2s_open_header_no_footer.mxf", false, false, 0},
        {"variants/mpeg2_2s_cut_before_footer.mxf", false, false, 0},
        {"variants/bmx_hd422_growing_snapshot_no_index_yet.mxf", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.media);
        auto file = Make(MediaPath(c.media));
        ASSERT_TRUE(file->OpenFile());
        EXPECT_EQ(file->IsComplete(), c.complete);
        EXPECT_EQ(file->HasRIP(), c.rip);
        EXPECT_EQ(file->GetCBRBytesPerEditUnit(), c.cbrBytes);
        // Within the first refresh interval an incomplete file counts as growing.
        EXPECT_EQ(file->IsGrowing(), !c.complete);
        file->CloseFile();
    }
}

// A file that is not MXF, or is cut before its header partition, fails to open
// and keeps nothing open, so a later open does not find a reader and answer
// success.
TEST_F(MediaFileDescriptorTest, FilesThatAreNotMXFKeepNothingOpen)
{
    VEXILO_NEEDS_MEDIA();
    const auto text = mDir / "words.mxf";
    std::ofstream(text) << "words, not KLV\n";
    const auto cut = mDir / "cut.mxf";
    VexiloTest::CopyPrefix(MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf"), cut, 40);
    for (const auto& path : {text, cut, mDir / "missing.mxf"}) {
        SCOPED_TRACE(path.string());
        const std::size_t before = VexiloTest::OpenFileDescriptorCount();
        auto file = Make(path);
        EXPECT_FALSE(file->OpenFile());
        EXPECT_FALSE(file->IsOpen());
        EXPECT_EQ(file->GetReader(), nullptr);
        EXPECT_FALSE(file->OpenFile());
        EXPECT_EQ(VexiloTest::OpenFileDescriptorCount(), before);
    }
}

TEST_F(MediaFileDescriptorTest, EmptyFileOpensOnceItHasGrown)
{
    VEXILO_NEEDS_MEDIA();
    const auto path = mDir / "recording.mxf";
    std::ofstream(path).flush();
    auto file = Make(path);
    EXPECT_FALSE(file->OpenFile());
    EXPECT_EQ(file->GetReader(), nullptr);
    std::filesystem::copy_file(MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf"), path,
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(file->OpenFile());
    EXPECT_NE(file->GetReader(), nullptr);
}

TEST_F(MediaFileDescriptorTest, ReleasedHandlesReopenOnTheNextRead)
{
    VEXILO_NEEDS_MEDIA();
    auto never = Make(MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf"));
    never->ReleaseFileHandles();
    EXPECT_FALSE(never->IsOpen());

    auto file = Make(MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf"));
    ASSERT_TRUE(file->OpenFile());
    const std::size_t open = VexiloTest::OpenFileDescriptorCount();
    file->ReleaseFileHandles();
    EXPECT_TRUE(file->IsOpen());
    EXPECT_FALSE(file->GetDataSource()->IsFileOpen());
    EXPECT_EQ(VexiloTest::OpenFileDescriptorCount(), open - 1);
    // The header pack is read afresh on every call.
    ASSERT_NE(file->GetReader()->headerPartition(), nullptr);
    EXPECT_TRUE(file->GetDataSource()->IsFileOpen());
}

// A reader copy that a running request holds keeps reading after the
// descriptor closed: it owns the data source it reads through.
TEST_F(MediaFileDescriptorTest, ReaderCopyOutlivesTheClose)
{
    VEXILO_NEEDS_MEDIA();
    auto file = Make(MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf"));
    ASSERT_TRUE(file->OpenFile());
    const auto reader = file->GetReader();
    const std::size_t open = VexiloTest::OpenFileDescriptorCount();
    file->CloseFile();
    EXPECT_EQ(VexiloTest::OpenFileDescriptorCount(), open);
    const auto* footer = reader->footerPartition();
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->pack().isFooter());
}

// Descriptors of one path share one status; the first decides completeness,
// and a later one that finds the footer marks the file complete for all.
TEST_F(MediaFileDescriptorTest, StatusIsSharedPerPath)
{
    VEXILO_NEEDS_MEDIA();
    const auto path = mDir / "recording.mxf";
    const auto complete = MediaPath("variants/mpeg2_2s_no_rip.mxf");
    VexiloTest::CopyPrefix(MediaPath("variants/mpeg2_2s_cut_before_footer.mxf"), path, 1u << 30);
    auto first = Make(path);
    ASSERT_TRUE(first->OpenFile());
    EXPECT_FALSE(first->IsComplete());
    EXPECT_TRUE(first->IsGrowing());

    std::filesystem::copy_file(complete, path, std::filesystem::copy_options::overwrite_existing);
    auto second = Make(path);
    ASSERT_TRUE(second->OpenFile());
    EXPECT_EQ(second->GetStatus(), first->GetStatus());
    EXPECT_TRUE(second->IsComplete());
    EXPECT_TRUE(first->GetStatus()->IsComplete());
    EXPECT_FALSE(first->IsGrowing());
}

// Identification, operational pattern and essence-container wrapping, as the
// first open reads them from the header metadata.
TEST_F(MediaFileDescriptorTest, IdentificationAndPattern)
{
    VEXILO_NEEDS_MEDIA();
    struct Case {
        const char* media;
        const char16_t* company;
        const char16_t* product;
        const char16_t* version;
        const char16_t* pattern;
        std::uint32_t wrapping;
    };
    const Case cases[] = {
        {"mpeg2/mpeg2_420_longgop_320x240.mxf", u"FFmpeg", u"OP1a Muxer", u"59.27.100",
         u"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.09.00", 0},
        {"audio/pcm16_opatom.mxf", u"FFmpeg", u"OPAtom Muxer", u"59.27.100",
         u"06.0e.2b.34.04.01.01.02.0d.01.02.01.10.03.00.00", 0},
        {"mpeg2/gst_mpeg2_bwf16.mxf", u"GStreamer", u"GStreamer Multimedia Framework", u"1.22.0.0",
         u"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.09.00", 0},
        {"found/imf_pcm24_clipwrap_vbe_no_entries.mxf", nullptr, nullptr, nullptr, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.media);
        auto file = Make(MediaPath(c.media));
        EXPECT_EQ(file->GetWrappingKind(), MediaFileDescriptor::kUnknownWrapping);
        ASSERT_TRUE(file->OpenFile());
        if (c.company) {
            EXPECT_EQ(file->GetCompanyName(), c.company);
            EXPECT_EQ(file->GetProductName(), c.product);
            EXPECT_EQ(file->GetVersionString(), c.version);
            EXPECT_EQ(file->GetOperationalPatternLabel(), c.pattern);
        }
        EXPECT_EQ(file->GetWrappingKind(), c.wrapping);
        EXPECT_FALSE(file->IsP2File());
        EXPECT_NE(file->GetLinkedPackage(), nullptr);
    }
}

// Header metadata is read once per path: a complete file's survives the close
// and every descriptor of the path shares it; a file still being written is
// read anew after a close.
TEST_F(MediaFileDescriptorTest, HeaderMetadataIsSharedPerPath)
{
    VEXILO_NEEDS_MEDIA();
    auto complete = Make(MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf"));
    ASSERT_TRUE(complete->OpenFile());
    const auto metadata = complete->GetPartitionMetadata();
    ASSERT_TRUE(metadata);
    complete->CloseFile();
    ASSERT_TRUE(complete->OpenFile());
    EXPECT_EQ(complete->GetPartitionMetadata().get(), metadata.get());
    auto other = Make(MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf"));
    ASSERT_TRUE(other->OpenFile());
    EXPECT_EQ(other->GetPartitionMetadata().get(), metadata.get());

    auto growing = Make(MediaPath("variants/mpeg2_2s_open_header_no_footer.mxf"));
    ASSERT_TRUE(growing->OpenFile());
    const auto first = growing->GetPartitionMetadata();
    ASSERT_TRUE(first);
    growing->CloseFile();
    ASSERT_TRUE(growing->OpenFile());
    const auto second = growing->GetPartitionMetadata();
    ASSERT_TRUE(second);
    EXPECT_NE(second.get(), first.get());
}

// A header partition whose metadata is overwritten: the open reports the
// failure and keeps nothing open.
TEST_F(MediaFileDescriptorTest, DamagedHeaderMetadataFailsTheOpen)
{
    VEXILO_NEEDS_MEDIA();
    const auto source = MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf");
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    {
        auto file = Make(source);
        ASSERT_TRUE(file->OpenFile());
        const auto* header = file->GetReader()->headerPartition();
        ASSERT_NE(header, nullptr);
        begin = header->metadataAbsoluteOffset();
        end = header->indexTableAbsoluteOffset();
    }
    ASSERT_GT(end, begin);
    for (const char fill : {'\0', '\xff'}) {
        const auto damaged = mDir / (std::string("damaged") + (fill ? "ff" : "00") + ".mxf");
        std::filesystem::copy_file(source, damaged);
        std::fstream bytes(damaged, std::ios::in | std::ios::out | std::ios::binary);
        bytes.seekp(static_cast<std::streamoff>(begin));
        const std::string overwrite(end - begin, fill);
        bytes.write(overwrite.data(), static_cast<std::streamsize>(overwrite.size()));
        bytes.close();

        const std::size_t before = VexiloTest::OpenFileDescriptorCount();
        auto file = Make(damaged);
        EXPECT_FALSE(file->OpenFile());
        EXPECT_FALSE(file->IsOpen());
        EXPECT_EQ(VexiloTest::OpenFileDescriptorCount(), before);
    }
}

// A file without a RIP gets the one the path's partition scanner builds; the
// index table is made once per path and gives its handle back with the file's.
TEST_F(MediaFileDescriptorTest, PartitionScanAndIndexTable)
{
    VEXILO_NEEDS_MEDIA();
    const std::size_t before = VexiloTest::OpenFileDescriptorCount();
    auto file = Make(MediaPath("variants/mpeg2_2s_no_rip.mxf"));
    ASSERT_TRUE(file->OpenFile());
    EXPECT_FALSE(file->HasRIP());
    file->ScanPartitionsForRIP();
    EXPECT_TRUE(file->HasRIP());
    ASSERT_NE(file->GetPartitionScanner(), nullptr);

    file->LoadIndexTable(1, false);
    const auto table = file->GetIndexTable();
    ASSERT_NE(table, nullptr);
    auto other = Make(MediaPath("variants/mpeg2_2s_no_rip.mxf"));
    ASSERT_TRUE(other->OpenFile());
    other->LoadIndexTable(1, false);
    EXPECT_EQ(other->GetIndexTable(), table);

    file->ReleaseFileHandles();
    other->ReleaseFileHandles();
    EXPECT_EQ(VexiloTest::OpenFileDescriptorCount(), before);
    // Closed and opened again, the descriptor keeps what it learnt.
    file->CloseFile();
    ASSERT_TRUE(file->OpenFile());
    EXPECT_EQ(file->GetIndexTable(), table);
}

// A cut file stays without a footer; the scan gives it a RIP but it still
// counts as growing.
TEST_F(MediaFileDescriptorTest, PartitionScanOfACutFile)
{
    VEXILO_NEEDS_MEDIA();
    auto file = Make(MediaPath("variants/mpeg2_2s_open_header_no_footer.mxf"));
    ASSERT_TRUE(file->OpenFile());
    EXPECT_FALSE(file->HasRIP());
    file->ScanPartitionsForRIP();
    EXPECT_TRUE(file->HasRIP());
    EXPECT_TRUE(file->IsGrowing());
    file->StopGrowingFileMonitor();
    EXPECT_FALSE(file->IsGrowing());
}

// A recording that finished while its descriptor was closed: the next open sees
// the footer, the path's status turns complete, and the header metadata kept
// from the recording gives way to the final one.
TEST_F(MediaFileDescriptorTest, RecordingFinishedBetweenOpens)
{
    VEXILO_NEEDS_MEDIA();
    const auto path = mDir / "recording.mxf";
    VexiloTest::CopyPrefix(MediaPath("variants/mpeg2_2s_cut_before_footer.mxf"), path, 1u << 30);
    auto file = Make(path);
    ASSERT_TRUE(file->OpenFile());
    EXPECT_FALSE(file->IsComplete());
    const auto recording = file->GetPartitionMetadata();
    ASSERT_TRUE(recording);
    // Not growing any more when it is closed, so its metadata stays.
    file->StopGrowingFileMonitor();
    file->CloseFile();

    std::filesystem::copy_file(MediaPath("variants/mpeg2_2s_no_rip.mxf"), path,
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(file->OpenFile());
    EXPECT_TRUE(file->IsComplete());
    EXPECT_TRUE(file->GetStatus()->IsComplete());
    const auto final = file->GetPartitionMetadata();
    ASSERT_TRUE(final);
    EXPECT_NE(final.get(), recording.get());
}

// Written by the fixture writer: a P2 file is AVC byte-stream essence from a
// company whose name, folded, is "panasonic"; files without an Identification
// set open with empty names.
TEST_F(MediaFileDescriptorTest, IdentificationOfWrittenFiles)
{
    const MXF::SDK::Types::UniversalLabel avcByteStream = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x0a,
                                                           0x0d, 0x01, 0x03, 0x01, 0x02, 0x10, 0x60, 0x01};
    struct Case {
        bool avc;
        const char16_t* company;
        bool p2;
    };
    const Case cases[] = {{true, u"Panasonic", true},
                          {true, u"PANASONIC", true},
                          {true, u"Panasonic Corporation", false},
                          {false, u"Panasonic", false},
                          {true, nullptr, false}};
    int number = 0;
    for (const Case& c : cases) {
        VexiloFixtures::FixtureSpec spec;
        spec.picture = VexiloFixtures::PictureKind::Synthetic;
        spec.editUnits = 5;
        if (c.avc)
            spec.pictureContainerLabel = avcByteStream;
        if (c.company)
            spec.identifications[0].company = c.company;
        else
            spec.identifications.clear();
        const auto path = mDir / ("written" + std::to_string(number++) + ".mxf");
        VexiloFixtures::WriteFixture(path, spec);
        auto file = Make(path);
        ASSERT_TRUE(file->OpenFile()) << path;
        EXPECT_EQ(file->IsP2File(), c.p2) << path;
        EXPECT_EQ(file->GetCompanyName(), c.company ? c.company : u"") << path;
        if (!c.company) {
            EXPECT_TRUE(file->GetProductName().empty());
            EXPECT_TRUE(file->GetVersionString().empty());
        }
    }
}
