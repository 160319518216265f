// libFuzzer entry point over the 436M element parser and the host's reading of
// the caption packets it finds.
#include <cstddef>
#include <cstdint>

#include "ANCFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AncFuzz::ParseOneElement(data, size);
    return 0;
}
