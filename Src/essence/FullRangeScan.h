#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace KLV {
class Packet;
}
}  // namespace SDK
}  // namespace MXF

namespace Vexilo {

class EssenceDescriptor;

// One KLV item found inside a packet's value.
struct KLVItem {
    MXF::SDK::Types::UniversalLabel mKey;
    std::vector<std::uint8_t> mValue;
};

// The key of the camera-unit metadata item of a data-track packet, and the local
// tag of its element that names the capture gamma.
extern const MXF::SDK::Types::UniversalLabel kCameraUnitMetadataKey;
constexpr std::uint16_t kCaptureGammaTag = 0x3210;

// The first KLV item of the packet's value whose key equals key. Library errors
// are traced and end the walk.
std::optional<KLVItem> ParsePacketForKey(MXF::SDK::KLV::Packet* packet, const MXF::SDK::Types::UniversalLabel& key);

// Whether the camera recorded in a log gamma that must be decoded to full range;
// when it did, sets "DecoderParameter_DecodeToFullRange" in the descriptor's
// decoder parameters.
bool CheckForSLOGColorSpace(EssenceDescriptor& descriptor);

// Whether a capture-gamma label is one of the log gammas decoded to full range.
bool IsFullRangeGammaLabel(const std::uint8_t* label);

}  // namespace Vexilo
