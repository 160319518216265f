/*
 * Drives the open, quiet, close and async-importer selectors of a loaded plug-in the way a host
 * would, and checks answers, record bytes, file descriptors and trace lines. An OpenRequest
 * supplies two records: the open record, where the plug-in keeps its importer object, and the
 * result record, where it writes a success value. The importer pointer read back from the open
 * record is then handed to Quiet() and Delete(). Init() is left out of SetUp() so that a test can
 * change a setting or the host's suites first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "support/Files.h"
#include "support/OpenFiles.h"
#include "testhost/RecordBuilders.h"
#include "testhost/TestHost.h"
#include "testhost/TraceCapture.h"
#include "Tolvar/Alert.h"
#include "brellcore/debug/DebugDatabase.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"
#include "support/TestMedia.h"

using VexiloHost::GuardedRecord;
using VexiloHost::OpenRequest;
using VexiloTest::OpenFileDescriptorCount;

namespace {

constexpr std::uint64_t kFileReference = 0x1234;  // what OpenRequest puts in the record

class OpenSelectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The suite hosts are process-wide singletons, so they are reset for each test. This has
        // to come before the TestHost is made: HostWithoutFileManagerSuite resets the basic suite
        // host afterwards, and that is how it takes the file-manager suite away.
        VexiloHost::BasicSuiteHost::Instance().Reset();
        VexiloHost::FileManagerSuiteHost::Instance().Reset();
        Tolvar::ClearShownAlerts();
        mHost = std::make_unique<VexiloHost::TestHost>();
    }
    void TearDown() override
    {
        // The shutdown selector has to go out while the host still exists.
        mHost->Shutdown();
        mHost.reset();
        brellcore::debug::DebugDatabase::Instance().Clear();
    }
    void Init() { ASSERT_EQ(mHost->Init(), hostsdk::kResultInitSucceeded); }

    // The result record travels as the first argument and the open record as the second.
    std::int32_t Open(OpenRequest& open)
    {
        return mHost->Call(hostsdk::kSelectorOpenFile, open.Result().Argument(), open.Record().Argument());
    }
    // For quiet and close, the second argument is the importer object itself, not a record that
    // holds it.
    std::int32_t Quiet(void* importer)
    {
        return mHost->Call(hostsdk::kSelectorQuietFile, 0, hostsdk::AsArgument(importer));
    }
    std::int32_t Delete(void* importer)
    {
        return mHost->Call(hostsdk::kSelectorCloseFile, 0, hostsdk::AsArgument(importer));
    }

    std::unique_ptr<VexiloHost::TestHost> mHost;
    VexiloTest::TempDir mDir;
};

}  // namespace

// Open, quiet, open again on the same object, quiet and delete: complete files,
// files laid out for growing, files without a RIP and files still being
// written. Every file handle the open took is given back by the quiet.
TEST_F(OpenSelectorTest, OpenQuietReopenAndDelete)
{
    VEXILO_NEEDS_MEDIA();
    Init();
    for (const char* media : {"mpeg2/mpeg2_420_longgop_320x240.mxf", "growing/bmx_singlepass_partitioned_mpeg2_576i.mxf",
                              "variants/mpeg2_2s_no_rip.mxf", "variants/mpeg2_2s_open_header_no_footer.mxf",
                              "variants/bmx_hd422_growing_snapshot_no_index_yet.mxf", "dv/dv25_pal_420.mxf",
                              "audio/pcm16_opatom.mxf"}) {
        SCOPED_TRACE(media);
        // Counted before the open and compared after the quiet and after the delete, so a handle
        // left open by one clip is reported under that clip's trace.
        const std::size_t before = OpenFileDescriptorCount();
        OpenRequest open(VexiloTest::Utf16Path(VexiloTest::MediaPath(media)));
        ASSERT_EQ(Open(open), hostsdk::kResultSuccess);
        void* importer = open.Importer();
        ASSERT_NE(importer, nullptr);
        EXPECT_EQ(open.Result().Read<std::uint64_t>(0), 1u);
        // A range is an offset and a length: only bytes 0 to 7, the 64-bit success value, may
        // differ. In the open record only the 8-byte importer pointer may.
        EXPECT_EQ(open.Result().UnexpectedChanges({{0, 8}}), "");
        EXPECT_EQ(open.Record().UnexpectedChanges({{hostsdk::OpenRecord::kImporter, 8}}), "");
        EXPECT_EQ(mHost->FileManager().LastOpenFileCount(kFileReference), 1);

        EXPECT_EQ(Quiet(importer), hostsdk::kResultSuccess);
        EXPECT_EQ(OpenFileDescriptorCount(), before);

        // Cleared so that the 1 expected below can only come from the second open.
        open.Result().Write<std::uint64_t>(0, 0);
        // Makes the record with the stored importer the new baseline. The reopen must then change
        // nothing in it, not even the importer field.
        open.Record().Snapshot();
        ASSERT_EQ(Open(open), hostsdk::kResultSuccess);
        EXPECT_EQ(open.Importer(), importer);
        EXPECT_EQ(open.Result().Read<std::uint64_t>(0), 1u);
        EXPECT_EQ(open.Record().UnexpectedChanges({}), "");

        EXPECT_EQ(Quiet(importer), hostsdk::kResultSuccess);
        EXPECT_EQ(Delete(importer), hostsdk::kResultSuccess);
        EXPECT_EQ(OpenFileDescriptorCount(), before);
    }
}

// A file the plug-in cannot open leaves no importer object and no open handle
// behind, and the success value is not written.
TEST_F(OpenSelectorTest, FailedOpensLeaveNothingBehind)
{
    VEXILO_NEEDS_MEDIA();
    Init();
    const auto text = mDir / "notes.mxf";
    std::ofstream(text) << "not an MXF file at all, just some words in a file\n";
    const auto empty = mDir / "empty.mxf";
    // The temporary stream creates a file of length zero. The flush() call makes this an
    // expression; without it the line would declare a variable named empty.
    std::ofstream(empty).flush();
    const auto cut = mDir / "cut.mxf";
    // Begins like a real clip and breaks off early, unlike the text file, which is wrong from its
    // first byte.
    VexiloTest::CopyPrefix(VexiloTest::MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf"), cut, 40);
    struct Case {
        std::filesystem::path path;
        std::int32_t answer;
    };
    // Only the file that does not exist gets kResultBadFile. Files that exist but cannot be read
    // as MXF get kResultSegmentFailed.
    const Case cases[] = {{mDir / "missing.mxf", hostsdk::kResultBadFile},
                          {text, hostsdk::kResultSegmentFailed},
                          {empty, hostsdk::kResultSegmentFailed},
                          {cut, hostsdk::kResultSegmentFailed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const std::size_t before = OpenFileDescriptorCount();
        OpenRequest open(VexiloTest::Utf16Path(c.path));
        EXPECT_EQ(Open(open), c.answer);
        EXPECT_EQ(open.Importer(), nullptr);
        EXPECT_EQ(open.Result().UnexpectedChanges({}), "");
        // The importer field is excused because it may be written on the way, as long as it is
        // null at the end. The result record has no such exception.
        EXPECT_EQ(open.Record().UnexpectedChanges({{hostsdk::OpenRecord::kImporter, 8}}), "");
        EXPECT_EQ(OpenFileDescriptorCount(), before);
    }
    // Covers all four cases together: no refused file was reported to the file manager as open.
    EXPECT_TRUE(mHost->FileManager().OpenFileCountCalls().empty());
}

// Uses a clip that opens successfully in the other tests, so the refusal comes from the setting
// alone. The setting is stored before Init(), and the answer is the same as for a missing file.
TEST_F(OpenSelectorTest, DisabledImporterRefusesEveryFile)
{
    VEXILO_NEEDS_MEDIA();
    VexiloHost::TestHost::SetSetting("VexiloEnable", "false");
    Init();
    OpenRequest open(VexiloTest::Utf16Path(VexiloTest::MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf")));
    EXPECT_EQ(Open(open), hostsdk::kResultBadFile);
    EXPECT_EQ(open.Importer(), nullptr);
    EXPECT_EQ(open.Result().UnexpectedChanges({}), "");
}

// A host without the file-manager suite is not told the count, and the open
// still succeeds.
TEST_F(OpenSelectorTest, HostWithoutFileManagerSuite)
{
    VEXILO_NEEDS_MEDIA();
    VexiloHost::BasicSuiteHost::Instance().Reset();
    Init();
    OpenRequest open(VexiloTest::Utf16Path(VexiloTest::MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf")));
    ASSERT_EQ(Open(open), hostsdk::kResultSuccess);
    EXPECT_TRUE(mHost->FileManager().OpenFileCountCalls().empty());
    EXPECT_EQ(Quiet(open.Importer()), hostsdk::kResultSuccess);
    EXPECT_EQ(Delete(open.Importer()), hostsdk::kResultSuccess);
}

// No file information yet, so no decoder state: the asynchronous importer is refused.
TEST_F(OpenSelectorTest, AsyncImporterNeedsFileInformation)
{
    VEXILO_NEEDS_MEDIA();
    Init();
    OpenRequest open(VexiloTest::Utf16Path(VexiloTest::MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf")));
    ASSERT_EQ(Open(open), hostsdk::kResultSuccess);
    // The record starts out zeroed and only its importer field is filled in, so the refusal is not
    // due to a null object.
    GuardedRecord async(hostsdk::AsyncImporterRecord::kMinSize, 0);
    async.Write<void*>(hostsdk::AsyncImporterRecord::kImporter, open.Importer());
    EXPECT_EQ(mHost->Call(hostsdk::kSelectorCreateAsyncImporter, async.Argument(), 0), hostsdk::kResultNoImporter);
    EXPECT_EQ(async.UnexpectedChanges({}), "");
    // Deletes straight after the open, with no quiet in between.
    EXPECT_EQ(Delete(open.Importer()), hostsdk::kResultSuccess);
}

// What the open and the quiet trace in category "Vexilo".
TEST_F(OpenSelectorTest, OpenAndQuietTraces)
{
    VEXILO_NEEDS_MEDIA();
    Init();
    VexiloHost::TraceCapture trace;
    // Level 7 is the highest level among the expected lines; the OnOpenFile line is traced at 6.
    trace.Enable("Vexilo", 7);
    const std::string path = VexiloTest::MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf").string();
    OpenRequest open(VexiloTest::Utf16Path(path));
    ASSERT_EQ(Open(open), hostsdk::kResultSuccess);
    EXPECT_EQ(Quiet(open.Importer()), hostsdk::kResultSuccess);
    EXPECT_EQ(Delete(open.Importer()), hostsdk::kResultSuccess);

    // Joined into one string, so the search below depends neither on the order of the lines nor on
    // other lines between them.
    std::string all;
    for (const std::string& line : trace.Lines())
        all += line;
    // Each expected text starts after the first bracketed field, whose value is not fixed, and
    // ends in the line break, so extra text at the end of a line would fail. The std::string
    // wrappers are needed because all elements of the braced list must have the same type.
    for (const std::string& expected :
         {"> <Vexilo> <6> OnOpenFile " + path + "  ioFileOpenRec->inStreamIdx:0\r\n",
          std::string("> <Vexilo> <7> File generated by: FFmpeg, OP1a Muxer\r\n"),
          "> <Vexilo> <7> MXF RIP is present in file: " + path + " : yes\r\n",
          std::string("> <Vexilo> <7> OnQuietFile() called\r\n")})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
}
