#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace brellcore {
namespace threads {

// The queue and counters an executor shares with the threads that run its tasks.
// mPending counts queued plus running tasks; mIdle is notified whenever it drops
// and whenever a task is queued (a helping flush may pick it up).
struct TaskQueue {
    std::mutex mMutex;
    std::condition_variable mIdle;
    std::deque<std::function<void()>> mTasks;
    std::size_t mPending = 0;

    // The flush of operation 6: waits until only the caller's own tasks are
    // pending, running queued tasks inline when the caller is one of them.
    void Flush();
};

}  // namespace threads
}  // namespace brellcore
