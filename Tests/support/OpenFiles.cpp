/*
 * Counts the entries of /proc/self/fd, including the listing's own descriptor, so compare counts
 * taken alike.
 */
#include "support/OpenFiles.h"

#include <filesystem>

namespace VexiloTest {

std::size_t OpenFileDescriptorCount()
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

}  // namespace VexiloTest
