#pragma once
#include <atomic>
#include <cstdint>

namespace Tolvar {

// A 32-bit use count changed with atomic operations.
using AtomicValue = std::atomic<std::int32_t>;

// A counted pointer as the foundation library lays it out: a pointer to the
// 4-byte count (from Tolvar::Allocator) beside the object pointer. The owner
// decides when to release; see Module for the library's own instance.
template <class T, class Counter>
struct ObjectPtr {
    Counter* mCount = nullptr;
    T* mObject = nullptr;

    T* get() const { return mObject; }
    explicit operator bool() const { return mObject != nullptr; }
};

}  // namespace Tolvar
