#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "testhost/BasicSuiteHost.h"
#include "testhost/TestHost.h"
#include "hostsdk/ResultCodes.h"

// A test host with the real plug-in loaded and initialised, on a clean basic
// suite; shut down again after each test.
class InitialisedHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VexiloHost::BasicSuiteHost::Instance().Reset();
        mHost = std::make_unique<VexiloHost::TestHost>();
        ASSERT_EQ(mHost->Init(), hostsdk::kResultInitSucceeded);
    }
    void TearDown() override
    {
        // Nothing to shut down when a derived SetUp skipped the case before this one ran.
        if (!mHost)
            return;
        mHost->Shutdown();
        mHost.reset();
    }

    std::unique_ptr<VexiloHost::TestHost> mHost;
};
