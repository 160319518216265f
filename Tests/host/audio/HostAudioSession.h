#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "testhost/AudioRequest.h"
#include "testhost/FileInfoReport.h"
#include "testhost/RecordBuilders.h"
#include "testhost/TestHost.h"

namespace VexiloTest {

// A test host with the real plug-in loaded and initialised; shut down after
// each test.
class AudioHostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<VexiloHost::TestHost> mHost;
};

// One clip opened on a test host as a host opens it for its audio: the open
// (selector 39) and the file information (selector 37); closed again when it goes.
class HostAudioSession {
public:
    HostAudioSession(VexiloHost::TestHost& host, const std::string& path);
    ~HostAudioSession();
    HostAudioSession(const HostAudioSession&) = delete;
    HostAudioSession& operator=(const HostAudioSession&) = delete;

    bool Opened() const { return mImporter != nullptr; }
    void* Importer() const { return mImporter; }
    const VexiloHost::FileInfoReport& Info() const { return mInfo; }
    // Selector 37 once more.
    std::int32_t DescribeAgain();

    // Frames [from, from + count) of every channel, asked for in requests of at
    // most RUN frames, one channel after the other; the answer of the first
    // request that failed goes to ANSWER (0 when none did).
    std::vector<std::vector<float>> Read(std::int64_t from, std::uint32_t count, std::uint32_t run,
                                         std::int32_t& answer);

private:
    VexiloHost::TestHost& mHost;
    std::string mPath;
    void* mImporter = nullptr;
    VexiloHost::FileInfoReport mInfo;
};

}  // namespace VexiloTest
