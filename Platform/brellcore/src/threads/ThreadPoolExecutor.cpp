#include "threads/ThreadPoolExecutor.h"

#include <algorithm>
#include <stdexcept>

#include "threads/RunningTasks.h"

namespace brellcore {
namespace threads {

AsyncThreadedExecutor::~AsyncThreadedExecutor() = default;

ThreadPoolExecutor::ThreadPoolExecutor(int threadCount) : mState(std::make_shared<State>())
{
    mThreads.reserve(static_cast<std::size_t>(threadCount));
    for (int i = 0; i < threadCount; ++i)
        mThreads.emplace_back(&ThreadPoolExecutor::Work, mState);
}

ThreadPoolExecutor::~ThreadPoolExecutor()
{
    {
        std::lock_guard<std::mutex> lock(mState->mMutex);
        mState->mStopping = true;
    }
    mState->mWork.notify_all();
    // Workers leave once the queue is empty. When the last owner lets go inside
    // one of our tasks, that worker cannot be joined from itself: it keeps the
    // shared state and finishes the queue on its own.
    for (std::thread& thread : mThreads) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
}

void ThreadPoolExecutor::Post(Task task, int /*flags*/)
{
    if (!task)
        return;
    {
        std::lock_guard<std::mutex> lock(mState->mMutex);
        mState->mTasks.push_back(std::move(task));
        ++mState->mPending;
    }
    mState->mWork.notify_one();
    mState->mIdle.notify_all();
}

void ThreadPoolExecutor::Flush() { mState->Flush(); }

void ThreadPoolExecutor::Work(std::shared_ptr<State> state)
{
    std::unique_lock<std::mutex> lock(state->mMutex);
    for (;;) {
        state->mWork.wait(lock, [&] { return !state->mTasks.empty() || state->mStopping; });
        if (state->mTasks.empty())
            return;
        Task task = std::move(state->mTasks.front());
        state->mTasks.pop_front();
        lock.unlock();
        RunningTasks::Run(static_cast<const TaskQueue*>(state.get()), task);
        // The task may hold the last reference to an executor; let it go before
        // the task counts as done and outside the lock.
        task = nullptr;
        lock.lock();
        --state->mPending;
        state->mIdle.notify_all();
    }
}

ExecutorPtr CreateIOBoundExecutor(int threadCount)
{
    if (threadCount <= 0) {
        const int cores = static_cast<int>(std::thread::hardware_concurrency());
        threadCount = std::clamp(cores, 2, 8);
    }
    return std::make_shared<ThreadPoolExecutor>(threadCount);
}

}  // namespace threads
}  // namespace brellcore
