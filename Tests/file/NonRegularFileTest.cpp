#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "commands/InfoCommand.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "testhost/TestHost.h"
#include "file/mxf/CustomFileDataSource.h"
#include "hostsdk/ResultCodes.h"
#include "support/TestMedia.h"

namespace {

// A named pipe no program writes: opening it for reading the usual way waits for
// a writer that never comes.
class NonRegularFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFifo = mDir / "clip.mxf";
        ASSERT_EQ(::mkfifo(mFifo.c_str(), 0600), 0);
    }

    VexiloTest::TempDir mDir;
    std::filesystem::path mFifo;
};

// The call runs on a thread of its own, so that a blocking open fails the test
// instead of hanging it; the pipe is then opened for writing to let it go.
template <class Call>
bool FinishesWithoutWriter(const std::filesystem::path& fifo, Call call)
{
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
        done.get();
        return true;
    }
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    done.wait();
    if (writer >= 0)
        ::close(writer);
    return false;
}

}  // namespace

TEST_F(NonRegularFile, DataSourceRefusesAPipeWithoutWaitingForAWriter)
{
    const auto open = [this] {
        EXPECT_THROW(MXFUtils::CustomFileDataSource(mFifo.u16string(), 65536), MXF::SDK::Exceptions::IOError);
    };
    EXPECT_TRUE(FinishesWithoutWriter(mFifo, open)) << "the open waited for a writer";
}

TEST_F(NonRegularFile, ClipNamingAPipeIsRefused)
{
    VexiloHost::TestHost host;
    ASSERT_EQ(host.Init(), hostsdk::kResultInitSucceeded);
    const auto describe = [&] {
        const VexiloHost::FileInfoRun run = VexiloHost::RunFileInfo(host, mFifo.string());
        EXPECT_NE(run.opened ? run.report.answer : run.openAnswer, hostsdk::kResultSuccess);
    };
    EXPECT_TRUE(FinishesWithoutWriter(mFifo, describe)) << "the open waited for a writer";
    host.Shutdown();
}
