#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/KLV/Packet.h"

namespace MXF {
namespace SDK {
namespace MXFIO {

// What an element reader hands out for one edit unit: the element's KLV packet
// (none when the edit unit has no element) and what the index says about the unit.
struct MXFSDK_API ElementRecord {
    std::unique_ptr<KLV::Packet> packet;
    // The track number (last four key bytes) of the element's track.
    std::uint32_t trackNumber = 0;
    std::uint32_t preEditUnits = 0;
    std::uint32_t postEditUnits = 0;
    bool preload = false;
    // Edit unit of the element, from the start of the track.
    std::uint64_t position = 0;
    std::int8_t temporalOffset = 0;
    std::uint8_t flags = 0x80;
    std::int8_t keyFrameOffset = 0;
    std::uint16_t temporalReference = 0;
    bool closedGOP = true;

    ElementRecord() = default;
    ElementRecord(ElementRecord&& other) noexcept { moveFrom(other); }
    ElementRecord& operator=(ElementRecord&& other) noexcept
    {
        if (this != &other)
            moveFrom(other);
        return *this;
    }

    // No packet, every number 0, flags 0x80, closed GOP.
    void reset();
    // Takes the other record's packet (it has none afterwards) and copies the rest.
    void moveFrom(ElementRecord& other) noexcept;
};

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
