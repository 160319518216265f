#pragma once
#include <cstdint>
#include <vector>

#include "MXF/SDK/KLV/Packet.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace Vexilo {

// Essence element keys of the generic container, read with the MXF library's
// element key layout (MXF/SDK/GenericContainer/ElementKey.h).
bool IsEssenceElementKey(const MXF::SDK::Types::UniversalLabel& key);

// A picture element: item type 05 or 15, or a compound element (18), whose
// DV frames carry the picture. An empty packet answers false.
bool IsPictureElementKey(const MXF::SDK::Types::UniversalLabel& key);
bool IsPictureElementKey(const MXF::SDK::KLV::Packet* packet);

// A generic-container sound element (item type 16), whatever its number.
bool IsSoundElementKey(const MXF::SDK::Types::UniversalLabel& key);
bool IsSoundElementKey(const MXF::SDK::KLV::Packet* packet);

// For a sound element (item type 06 or 16): true, with byte 15 written to
// number.
bool GetSoundElementNumber(const MXF::SDK::KLV::Packet* packet, std::uint32_t& number);

// Which sound track a sound element of a content package carries. Writers
// number the sound elements of a content package from 0 (ffmpeg, bmx) or from 1
// (GStreamer), so the element number is not the track: the k-th distinct sound
// element number met in a content package is sound track k (from 0).
//
// Feed every key of the essence in file order, starting at the first KLV of a
// content package. A content package ends where a system item or a picture,
// compound or data element follows its sound elements, or where a sound
// element number comes again (a sound-only file).
class SoundElementTracker {
public:
    // Forgets the content package; the next key starts a new one.
    void Reset() { mNumbers.clear(); }
    // The sound track of KEY (0, 1, ...), or -1 when KEY is no sound element.
    int Observe(const MXF::SDK::Types::UniversalLabel& key);
    int Observe(const MXF::SDK::KLV::Packet* packet);

private:
    std::vector<std::uint8_t> mNumbers;
};

// Whether PACKET is the sound element of sound track TRACK (from 0), fed to
// TRACKER as SoundElementTracker::Observe is.
bool IsSoundElementKey(const MXF::SDK::KLV::Packet* packet, std::uint8_t track, SoundElementTracker& tracker);

}  // namespace Vexilo
