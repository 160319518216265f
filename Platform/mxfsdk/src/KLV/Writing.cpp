/*
 * Writes one KLV packet to a sink, key and BER length in one call and then the value if there is
 * one, and returns the total size of the packet.
 */
#include "MXF/SDK/KLV/Writing.h"

#include "MXF/SDK/KLV/BER.h"

namespace MXF {
namespace SDK {
namespace KLV {

std::uint64_t writePacket(DataIO::DataSink& sink, const Types::UniversalLabel& key, const std::uint8_t* value,
                          std::uint64_t size, std::size_t berSize)
{
    std::uint8_t header[16 + BER::kMaxSize];
    for (std::size_t i = 0; i < 16; ++i)
        header[i] = key[i];
    const std::size_t ber = BER::encode(size, header + 16, berSize);
    sink.write(header, 16 + ber);
    if (size)
        sink.write(value, size);
    return 16 + ber + size;
}

}  // namespace KLV
}  // namespace SDK
}  // namespace MXF
