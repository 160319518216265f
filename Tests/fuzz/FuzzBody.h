#pragma once
#include <cstddef>
#include <cstdint>

namespace MxfFuzz {

// Reads one input as an MXF file: every partition forwards and backwards, with and
// without its RIP, the header metadata of each partition and the typed getters of
// every set, the index segments and the first body KLVs, and the first edit units
// of each essence track through the element readers. Failures of the library's
// own exception family are expected; anything else (a crash, a sanitizer report, an
// escaping exception of another kind) is a fault.
void ReadOneInput(const std::uint8_t* data, std::size_t size);

}  // namespace MxfFuzz
