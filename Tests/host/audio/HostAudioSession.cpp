/*
 * Opens a clip on a test host and reads its audio as one float vector per channel. The fixture
 * makes a new host for each test and a session only borrows it, so the session must be gone before
 * TearDown shuts the host down. The file information fetched on opening supplies the channel count
 * that sizes each read.
 */
#include "HostAudioSession.h"

#include <algorithm>
#include <filesystem>

#include "brellcore/text/Unicode.h"
#include "commands/OpenCommand.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"
#include "testhost/BasicSuiteHost.h"

namespace VexiloTest {

void AudioHostTest::SetUp()
{
    VexiloHost::BasicSuiteHost::Instance().Reset();
    mHost = std::make_unique<VexiloHost::TestHost>();
    ASSERT_EQ(mHost->Init(), hostsdk::kResultInitSucceeded);
}

void AudioHostTest::TearDown()
{
    mHost->Shutdown();
    mHost.reset();
}

HostAudioSession::HostAudioSession(VexiloHost::TestHost& host, const std::string& path) : mHost(host), mPath(path)
{
    const VexiloHost::OpenRun open = VexiloHost::OpenClip(host, path);
    mImporter = open.importer;
    // Without an importer nothing is described here and the destructor closes nothing.
    if (mImporter)
        DescribeAgain();
}

HostAudioSession::~HostAudioSession()
{
    if (mImporter)
        VexiloHost::CloseClip(mHost, mImporter);
}

std::int32_t HostAudioSession::DescribeAgain()
{
    VexiloHost::InfoRequest info(brellcore::text::UTF8to16(std::filesystem::absolute(mPath).string()));
    info.Record().Write<void*>(hostsdk::FileInfoRecord::kImporter, mImporter);
    info.Record().Write<std::uint8_t>(hostsdk::FileInfoRecord::kStopGrowingMonitor, 0);
    const std::int32_t answer =
        mHost.Call(hostsdk::kSelectorGetInfo, info.Access().Argument(), info.Record().Argument());
    mInfo = VexiloHost::ReadFileInfoReport(info.Record(), answer);
    return answer;
}

std::vector<std::vector<float>> HostAudioSession::Read(std::int64_t from, std::uint32_t count, std::uint32_t run,
                                                       std::int32_t& answer)
{
    answer = 0;
    const std::uint32_t channels = mInfo.audioChannels;
    std::vector<std::vector<float>> out(channels);
    VexiloHost::AudioRequest request(channels, run);
    for (std::uint32_t done = 0; done < count;) {
        // The last request takes what is left: 70000 frames in runs of 32768 become 32768, 32768
        // and 4464. RUN must not be 0, or the loop would not advance.
        const std::uint32_t n = std::min(run, count - done);
        answer = request.Ask(mHost, mImporter, from + done, n);
        // Frames of earlier requests stay in the result, so check ANSWER before relying on its
        // length.
        if (answer != 0)
            return out;
        for (std::uint32_t c = 0; c < channels; ++c)
            out[c].insert(out[c].end(), request.Channel(c), request.Channel(c) + n);
        done += n;
    }
    return out;
}

}  // namespace VexiloTest
