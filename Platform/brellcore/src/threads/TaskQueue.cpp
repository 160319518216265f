/*
 * Waits until a queue's tasks are done, and runs queued ones itself when called from inside one of
 * them, since a lone worker would otherwise wait for tasks nobody else takes.
 */
#include "threads/TaskQueue.h"

#include "threads/RunningTasks.h"

namespace brellcore {
namespace threads {

void TaskQueue::Flush()
{
    const std::size_t own = RunningTasks::CountOnThisThread(this);
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        if (own > 0 && !mTasks.empty()) {
            std::function<void()> task = std::move(mTasks.front());
            mTasks.pop_front();
            lock.unlock();
            RunningTasks::Run(this, task);
            task = nullptr;
            lock.lock();
            --mPending;
            mIdle.notify_all();
            continue;
        }
        // The caller's own tasks stay counted until they return, so waiting for zero would never
        // end: one task flushing its own queue returns at 1.
        if (mPending <= own)
            return;
        mIdle.wait(lock);
    }
}

}  // namespace threads
}  // namespace brellcore
