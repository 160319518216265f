#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "brellcore/Export.h"

namespace brellcore {
namespace utility {

// A growable byte block whose storage goes back to a process-wide pool when the
// block is destroyed, so large buffers made again and again (GOPs, frames) are
// reused instead of being fetched from the system each time.
class BRELLCORE_API RecycledMemory {
public:
    // A block of size bytes (0: empty, no storage). Throws std::bad_alloc.
    static std::shared_ptr<RecycledMemory> Create(std::size_t size = 0);
    ~RecycledMemory();
    RecycledMemory(const RecycledMemory&) = delete;
    RecycledMemory& operator=(const RecycledMemory&) = delete;

    // Makes the block size bytes long and answers its data; the earlier bytes
    // are not kept and new bytes are not cleared. Throws std::bad_alloc when the
    // memory cannot be had, leaving the block empty. Size 0 empties the block.
    std::uint8_t* Allocate(std::size_t size);
    // The data, or null when the block is empty.
    std::uint8_t* Buffer() const { return mSize ? mBuffer : nullptr; }
    std::size_t Size() const { return mSize; }

    // Frees every pooled buffer (for tests and low-memory handling).
    static void ReleasePool();
    static std::size_t PooledBytes();

private:
    RecycledMemory() = default;
    void Release();

    std::uint8_t* mBuffer = nullptr;
    std::size_t mCapacity = 0;
    std::size_t mSize = 0;
};

}  // namespace utility
}  // namespace brellcore
