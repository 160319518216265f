#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/Files.h"
#include "support/core/Dictionaries.h"
#include "testhost/RecordBuilders.h"
#include "Vexilo.h"
#include "brellcore/debug/DebugDatabase.h"
#include "hostsdk/ResultCodes.h"
#include "support/TestMedia.h"

using VexiloHost::OpenRequest;
using VexiloTest::MediaPath;
using VexiloTest::Utf16Path;

namespace {

class ImporterConcurrencyTest : public ::testing::Test {
protected:
    void SetUp() override { VexiloTest::RegisterBuildDictionaries(); }
    void TearDown() override
    {
        VexiloTest::UnregisterDictionaries();
        brellcore::debug::DebugDatabase::Instance().Clear();
    }

    // An importer object opened by the dispatcher's create-and-open.
    static Vexilo::Vexilo* Open(OpenRequest& request, std::int32_t& answer)
    {
        Vexilo::Vexilo* importer = nullptr;
        answer = Vexilo::Vexilo::CreateAndOpen(nullptr, request.Result().Argument(), request.Record().Argument(),
                                               &importer);
        return importer;
    }

    VexiloTest::TempDir mDir;
};

}  // namespace

// Two importer objects open one path at the same moment from two threads, each
// path fresh so both race to be its first opener. They end up with the same
// header metadata and file status, and each sees the file as it is.
TEST_F(ImporterConcurrencyTest, ConcurrentOpensOfOnePathShareMetadataAndStatus)
{
    VEXILO_NEEDS_MEDIA();
    for (const char* media : {"mpeg2/mpeg2_420_longgop_320x240.mxf", "variants/mpeg2_2s_open_header_no_footer.mxf"}) {
        for (int round = 0; round < 8; ++round) {
            const auto path = mDir / (std::to_string(round) + std::filesystem::path(media).filename().string());
            std::filesystem::copy_file(MediaPath(media), path);
            const bool complete = std::string(media).find("no_footer") == std::string::npos;

            Vexilo::Vexilo* importers[2] = {nullptr, nullptr};
            std::int32_t answers[2] = {-1, -1};
            std::atomic<int> ready{0};
            std::vector<std::thread> threads;
            for (int i = 0; i < 2; ++i) {
                threads.emplace_back([&, i] {
                    OpenRequest request(Utf16Path(path));
                    ++ready;
                    while (ready.load() < 2) {
                    }
                    importers[i] = Open(request, answers[i]);
                });
            }
            for (std::thread& thread : threads)
                thread.join();

            ASSERT_EQ(answers[0], hostsdk::kResultSuccess);
            ASSERT_EQ(answers[1], hostsdk::kResultSuccess);
            const auto first = importers[0]->GetContainer()->GetPrimaryDescriptor();
            const auto second = importers[1]->GetContainer()->GetPrimaryDescriptor();
            ASSERT_TRUE(first && second);
            EXPECT_NE(first, second);
            EXPECT_EQ(first->GetStatus(), second->GetStatus());
            const auto metadata = first->GetPartitionMetadata();
            ASSERT_TRUE(metadata);
            EXPECT_EQ(second->GetPartitionMetadata().get(), metadata.get());
            EXPECT_EQ(first->IsComplete(), complete);
            EXPECT_EQ(second->IsComplete(), complete);
            for (Vexilo::Vexilo* importer : importers) {
                importer->OnQuietFile(0);
                delete importer;
            }
        }
    }
}

// Quieting and reopening a file while other threads still read through what
// they took from it: they keep reading from the objects they hold, and the
// quiet gives nothing back from under them.
TEST_F(ImporterConcurrencyTest, ConcurrentReadsSurviveQuietAndReopen)
{
    VEXILO_NEEDS_MEDIA();
    OpenRequest request(Utf16Path(MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf")));
    std::int32_t answer = -1;
    Vexilo::Vexilo* importer = Open(request, answer);
    ASSERT_EQ(answer, hostsdk::kResultSuccess);
    const auto file = importer->GetContainer()->GetPrimaryDescriptor();

    // What an asynchronous importer made before the quiet holds: its own copy
    // of the queue; its requests take the file's data source as they run.
    const TVL::IdentifiedDecodeQueuePtr queue = importer->GetDecodeQueue();
    ASSERT_NE(queue, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> failures{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const auto source = file->GetDataSource();
            if (!source)
                continue;
            std::uint8_t key[16] = {};
            source->seek(0);
            if (source->read(key, sizeof key) != sizeof key || key[0] != 0x06)
                ++failures;
            ++reads;
            queue->QueuedCount();
        }
    });
    for (int round = 0; round < 200; ++round) {
        importer->OnQuietFile(0);
        ASSERT_EQ(importer->OnOpenFile8(request.Result().Argument(), request.Record().Argument()),
                  hostsdk::kResultSuccess);
        file->ReleaseFileHandles();
    }
    while (reads.load() < 50) {
    }
    stop = true;
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    importer->OnQuietFile(0);
    delete importer;
}
