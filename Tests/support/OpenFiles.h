#pragma once
#include <cstddef>

namespace VexiloTest {

// Descriptors the process holds open right now.
std::size_t OpenFileDescriptorCount();

}  // namespace VexiloTest
