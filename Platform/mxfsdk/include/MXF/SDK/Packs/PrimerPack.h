#pragma once
#include <cstdint>
#include <map>
#include <unordered_map>

#include "MXF/SDK/DataIO/DataSink.h"
#include "MXF/SDK/Export.h"
#include "MXF/SDK/KLV/Packet.h"
#include "MXF/SDK/Types/LocalTag.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace Packs {

MXFSDK_API bool isPrimerPack(const Types::UniversalLabel& key);

// The primer pack of a partition: the map between local tags and the ULs of the
// properties they stand for. Static tags (below 0x8000) normally repeat the
// registered tag; dynamic tags (0x8000 and up) are only meaningful through it.
class MXFSDK_API PrimerPack {
public:
    PrimerPack();
    // Throws InvalidFormat for another key and InvalidLength when the batch header
    // is not 18-byte items or the items do not fit in the value.
    explicit PrimerPack(KLV::Packet& packet);

    // Adds or replaces the entry of `tag`.
    void add(Types::LocalTag tag, const Types::UniversalLabel& ul);
    // The UL of a tag, or null.
    const Types::UniversalLabel* find(Types::LocalTag tag) const;
    // The tag of a UL (exact match), or false.
    bool findTag(const Types::UniversalLabel& ul, Types::LocalTag& tag) const;
    // A tag for the UL: the one it has, else `preferred` when that is free, else a
    // new dynamic tag.
    Types::LocalTag findOrAdd(const Types::UniversalLabel& ul, Types::LocalTag preferred);

    std::size_t size() const { return mByTag.size(); }
    const std::map<std::uint16_t, Types::UniversalLabel>& entries() const { return mByTag; }

    std::uint64_t serialize(DataIO::DataSink& sink, std::size_t berSize = 4) const;

private:
    std::map<std::uint16_t, Types::UniversalLabel> mByTag;
    std::unordered_map<Types::UniversalLabel, std::uint16_t, Types::UniversalLabelHash> mByUL;
};

}  // namespace Packs
}  // namespace SDK
}  // namespace MXF
