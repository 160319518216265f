// libFuzzer entry point over the partition walk and the header-metadata load.
#include <cstddef>
#include <cstdint>

#include "FuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MxfFuzz::ReadOneInput(data, size);
    return 0;
}
