/*
 * A gate that threads wait at: PassThrough returns at once while it is open, and otherwise blocks
 * until it opens or the time runs out. Passing does not close it; only Close does.
 */
#include "brellcore/threads/Gate.h"

#include <chrono>

namespace brellcore {
namespace threads {

Gate::Gate(bool open) : mOpen(open) {}

void Gate::Open()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen = true;
    }
    mOpened.notify_all();
}

void Gate::Close()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mOpen = false;
}

bool Gate::IsOpen() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mOpen;
}

bool Gate::PassThrough(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (milliseconds < 0) {
        // The flag is tested again under the lock after each wake-up, so a spurious one does not
        // let a thread through.
        mOpened.wait(lock, [this] { return mOpen; });
        return true;
    }
    return mOpened.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return mOpen; });
}

}  // namespace threads
}  // namespace brellcore
