// The gates of synchronous readers of long-GOP frames.
#include "file/MediaFileDescriptor.h"

namespace Vexilo {

using brellcore::threads::Gate;
using brellcore::threads::RecursiveMutexLock;

// The caller that creates the frame's gate gets first set to true; later callers share that closed
// gate until ReleaseWaitingGate removes it.
std::shared_ptr<Gate> MediaFileDescriptor::TakeWaitingGate(std::int64_t frame, bool& first)
{
    RecursiveMutexLock lock(mGOPLock, "TakeWaitingGate");
    std::shared_ptr<Gate>& gate = mWaitingGates[frame];
    first = !gate;
    if (first) {
        gate = std::make_shared<Gate>(false);
        gate->Close();
    }
    return gate;
}

void MediaFileDescriptor::ReleaseWaitingGate(std::int64_t frame)
{
    RecursiveMutexLock lock(mGOPLock, "ReleaseWaitingGate");
    const auto found = mWaitingGates.find(frame);
    if (found == mWaitingGates.end())
        return;
    if (found->second)
        found->second->Open();
    // Waiters hold their own shared pointer, so the opened gate outlives its entry, and the next
    // request for this frame makes a new one.
    mWaitingGates.erase(found);
}

}  // namespace Vexilo
