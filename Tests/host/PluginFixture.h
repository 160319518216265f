/*
 * Gives each test a fresh TestHost after setting the basic suite host and alerts back, and
 * destroys it before the remaining global state is cleaned up; tests send the init selector
 * themselves.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "testhost/BasicSuiteHost.h"
#include "testhost/TestHost.h"
#include "Tolvar/Alert.h"
#include "Tolvar/DirectoryRegistry.h"
#include "brellcore/debug/DebugDatabase.h"

// A loaded plug-in with a clean host around it.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VexiloHost::BasicSuiteHost::Instance().Reset();
        Tolvar::ClearShownAlerts();
        Tolvar::SetAlertAnswer(false);
        mHost = std::make_unique<VexiloHost::TestHost>();
    }
    void TearDown() override
    {
        mHost.reset();
        // Some tests register a temporary folder, and its registration would otherwise outlive it.
        Tolvar::DirectoryRegistry::UnregisterDirectory(u"dictionaries");
        brellcore::debug::DebugDatabase::Instance().Clear();
    }
    VexiloHost::TestHost& Host() { return *mHost; }

    std::unique_ptr<VexiloHost::TestHost> mHost;
};
