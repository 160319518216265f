/*
 * Classifies KLV keys as picture or sound elements and turns the sound elements of a content
 * package into track indices. The predicates ask the library whether a key is an element key
 * before they decode it. The tracker remembers the distinct element numbers met so far, so its
 * answer for one key depends on the keys fed before it.
 */
#include "file/mxf/EssenceElementKeys.h"

#include <algorithm>

#include "MXF/SDK/GenericContainer/ElementKey.h"
#include "MXF/SDK/KLV/Keys.h"

namespace Vexilo {
namespace {

using MXF::SDK::Types::UniversalLabel;
namespace GC = MXF::SDK::GenericContainer;

}  // namespace

bool IsEssenceElementKey(const UniversalLabel& key) { return GC::isElementKey(key); }

bool IsPictureElementKey(const UniversalLabel& key)
{
    return IsEssenceElementKey(key) && GC::readElementKey(key).isPicture();
}

bool IsPictureElementKey(const MXF::SDK::KLV::Packet* packet) { return packet && IsPictureElementKey(packet->key()); }

bool IsSoundElementKey(const UniversalLabel& key)
{
    return IsEssenceElementKey(key) && GC::readElementKey(key).itemType == GC::ItemType::kSound;
}

bool IsSoundElementKey(const MXF::SDK::KLV::Packet* packet) { return packet && IsSoundElementKey(packet->key()); }

bool GetSoundElementNumber(const MXF::SDK::KLV::Packet* packet, std::uint32_t& number)
{
    // On a false answer number keeps the value the caller gave it.
    if (!packet || !IsEssenceElementKey(packet->key()))
        return false;
    const GC::ElementKey element = GC::readElementKey(packet->key());
    if (!element.isSound())
        return false;
    number = element.elementNumber;
    return true;
}

int SoundElementTracker::Observe(const UniversalLabel& key)
{
    if (!IsSoundElementKey(key)) {
        // Anything of the next content package ends this one once its sound
        // has been met; fill and other KLVs between elements do not.
        const bool startsPackage = MXF::SDK::KLV::isSystemItem(key) || IsEssenceElementKey(key);
        if (startsPackage)
            Reset();
        return -1;
    }
    const std::uint8_t number = GC::readElementKey(key).elementNumber;
    // The same number again is the sound of the next content package.
    if (std::find(mNumbers.begin(), mNumbers.end(), number) != mNumbers.end())
        Reset();
    // The list index is the track: numbers 1, 2 answer 0, 1, and a further 1 clears the list first
    // and answers 0 again.
    mNumbers.push_back(number);
    return static_cast<int>(mNumbers.size()) - 1;
}

int SoundElementTracker::Observe(const MXF::SDK::KLV::Packet* packet) { return packet ? Observe(packet->key()) : -1; }

bool IsSoundElementKey(const MXF::SDK::KLV::Packet* packet, std::uint8_t track, SoundElementTracker& tracker)
{
    // Call this for unwanted packets too, since Observe advances the tracker. Its -1 equals no
    // track, because track is unsigned.
    return tracker.Observe(packet) == static_cast<int>(track);
}

}  // namespace Vexilo
