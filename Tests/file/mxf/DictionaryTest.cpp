/*
 * Checks how MXFUtils::GetDictionary finds, loads and keeps dictionaries, using a temporary folder
 * registered under "dictionaries" as the place to look. The folder starts empty, so a test decides
 * by copying a file, or by registering another folder, whether a load can succeed. The registry
 * and the loaded dictionaries outlive a single test, which is why teardown releases both.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "Tolvar/DirectoryRegistry.h"
#include "brellcore/text/Unicode.h"
#include "file/mxf/MXFDictionaries.h"
#include "support/TestMedia.h"

namespace {

class DictionaryTest : public ::testing::Test {
protected:
    void SetUp() override { Register(mDir.path().string()); }
    void TearDown() override
    {
        MXFUtils::ReleaseDictionaries();
        Tolvar::DirectoryRegistry::UnregisterDirectory(u"dictionaries");
    }
    static void Register(const std::string& folder)
    {
        Tolvar::DirectoryRegistry::RegisterDirectory(u"dictionaries", brellcore::text::UTF8to16(folder));
    }
    void CopyStandardDictionary()
    {
        std::filesystem::copy_file(VexiloTest::BinDir() / "dictionaries" / "mxf_file.bin", mDir / "mxf_file.bin",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    VexiloTest::TempDir mDir;
};

}  // namespace

// The folder's path has no separator at its end: the file name is joined as a
// path, not glued to the folder's name.
TEST_F(DictionaryTest, LoadsOnceFromTheRegisteredFolder)
{
    CopyStandardDictionary();
    const MXFUtils::DictionaryPtr first = MXFUtils::GetDictionary(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind(), 0);
    // With the file gone, the second call can succeed only from the dictionary already loaded.
    std::filesystem::remove(mDir / "mxf_file.bin");
    EXPECT_EQ(MXFUtils::GetDictionary(0), first);
}

TEST_F(DictionaryTest, FailedLoadLeavesTheSlotEmpty)
{
    // The folder is still empty here. The same call has to work after the copy, so a failure must
    // not be remembered.
    EXPECT_THROW(MXFUtils::GetDictionary(0), MXF::SDK::Exceptions::IOError);
    CopyStandardDictionary();
    EXPECT_TRUE(MXFUtils::GetDictionary(0));
}

TEST_F(DictionaryTest, ReleaseKeepsDictionariesHeldElsewhere)
{
    CopyStandardDictionary();
    const MXFUtils::DictionaryPtr held = MXFUtils::GetDictionary(0);
    MXFUtils::ReleaseDictionaries();
    // One owner left means the release dropped the cache's own reference while this pointer keeps
    // the object alive.
    EXPECT_EQ(held.use_count(), 1);
    const MXFUtils::DictionaryPtr reloaded = MXFUtils::GetDictionary(0);
    // The old object still exists, so a new one cannot share its address and the comparison is
    // meaningful.
    EXPECT_NE(reloaded, held);
}

TEST_F(DictionaryTest, EveryKindHasItsFile)
{
    // Takes the place of the empty folder from SetUp, this time with a separator at the end of the
    // path.
    Register((VexiloTest::BinDir() / "dictionaries").string() + "/");
    for (int kind = 0; kind < 3; ++kind)
        EXPECT_EQ(MXFUtils::GetDictionary(kind)->kind(), kind);
    EXPECT_THROW(MXFUtils::GetDictionary(3), std::invalid_argument);
    EXPECT_THROW(MXFUtils::GetDictionary(-1), std::invalid_argument);
}

// Without a folder from the host the files are not looked for in the
// current folder.
TEST_F(DictionaryTest, NoFolderIsAnIOError)
{
    Tolvar::DirectoryRegistry::UnregisterDirectory(u"dictionaries");
    Tolvar::DirectoryRegistry::SetDefaultBase(u"");
    EXPECT_THROW(MXFUtils::GetDictionary(0), MXF::SDK::Exceptions::IOError);
}
