// libFuzzer entry point over the H.264 parameter-set parser and the AVC
// stream classification.
#include <cstddef>
#include <cstdint>

#include "H264FuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    H264Fuzz::ReadOneInput(data, size);
    return 0;
}
