#pragma once
#include <memory>

#include "brellcore/threads/AsyncThreadedExecutor.h"
#include "threads/TaskQueue.h"

namespace brellcore {
namespace threads {

// Runs its own queue on a parent executor with at most mWidth tasks in flight.
// A drain step on the parent runs the queued tasks in the order posted, up to
// kTasksPerStep of them before it hands the rest to a new step.
class SubExecutor final : public AsyncThreadedExecutor {
public:
    SubExecutor(ExecutorPtr parent, int width);
    ~SubExecutor() override;

    void Post(Task task, int flags) override;
    void Flush() override;
    int Width() const override { return mState->mWidth; }

private:
    struct State : TaskQueue, std::enable_shared_from_this<State> {
        ExecutorPtr mParent;
        int mWidth = 1;
        int mActive = 0;
        static constexpr int kTasksPerStep = 64;
        void DrainOne();
    };

    std::shared_ptr<State> mState;
};

}  // namespace threads
}  // namespace brellcore
