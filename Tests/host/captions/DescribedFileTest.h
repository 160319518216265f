#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InitialisedHostTest.h"
#include "commands/InfoCommand.h"
#include "commands/OpenCommand.h"
#include "fixtures/FixtureLayout.h"
#include "hostsdk/ResultCodes.h"
#include "support/TestMedia.h"

// A test host whose files are written by the fixture writer into a folder of
// the test's own, then opened and described as a host does before it asks for
// their captions or packets; every file opened is closed again after the test.
class DescribedFileTest : public InitialisedHostTest {
protected:
    void TearDown() override
    {
        for (void* importer : mOpened)
            VexiloHost::CloseClip(*mHost, importer);
        mOpened.clear();
        InitialisedHostTest::TearDown();
    }

    // The importer of the file written from SPEC under NAME; null when it does not open.
    void* OpenDescribed(const VexiloFixtures::FixtureSpec& spec, const std::string& name = "captions.mxf")
    {
        const auto path = mDir / name;
        VexiloFixtures::WriteFixture(path, spec);
        const VexiloHost::OpenRun open = VexiloHost::OpenClip(*mHost, path.string());
        EXPECT_TRUE(open.Opened());
        if (!open.Opened())
            return nullptr;
        mOpened.push_back(open.importer);
        std::vector<std::string> problems;
        EXPECT_EQ(VexiloHost::RequestFileInfo(*mHost, open.importer, path.string(), problems).answer,
                  hostsdk::kResultSuccess);
        return open.importer;
    }

    std::vector<void*> mOpened;
    VexiloTest::TempDir mDir;
};
