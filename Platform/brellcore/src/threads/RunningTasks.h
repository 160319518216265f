#pragma once
#include <cstddef>
#include <functional>

namespace brellcore {
namespace threads {

// Which executors have a task running on the calling thread, so that a flush
// from inside a task does not wait for the task that called it.
class RunningTasks {
public:
    // Runs the task with owner marked as running on this thread; exceptions are dropped.
    static void Run(const void* owner, const std::function<void()>& task);
    // How many of owner's tasks are on this thread's stack.
    static std::size_t CountOnThisThread(const void* owner);
};

}  // namespace threads
}  // namespace brellcore
