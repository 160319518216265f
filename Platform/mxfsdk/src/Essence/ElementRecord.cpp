/*
 * Clears and transfers the record of one edit unit. moveFrom takes over the packet and leaves the
 * other record without one, while its plain values are copied and remain there. A field added to
 * the record needs a line in both methods.
 */
#include "MXF/SDK/Essence/ElementRecord.h"

namespace MXF {
namespace SDK {
namespace MXFIO {

void ElementRecord::reset()
{
    packet.reset();
    trackNumber = 0;
    preEditUnits = 0;
    postEditUnits = 0;
    preload = false;
    position = 0;
    temporalOffset = 0;
    flags = 0x80;
    keyFrameOffset = 0;
    temporalReference = 0;
    closedGOP = true;
}

void ElementRecord::moveFrom(ElementRecord& other) noexcept
{
    packet = std::move(other.packet);
    trackNumber = other.trackNumber;
    preEditUnits = other.preEditUnits;
    postEditUnits = other.postEditUnits;
    preload = other.preload;
    position = other.position;
    temporalOffset = other.temporalOffset;
    flags = other.flags;
    keyFrameOffset = other.keyFrameOffset;
    temporalReference = other.temporalReference;
    closedGOP = other.closedGOP;
}

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
