#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

namespace MXF {
namespace SDK {
namespace Platform {

// The interlocked counter operations the library's shared pointers use.
namespace Synchronization {
inline std::int32_t interlockedIncrement(std::atomic<std::int32_t>& value)
{
    return value.fetch_add(1, std::memory_order_relaxed) + 1;
}
inline std::int32_t interlockedDecrement(std::atomic<std::int32_t>& value)
{
    return value.fetch_sub(1, std::memory_order_acq_rel) - 1;
}
using Mutex = std::mutex;
using Lock = std::lock_guard<std::mutex>;
}  // namespace Synchronization

}  // namespace Platform
}  // namespace SDK
}  // namespace MXF
