#pragma once
#include <functional>
#include <memory>

#include "brellcore/Export.h"

namespace brellcore {
namespace threads {

// Runs posted tasks on threads of its own (or of a parent executor). Owned
// through shared pointers; the last owner's release lets queued tasks finish
// before the threads stop, even when it happens inside one of the tasks.
class BRELLCORE_API AsyncThreadedExecutor {
public:
    using Task = std::function<void()>;

    virtual ~AsyncThreadedExecutor();

    // Operation 1: queues the task. flags is reserved and must be 0. An exception
    // escaping a task is dropped so that it cannot take a worker thread down.
    virtual void Post(Task task, int flags = 0) = 0;
    // Operation 6: returns once every queued and running task has run; nothing is
    // dropped. Called from inside one of this executor's tasks it runs the queued
    // tasks on the calling thread instead of waiting for itself.
    virtual void Flush() = 0;
    // Number of tasks that may run at the same time.
    virtual int Width() const = 0;

protected:
    AsyncThreadedExecutor() = default;
    AsyncThreadedExecutor(const AsyncThreadedExecutor&) = delete;
    AsyncThreadedExecutor& operator=(const AsyncThreadedExecutor&) = delete;
};

using ExecutorPtr = std::shared_ptr<AsyncThreadedExecutor>;

// A pool of threads for work that mostly waits on files. threadCount 0 picks a
// count suited to the machine.
BRELLCORE_API ExecutorPtr CreateIOBoundExecutor(int threadCount = 0);
// An executor that runs its tasks on the parent, at most width at a time and
// started in the order posted; width 1 runs them one at a time, in order.
// Throws std::invalid_argument for a null parent or a width below 1.
BRELLCORE_API ExecutorPtr CreateSubExecutor(ExecutorPtr parent, int width);

}  // namespace threads
}  // namespace brellcore
