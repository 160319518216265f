#pragma once
#include <condition_variable>
#include <mutex>

#include "brellcore/Export.h"

namespace brellcore {
namespace threads {

// A gate that threads pass while it is open and wait at while it is closed.
// A waiter gives up after its timeout; opening releases every waiter at once.
class BRELLCORE_API Gate {
public:
    explicit Gate(bool open);
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    void Open();
    void Close();
    bool IsOpen() const;
    // Waits until the gate is open or milliseconds have passed (a negative value
    // waits without limit). Answers true when the gate was open.
    bool PassThrough(int milliseconds);

private:
    mutable std::mutex mMutex;
    std::condition_variable mOpened;
    bool mOpen;
};

}  // namespace threads
}  // namespace brellcore
