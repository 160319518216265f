/*
 * Answers the Linux kernel's id of the calling thread, kept per thread so that later calls skip
 * the system call.
 */
#include "brellcore/threads/ThreadID.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace brellcore {
namespace threads {

std::uint64_t GetCurrentThreadID()
{
    static thread_local const std::uint64_t id = static_cast<std::uint64_t>(::syscall(SYS_gettid));
    return id;
}

}  // namespace threads
}  // namespace brellcore
