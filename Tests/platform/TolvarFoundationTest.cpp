/*
 * Checks state that the Tolvar calls keep between calls: the list of shown alerts with its preset
 * answer, the count of live modules, and the registered folders with their default base. That
 * state outlives a single test, so the alert tests clear the list before and after, the module
 * test measures against the count it found, and the registry test takes back its registration and
 * base.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Tolvar/Alert.h"
#include "Tolvar/DirectoryRegistry.h"
#include "Tolvar/Module.h"

TEST(Alert, ShowsOncePerFlagAndTheHostDecidesTheRethrow)
{
    Tolvar::ClearShownAlerts();
    Tolvar::SetAlertAnswer(false);
    bool stdFlag = false;
    bool otherFlag = false;
    EXPECT_FALSE(Tolvar::ThrowAfterUnhandledExceptionAlert(stdFlag, "first"));
    EXPECT_TRUE(stdFlag);
    Tolvar::SetAlertAnswer(true);
    // The answer is now true, yet the result is false: a flag that is already set suppresses the
    // rethrow along with the alert.
    EXPECT_FALSE(Tolvar::ThrowAfterUnhandledExceptionAlert(stdFlag, "second"));  // already shown
    EXPECT_TRUE(Tolvar::ThrowAfterUnhandledExceptionAlert(otherFlag, "other kind"));
    EXPECT_EQ(Tolvar::ShownAlerts(), (std::vector<std::string>{"first", "other kind"}));
    Tolvar::SetAlertAnswer(false);
    Tolvar::ClearShownAlerts();
}

TEST(Alert, ThreadsSharingAFlagShowOneAlert)
{
    Tolvar::ClearShownAlerts();
    // Eight threads race on one flag, so testing and setting it must be a single step; otherwise
    // two of them could both add "escaped".
    std::atomic<bool> flag{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { Tolvar::ThrowAfterUnhandledExceptionAlert(flag, "escaped"); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(Tolvar::ShownAlerts().size(), 1u);
    Tolvar::ClearShownAlerts();
}

TEST(Module, CreateAndReleaseKeepTheLiveCount)
{
    const int before = Tolvar::Module::LiveCount();
    Tolvar::ObjectPtr<Tolvar::Module, Tolvar::AtomicValue> module;
    int instance = 0;
    EXPECT_EQ(Tolvar::Module::Create(&instance, &module), 0);
    ASSERT_TRUE(module);
    EXPECT_EQ(module.get()->Instance(), &instance);
    // Create hands over the only reference, which is why the release below brings the live count
    // down again.
    EXPECT_EQ(module.mCount->load(), 1);
    EXPECT_EQ(Tolvar::Module::LiveCount(), before + 1);
    Tolvar::ReleaseModule(module);
    EXPECT_FALSE(module);
    EXPECT_EQ(Tolvar::Module::LiveCount(), before);
    Tolvar::ReleaseModule(module);  // releasing an empty pointer is harmless
}

TEST(DirectoryRegistry, RegisteredFoldersWinOverTheDefaultBase)
{
    Tolvar::DirectoryRegistry::SetDefaultBase(u"/opt/plugin");
    EXPECT_EQ(Tolvar::DirectoryRegistry::FindDirectory(u"dictionaries"), u"/opt/plugin/dictionaries");
    // The registered path is the whole result: the folder name is not appended to it as it is to
    // the default base.
    Tolvar::DirectoryRegistry::RegisterDirectory(u"dictionaries", u"/data/dicts");
    EXPECT_EQ(Tolvar::DirectoryRegistry::FindDirectory(u"dictionaries"), u"/data/dicts");
    Tolvar::DirectoryRegistry::UnregisterDirectory(u"dictionaries");
    Tolvar::DirectoryRegistry::SetDefaultBase(u"");
    EXPECT_EQ(Tolvar::DirectoryRegistry::FindDirectory(u"dictionaries"), u"");
}
