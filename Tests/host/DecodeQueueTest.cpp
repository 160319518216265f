/*
 * Follows a decode queue through its life, once on its own and once inside the importer that makes
 * one when it opens a file. Requests that need no reading and decode nothing count their
 * cancellations, which shows whether a queue gave a request up or kept it. Both cases hold the
 * queue before adding to it, so the counts do not depend on how fast anything would run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "support/Files.h"
#include "support/core/Dictionaries.h"
#include "testhost/RecordBuilders.h"
#include "Tevlon/IdentifiedDecodeQueue.h"
#include "Vexilo.h"
#include "hostsdk/ResultCodes.h"
#include "support/TestMedia.h"

namespace {

// All bytes of the identifier take the given number, so requests made with different numbers can
// be told apart by CancelRequest.
class CountingRequest : public TVL::IdentifiedDecodeRequest {
public:
    explicit CountingRequest(std::uint8_t id) { mId.fill(id); }
    std::int32_t InitiateIO(IOCompletion) override { return kServedWithoutIO; }
    std::int32_t DoCPUProcessing() override { return 0; }
    std::int32_t Cancel() override
    {
        ++mCancels;
        return 0;
    }
    TVL::DecodeIdentifier GetIdentifier() const override { return mId; }

    int mCancels = 0;

private:
    TVL::DecodeIdentifier mId{};
};

}  // namespace

TEST(DecodeQueue, CancelsWhatIsQueuedAndGoesWithItsLastOwner)
{
    // Later checks are relative to this count, so queues already alive do not matter.
    const std::size_t live = TVL::LiveDecodeQueueCount();
    auto a = std::make_shared<CountingRequest>(1);
    auto b = std::make_shared<CountingRequest>(2);
    auto c = std::make_shared<CountingRequest>(3);
    {
        TVL::IdentifiedDecodeQueuePtr queue = TVL::CreateIdentifiedDecodeQueue(nullptr, -1, -2, false);
        EXPECT_EQ(TVL::LiveDecodeQueueCount(), live + 1);
        // Nothing starts while held, so everything stays queued.
        queue->Hold(true);
        // A null request is refused with a negative answer and takes no place: the count is 2
        // after a and b.
        EXPECT_LT(queue->Enqueue(nullptr), 0);
        EXPECT_EQ(queue->Enqueue(a), 0);
        EXPECT_EQ(queue->Enqueue(b), 0);
        EXPECT_EQ(queue->QueuedCount(), 2u);

        queue->CancelRequest(b->GetIdentifier());
        EXPECT_EQ(b->mCancels, 1);
        EXPECT_EQ(queue->QueuedCount(), 1u);

        // Empties the queue but does not close it: c is still accepted afterwards.
        queue->CancelQueued();
        queue->WaitForRunning();
        EXPECT_EQ(a->mCancels, 1);
        EXPECT_EQ(queue->QueuedCount(), 0u);

        EXPECT_EQ(queue->Enqueue(c), 0);
    }
    // The last owner let go: what was still queued is cancelled.
    EXPECT_EQ(c->mCancels, 1);
    EXPECT_EQ(TVL::LiveDecodeQueueCount(), live);
    // The queue has released its share of c too; only the test's own pointer is left.
    EXPECT_EQ(c.use_count(), 1);
}

// The open makes a queue, a quiet drops the importer's reference, a reopen
// makes a new one; a queue held elsewhere (by an asynchronous importer) lives on.
TEST(DecodeQueue, ImporterMakesAndDropsItsQueue)
{
    VEXILO_NEEDS_MEDIA();
    VexiloTest::RegisterBuildDictionaries();
    VexiloHost::OpenRequest request(
        VexiloTest::Utf16Path(VexiloTest::MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf")));
    Vexilo::Vexilo* importer = nullptr;
    ASSERT_EQ(Vexilo::Vexilo::CreateAndOpen(nullptr, request.Result().Argument(), request.Record().Argument(),
                                            &importer),
              hostsdk::kResultSuccess);
    // This second reference keeps the queue alive when the importer drops its own.
    const TVL::IdentifiedDecodeQueuePtr held = importer->GetDecodeQueue();
    ASSERT_NE(held, nullptr);
    auto request1 = std::make_shared<CountingRequest>(9);
    held->Hold(true);
    held->Enqueue(request1);

    importer->OnQuietFile(0);
    EXPECT_EQ(importer->GetDecodeQueue(), nullptr);
    EXPECT_EQ(held->QueuedCount(), 1u);
    EXPECT_EQ(request1->mCancels, 0);

    ASSERT_EQ(importer->OnOpenFile8(request.Result().Argument(), request.Record().Argument()), hostsdk::kResultSuccess);
    EXPECT_NE(importer->GetDecodeQueue(), nullptr);
    // The old queue still exists, so a new one cannot reuse its address and the comparison is
    // meaningful.
    EXPECT_NE(importer->GetDecodeQueue(), held);
    delete importer;
    VexiloTest::UnregisterDictionaries();
}
