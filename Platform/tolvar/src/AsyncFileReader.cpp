/*
 * Runs file reads in the background through a State that the reader and its thread share.
 * QueueReadRequest checks a request and appends it, starting the thread on the first one; Run
 * takes reads from the front, one at a time, does the file work and the completion without the
 * lock, and only then lowers the counts and wakes waiters. Open must succeed before a read is
 * accepted. The destructor sets the stop flag and waits until the queue is empty, unless it runs
 * on the reader's own thread. A process-wide fault plan is asked once for each read.
 */
#include "Tolvar/AsyncFileReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <random>
#include <thread>

#include "brellcore/filesupport/PathText.h"

namespace Tolvar {
namespace {

std::atomic<std::size_t> sLiveReaders{0};
std::atomic<std::size_t> sLiveReads{0};

struct FaultPlan {
    std::mutex mutex;
    AsyncFileReader::Faults faults;
    bool active = false;
    std::mt19937_64 random;
};

FaultPlan& Plan()
{
    static FaultPlan plan;
    return plan;
}

enum class Fault { kNone, kFail, kShort, kLate };

// One roll from 0 to 99 is laid against the three shares stacked end to end. With 10 fail, 20
// short and 30 late, 0 to 9 fails, 10 to 29 is short, 30 to 59 is late and the rest run normally.
// lateBy is written only for kLate.
Fault DrawFault(std::chrono::microseconds& lateBy)
{
    FaultPlan& plan = Plan();
    std::lock_guard<std::mutex> lock(plan.mutex);
    if (!plan.active)
        return Fault::kNone;
    const std::uint32_t roll = static_cast<std::uint32_t>(plan.random() % 100);
    const AsyncFileReader::Faults& f = plan.faults;
    if (roll < f.failPercent)
        return Fault::kFail;
    if (roll < f.failPercent + f.shortPercent)
        return Fault::kShort;
    if (roll < f.failPercent + f.shortPercent + f.latePercent) {
        lateBy = f.lateBy;
        return Fault::kLate;
    }
    return Fault::kNone;
}

int OpenForReading(const std::u16string& path)
{
    return ::open(brellcore::filesupport::ToNativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
}

// pread may deliver less than asked, so the loop goes on until the length is reached or a 0 marks
// the end of the file. An error after some bytes gives kFailedRead, not the partial count.
std::int64_t ReadRange(const std::u16string& path, std::uint64_t offset, std::uint32_t length, std::uint8_t* bytes)
{
    const int descriptor = OpenForReading(path);
    if (descriptor < 0)
        return AsyncFileReader::kFailedRead;
    std::int64_t total = 0;
    while (total < length) {
        const ssize_t got = ::pread(descriptor, bytes + total, length - static_cast<std::uint32_t>(total),
                                    static_cast<off_t>(offset + static_cast<std::uint64_t>(total)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            total = AsyncFileReader::kFailedRead;
            break;
        }
        if (got == 0)
            break;
        total += got;
    }
    ::close(descriptor);
    return total;
}

}  // namespace

// The thread holds a shared_ptr to this, so the state can outlive the reader when the reader is
// destroyed inside a completion. The mutex guards every other member.
struct AsyncFileReader::State {
    struct Read {
        std::uint64_t offset;
        std::uint32_t length;
        std::uint8_t* buffer;
        Completion completion;
    };

    mutable std::mutex mutex;
    std::condition_variable work;
    std::condition_variable done;
    std::deque<Read> reads;
    // Counts a read from queueing until its completion has returned, so it can be larger than
    // reads.size().
    std::size_t inFlight = 0;
    std::u16string path;
    bool open = false;
    bool stopping = false;
    std::thread thread;

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            // Stopping alone does not end the loop: the thread leaves only when it wakes to an
            // empty queue, so reads queued earlier still run.
            work.wait(lock, [&] { return !reads.empty() || stopping; });
            if (reads.empty())
                return;
            Read read = std::move(reads.front());
            reads.pop_front();
            // Copied under the lock because Open may replace the path while this read runs
            // unlocked.
            const std::u16string file = path;
            lock.unlock();
            Complete(read, file);
            // Frees what the completion captured while the lock is released. A capture may hold
            // the last owner of the reader, whose destructor takes this same mutex and would
            // deadlock if it ran under the lock.
            read.completion = nullptr;
            lock.lock();
            --inFlight;
            --sLiveReads;
            done.notify_all();
        }
    }

