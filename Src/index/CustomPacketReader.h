#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/KLV/Packet.h"

namespace Vexilo {

// Gives the KLV packet of a pass-through data track (ancillary data, Dolby
// metadata) for one edit unit.
class CustomPacketReader {
public:
    // The packet of the edit unit; empty when the edit unit has none, or when it
    // cannot be reached.
    virtual void ReadPacket(std::unique_ptr<MXF::SDK::KLV::Packet>& packet, std::uint64_t editUnit) = 0;
    virtual ~CustomPacketReader();
};

}  // namespace Vexilo
