#include "threads/RunningTasks.h"

#include <algorithm>
#include <vector>

namespace brellcore {
namespace threads {
namespace {
thread_local std::vector<const void*> tOwners;
}

void RunningTasks::Run(const void* owner, const std::function<void()>& task)
{
    tOwners.push_back(owner);
    try {
        task();
    } catch (...) {
        // A task has nobody to report to; keep the worker alive.
    }
    tOwners.pop_back();
}

std::size_t RunningTasks::CountOnThisThread(const void* owner)
{
    return static_cast<std::size_t>(std::count(tOwners.begin(), tOwners.end(), owner));
}

}  // namespace threads
}  // namespace brellcore