    static void Complete(Read& read, const std::u16string& file)
    {
        std::chrono::microseconds lateBy{0};
        const Fault fault = DrawFault(lateBy);
        std::int64_t result;
        if (fault == Fault::kFail) {
            result = kFailedRead;
        } else {
            result = ReadRange(file, read.offset, read.length, read.buffer);
            // Only the reported count is halved, 4096 to 2048 or 1 to 0; the buffer still holds
            // all the bytes that were read.
            if (fault == Fault::kShort && result > 0)
                result /= 2;
            if (fault == Fault::kLate)
                std::this_thread::sleep_for(lateBy);
        }
        if (read.completion) {
            try {
                read.completion(result);
            } catch (...) {
                // A completion has nobody to report to; the reader goes on.
            }
        }
    }
};

void AsyncFileReader::SetFaultsForTesting(const Faults& faults)
{
    FaultPlan& plan = Plan();
    std::lock_guard<std::mutex> lock(plan.mutex);
    plan.faults = faults;
    plan.active = true;
    plan.random.seed(faults.seed);
}

void AsyncFileReader::ClearFaultsForTesting()
{
    FaultPlan& plan = Plan();
    std::lock_guard<std::mutex> lock(plan.mutex);
    plan.active = false;
}

// A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 6 & 5 is 4. Zero,
// negative and other values fall back to 1, which also keeps the modulo checks in QueueReadRequest
// from dividing by zero.
AsyncFileReader::AsyncFileReader(std::int32_t alignment)
    : mAlignment(alignment > 0 && (alignment & (alignment - 1)) == 0 ? alignment : 1), mState(std::make_shared<State>())
{
    ++sLiveReaders;
}

AsyncFileReader::~AsyncFileReader()
{
    std::thread thread;
    {
        std::unique_lock<std::mutex> lock(mState->mutex);
        mState->open = false;
        mState->stopping = true;
        // Moved out so that the join happens without the lock, which Run needs to finish its
        // reads.
        thread = std::move(mState->thread);
    }
    mState->work.notify_all();
    // The thread runs what is queued before it leaves. When the last owner lets go
    // inside a completion, that thread cannot be joined from itself: it keeps the
    // state and ends on its own.
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
    --sLiveReaders;
}

std::int32_t AsyncFileReader::Open(std::u16string_view path)
{
    const std::u16string text(path);
    // Opened only to prove that the file can be read; on failure the earlier path and open state
    // stay as they were.
    const int descriptor = text.empty() ? -1 : OpenForReading(text);
    if (descriptor < 0)
        return -1;
    ::close(descriptor);
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->path = text;
    mState->open = true;
    return 0;
}

void AsyncFileReader::Close()
{
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->open = false;
}

bool AsyncFileReader::IsOpen() const
{
    std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->open;
}

std::u16string AsyncFileReader::GetPath() const
{
    std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->path;
}

std::int32_t AsyncFileReader::QueueReadRequest(std::uint64_t offset, std::uint32_t length, void* buffer,
                                               Completion completion)
{
    const std::uint64_t alignment = static_cast<std::uint64_t>(mAlignment);
    // The second offset test keeps offset plus length within the signed 64-bit range without
    // computing a sum that could overflow. A null buffer passes only with length 0.
    if ((!buffer && length > 0) || offset > static_cast<std::uint64_t>(INT64_MAX) ||
        offset > static_cast<std::uint64_t>(INT64_MAX) - length || offset % alignment != 0 ||
        length % alignment != 0 || reinterpret_cast<std::uintptr_t>(buffer) % alignment != 0)
        return -1;
    // The completion may let the reader go before this returns: nothing of the
    // object is touched once the read is queued.
    const std::shared_ptr<State> state = mState;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!state->open || state->stopping)
            return -1;
        // Started under the lock, so two first requests cannot both make a thread. The lambda's
        // copy of state keeps it alive for as long as Run uses it.
        if (!state->thread.joinable())
            state->thread = std::thread([state] { state->Run(); });
        state->reads.push_back({offset, length, static_cast<std::uint8_t*>(buffer), std::move(completion)});
        ++state->inFlight;
        ++sLiveReads;
    }
    state->work.notify_one();
    return 0;
}

void AsyncFileReader::WaitForQueuedReads()
{
    std::unique_lock<std::mutex> lock(mState->mutex);
    // Inside a completion the running read is still counted in inFlight, so waiting here would
    // never end; the call returns at once instead.
    if (mState->thread.get_id() == std::this_thread::get_id())
        return;
    mState->done.wait(lock, [&] { return mState->inFlight == 0; });
}

std::size_t AsyncFileReader::ReadsInFlight() const
{
    std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->inFlight;
}

std::size_t AsyncFileReader::LiveReaderCount() { return sLiveReaders.load(); }

std::size_t AsyncFileReader::LiveReadCount() { return sLiveReads.load(); }

}  // namespace Tolvar
