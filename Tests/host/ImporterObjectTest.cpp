/*
 * Checks importer objects directly, without the host's selector calls: each is made by
 * CreateAndOpen from a built request, or by CreateImportModule with no file at all. The fixture
 * registers the dictionaries before a test opens anything, and owns the one importer that Open
 * fills in.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/Files.h"
#include "support/core/Dictionaries.h"
#include "testhost/RecordBuilders.h"
#include "Vexilo.h"
#include "essence/FourCharCode.h"
#include "hostsdk/ResultCodes.h"
#include "support/TestMedia.h"

namespace {

class ImporterObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VEXILO_NEEDS_MEDIA();
        VexiloTest::RegisterBuildDictionaries();
    }
    void TearDown() override
    {
        // Still null if the test opened nothing, and deleting null does nothing. The importer goes
        // first, while the dictionaries it was opened with are still registered.
        delete mImporter;
        VexiloTest::UnregisterDictionaries();
    }
    void Open(const char* media)
    {
        // Held by the fixture, so the records whose addresses are passed to the open outlive the
        // call.
        mRequest = std::make_unique<VexiloHost::OpenRequest>(VexiloTest::Utf16Path(VexiloTest::MediaPath(media)));
        ASSERT_EQ(Vexilo::Vexilo::CreateAndOpen(nullptr, mRequest->Result().Argument(),
                                                mRequest->Record().Argument(), &mImporter),
                  hostsdk::kResultSuccess);
    }

    std::unique_ptr<VexiloHost::OpenRequest> mRequest;
    Vexilo::Vexilo* mImporter = nullptr;
};

}  // namespace

// The open copies the host's file reference, cache importer identifier and
// stream index from the record.
TEST_F(ImporterObjectTest, OpenKeepsTheRecordsValues)
{
    Open("mpeg2/mpeg2_420_longgop_320x240.mxf");
    // The test sets neither value itself: 0x1234 and 7 are what the request builder puts in its
    // record.
    EXPECT_EQ(mImporter->GetFileReference(), 0x1234u);
    EXPECT_EQ(mImporter->GetCacheImporterID(), 7u);
    EXPECT_EQ(mImporter->GetStreamIndex(), 0u);
    ASSERT_EQ(mImporter->GetContainer()->GetSegments().size(), 1u);
}

// Before file information has chosen an essence descriptor there is no
// decoder state and the native pixel format is "badf".
TEST_F(ImporterObjectTest, NoDecoderStateWithoutFileInformation)
{
    Open("mpeg2/mpeg2_420_longgop_320x240.mxf");
    // The refused call comes first, so the next check also shows that it left no decoder state
    // behind.
    EXPECT_FALSE(mImporter->PrepareEssenceReader());
    EXPECT_EQ(mImporter->GetDecoderState(), nullptr);
    EXPECT_EQ(mImporter->GetNativePixelFormat(), Vexilo::kPixelFormatBad);
}

// What an analysing essence descriptor learns of the primary file.
TEST_F(ImporterObjectTest, EssenceDescriptorSupport)
{
    Open("d10/d10_imx30_625.mxf");
    Vexilo::IEssenceDescriptorSupport& support = *mImporter;
    // Filled beforehand, so that a call which leaves the string alone cannot pass.
    std::u16string path = u"left over";
    support.GetMediaFilePath(path);
    EXPECT_EQ(path, VexiloTest::Utf16Path(VexiloTest::MediaPath("d10/d10_imx30_625.mxf")));
    EXPECT_EQ(support.GetEditUnitByteCount(), 212992u);

    // An importer that has opened no file answers with an empty path and zeros.
    Vexilo::Vexilo* empty = Vexilo::Vexilo::CreateImportModule(nullptr);
    ASSERT_NE(empty, nullptr);
    path = u"left over";
    empty->GetMediaFilePath(path);
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(empty->GetEditUnitByteCount(), 0u);
    // Starting from 1 shows that the outputs are cleared even though the call returns false.
    std::uint64_t size = 1;
    std::uint64_t offset = 1;
    EXPECT_FALSE(empty->GetFrameInfo(0, size, offset));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(offset, 0u);
    // Not held by the fixture, so it is deleted here.
    delete empty;
}
