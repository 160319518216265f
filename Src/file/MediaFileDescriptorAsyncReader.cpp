/*
 * Hands out a shared pointer to the descriptor's asynchronous reader, copied under the lock that
 * guards the member.
 */
#include "Tolvar/AsyncFileReader.h"
#include "file/MediaFileDescriptor.h"

namespace Vexilo {

using brellcore::threads::RecursiveMutexLock;

std::shared_ptr<Tolvar::AsyncFileReader> MediaFileDescriptor::GetAsyncFileReader() const
{
    RecursiveMutexLock lock(mLock, "MediaFileDescriptor::GetAsyncFileReader");
    return mAsyncFileReader;
}

}  // namespace Vexilo
