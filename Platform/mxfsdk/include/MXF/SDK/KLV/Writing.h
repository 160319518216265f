#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MXF/SDK/DataIO/DataSink.h"
#include "MXF/SDK/Export.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace KLV {

// Writes key, BER length (`berSize` 0: shortest form) and value; answers the bytes
// written.
MXFSDK_API std::uint64_t writePacket(DataIO::DataSink& sink, const Types::UniversalLabel& key,
                                     const std::uint8_t* value, std::uint64_t size, std::size_t berSize = 0);
inline std::uint64_t writePacket(DataIO::DataSink& sink, const Types::UniversalLabel& key,
                                 const std::vector<std::uint8_t>& value, std::size_t berSize = 0)
{
    return writePacket(sink, key, value.data(), value.size(), berSize);
}

}  // namespace KLV
}  // namespace SDK
}  // namespace MXF
