/*
 * Declares an executor whose worker function runs on a State that joins the task queue with a
 * condition variable and a stop flag.
 */
#pragma once
#include <memory>
#include <thread>
#include <vector>

#include "brellcore/threads/AsyncThreadedExecutor.h"
#include "threads/TaskQueue.h"

namespace brellcore {
namespace threads {

// A fixed set of worker threads over one FIFO queue.
class ThreadPoolExecutor final : public AsyncThreadedExecutor {
public:
    explicit ThreadPoolExecutor(int threadCount);
    ~ThreadPoolExecutor() override;

    void Post(Task task, int flags) override;
    void Flush() override;
    int Width() const override { return static_cast<int>(mThreads.size()); }

private:
    struct State : TaskQueue {
        std::condition_variable mWork;
        bool mStopping = false;
    };
    // Static and handed its own shared_ptr, so a running worker keeps the state alive without
    // needing the executor object.
    static void Work(std::shared_ptr<State> state);

    std::shared_ptr<State> mState;
    std::vector<std::thread> mThreads;
};

}  // namespace threads
}  // namespace brellcore
