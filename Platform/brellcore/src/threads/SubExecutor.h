#pragma once
#include <memory>

#include "brellcore/threads/AsyncThreadedExecutor.h"
#include "threads/TaskQueue.h"

namespace brellcore {
namespace threads {

// Runs its own queue on a parent executor with at most mWidth tasks in flight.
// Each task goes to the parent as one drain step, so order of start is kept.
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
        void DrainOne();
    };

    std::shared_ptr<State> mState;
};

}  // namespace threads
}  // namespace brellcore
