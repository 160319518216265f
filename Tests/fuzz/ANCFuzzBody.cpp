#include "ANCFuzzBody.h"

#include <cstdlib>
#include <vector>

#include "index/ANCPackets.h"
#include "testhost/CaptionDataPacket.h"
#include "testhost/Cea608Decoder.h"

namespace AncFuzz {

void ParseOneElement(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the input's size, so that any read past it is a read
    // past an allocation.
    const std::vector<std::uint8_t> element(data, data + size);
    std::vector<Vexilo::ANCPacket> packets;
    const bool parsed = Vexilo::ParseANCPackets(element.data(), element.size(), packets);
    if (parsed == packets.empty())
        std::abort();
    std::size_t payload = 0;
    VexiloHost::Cea608Decoder decoder;
    for (const Vexilo::ANCPacket& packet : packets) {
        payload += packet.mPayload.size();
        for (const VexiloHost::CaptionTriplet& t :
             VexiloHost::CaptionTriplets(packet.mPayload.data(), packet.mPayload.size()))
            (void)decoder.Decode(t.first, t.second);
    }
    // The payloads are parts of the element.
    if (payload > size)
        std::abort();
    (void)Vexilo::FindCaptionPacket(packets);
}

}  // namespace AncFuzz
