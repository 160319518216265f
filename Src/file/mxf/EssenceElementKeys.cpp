#include "file/mxf/EssenceElementKeys.h"

#include <algorithm>

#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/Types/LabelMatch.h"

namespace Vexilo {
namespace {

using MXF::SDK::Types::UniversalLabel;

const UniversalLabel kEssenceElementPrefix{0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01,
                                           0x0d, 0x01, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00};
constexpr std::size_t kPrefixLength = 12;

std::uint8_t ItemType(const UniversalLabel& key) { return key[12]; }
std::uint8_t ElementNumber(const UniversalLabel& key) { return key[15]; }

}  // namespace

bool IsEssenceElementKey(const UniversalLabel& key)
{
    return MXF::SDK::Types::matches(key, kEssenceElementPrefix, kPrefixLength);
}

bool IsPictureElementKey(const UniversalLabel& key)
{
    if (!IsEssenceElementKey(key))
        return false;
    const std::uint8_t type = ItemType(key);
    return type == EssenceItemType::kContentPackagePicture || type == EssenceItemType::kPicture ||
           type == EssenceItemType::kCompound;
}

bool IsPictureElementKey(const MXF::SDK::KLV::Packet* packet) { return packet && IsPictureElementKey(packet->key()); }

bool IsSoundElementKey(const UniversalLabel& key)
{
    return IsEssenceElementKey(key) && ItemType(key) == EssenceItemType::kSound;
}

bool IsSoundElementKey(const MXF::SDK::KLV::Packet* packet) { return packet && IsSoundElementKey(packet->key()); }

bool GetSoundElementNumber(const MXF::SDK::KLV::Packet* packet, std::uint32_t& number)
{
    if (!packet || !IsEssenceElementKey(packet->key()))
        return false;
    const std::uint8_t type = ItemType(packet->key());
    if (type != EssenceItemType::kContentPackageSound && type != EssenceItemType::kSound)
        return false;
    number = ElementNumber(packet->key());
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
    const std::uint8_t number = ElementNumber(key);
    // The same number again is the sound of the next content package.
    if (std::find(mNumbers.begin(), mNumbers.end(), number) != mNumbers.end())
        Reset();
    mNumbers.push_back(number);
    return static_cast<int>(mNumbers.size()) - 1;
}

int SoundElementTracker::Observe(const MXF::SDK::KLV::Packet* packet) { return packet ? Observe(packet->key()) : -1; }

bool IsSoundElementKey(const MXF::SDK::KLV::Packet* packet, std::uint8_t track, SoundElementTracker& tracker)
{
    return tracker.Observe(packet) == static_cast<int>(track);
}

}  // namespace Vexilo
