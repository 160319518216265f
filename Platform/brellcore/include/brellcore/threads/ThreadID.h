#pragma once
#include <cstdint>

#include "brellcore/Export.h"

namespace brellcore {
namespace threads {

// The operating system's identifier of the calling thread.
BRELLCORE_API std::uint64_t GetCurrentThreadID();

}  // namespace threads
}  // namespace brellcore
