#pragma once
#include <cstddef>
#include <cstdint>

namespace Vexilo {

// The JPEG 2000 codestreams that begin in SIZE bytes: the positions where a
// start-of-codestream marker is followed by the image-and-tile-size marker
// (FF 4F FF 51), the whole pattern inside the bytes. Counting stops at LIMIT.
std::size_t CountJ2KCodestreams(const std::uint8_t* data, std::size_t size, std::size_t limit);

}  // namespace Vexilo
