/*
 * Keeps the metadata sets of one partition, from parsing their bytes to writing them back. Each
 * load finds the set's definition, creates the object, resolves and decodes its items, and then
 * files it by InstanceUID so that references can be followed. The sets share the
 * PartitionDictionary held here, and its primer is completed before anything is written. The sets
 * are owned here and the queries hand out plain pointers, which are valid only while this object
 * lives.
 */
#include "MXF/SDK/Metadata/PartitionMetadata.h"

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/ByteReader.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/KLV/Writing.h"
#include "MXF/SDK/Metadata/LocalSet.h"
#include "MXF/SDK/Types/LabelMatch.h"
#include "MXF/SDK/MetaMetadata/StandardModel.h"
#include "Metadata/SetFactory.h"

namespace MXF {
namespace SDK {
namespace Metadata {

// The dictionary is copied with its primer, so tags added later do not reach the caller's object.
PartitionMetadata::PartitionMetadata(const PartitionDictionary& dictionary) : mDictionary(dictionary) {}

PartitionMetadata::~PartitionMetadata() = default;

MetadataSet* PartitionMetadata::load(KLV::Packet& packet)
{
    const auto& bytes = packet.value().bytes();
    MetadataSet* set = load(packet.key(), bytes.data(), bytes.size());
    // The value may be dropped only now, because the set was parsed straight from those bytes;
    // each property has its own copy in raw.
    packet.value().discard();
    return set;
}

MetadataSet* PartitionMetadata::load(const Types::UniversalLabel& key, const std::uint8_t* value, std::size_t size)
{
    const auto& dictionary = mDictionary.dictionary();
    const std::int32_t definition = dictionary.findSet(key);

    // The most derived class the library has for this set: its own, else the
    // nearest ancestor's.
    std::unique_ptr<MetadataSet> set;
    // The climb ends at the first ancestor for which the factory makes an object, or after the
    // root, whose parent is -1. The set's own definition is passed on, not the ancestor's, so
    // className still reports the real set.
    for (std::int32_t d = definition; d >= 0 && !set; d = dictionary.sets()[static_cast<std::size_t>(d)].parent)
        set = SetFactory::create(dictionary.sets()[static_cast<std::size_t>(d)].name, *this, key, definition);
    // Unknown keys and sets without a special class are kept as plain MetadataSet objects, so they
    // are written back too.
    if (!set)
        set = std::make_unique<MetadataSet>(*this, key, definition);

    // Loading is lenient: if an item runs past the end, the items before it are still loaded.
    const LocalSet items(value, size, false);
    for (const auto& item : items.items()) {
        Property p;
        p.tag = item.tag;
        p.definition = mDictionary.resolve(item.tag, p.ul);
        const std::uint8_t* data = items.valueOf(item);
        // The raw bytes are kept for every item, even when the tag is unknown or the value cannot
        // be decoded, since serialize writes them.
        p.raw.assign(data, data + item.length);
        if (p.definition >= 0) {
            const auto& def = dictionary.properties()[static_cast<std::size_t>(p.definition)];
            p.modelId = def.modelId;
            p.value = decodePropertyValue(def.type, data, item.length);
        }
        set->addLoadedProperty(std::move(p));
    }

    // The pointer stays valid after the move into mSets, which transfers ownership without moving
    // the object.
    MetadataSet* raw = set.get();
    if (const Types::UUID* id = raw->instanceUID())
        mByInstanceUID.emplace(*id, raw);  // the first set of an InstanceUID wins
    mSets.push_back(std::move(set));
    return raw;
}

std::vector<MetadataSet*> PartitionMetadata::find(const Types::UniversalLabel& key) const
{
    std::vector<MetadataSet*> out;
    for (const auto& set : mSets) {
        if (Types::matches(set->key(), key))
            out.push_back(set.get());
    }
    return out;
}

std::vector<MetadataSet*> PartitionMetadata::findKindOf(const std::string& className) const
{
    std::vector<MetadataSet*> out;
    for (const auto& set : mSets) {
        if (set->isKindOf(className))
            out.push_back(set.get());
    }
    return out;
}

MetadataSet* PartitionMetadata::findByInstanceUID(const Types::UUID& instanceUID) const
{
    // Only sets that had an InstanceUID when loaded are in this map.
    auto it = mByInstanceUID.find(instanceUID);
    return it == mByInstanceUID.end() ? nullptr : it->second;
}

std::vector<MetadataSet*> PartitionMetadata::sets() const
{
    std::vector<MetadataSet*> out;
    out.reserve(mSets.size());
    for (const auto& set : mSets)
        out.push_back(set.get());
    return out;
}

std::uint64_t PartitionMetadata::serialize(DataIO::DataSink& sink, bool withPrimer, std::uint64_t minimumSize,
                                           bool berSize4)
{
    const std::size_t ber = berSize4 ? 4 : 0;
    // Give every property a tag first, so the primer written holds them all.
    for (const auto& set : mSets) {
        // A tag that was resolved through the dictionary's fixed assignment has a label but
        // perhaps no primer entry, and gets one here. Properties with a null label have nothing to
        // map and are written with their tag alone.
        for (const auto& p : set->properties()) {
            if (!p.ul.isNull() && !mDictionary.primer().find(p.tag))
                mDictionary.primer().add(p.tag, p.ul);
        }
    }
    std::uint64_t written = 0;
    if (withPrimer)
        written += mDictionary.primer().serialize(sink, berSize4 ? 4 : 0);
    for (const auto& set : mSets) {
        KLV::ByteWriter out;
        for (const auto& p : set->properties()) {
            // The item length field has 16 bits, so 65535 bytes is the largest value that can be
            // written.
            if (p.raw.size() > 0xFFFF)
                throw Exceptions::InvalidLength("property too large for a local set", __FILE__, __LINE__);
            out.u16(p.tag.value());
            out.u16(static_cast<std::uint16_t>(p.raw.size()));
            out.bytes(p.raw.data(), p.raw.size());
        }
        written += KLV::writePacket(sink, set->key(), out.data(), ber);
    }
    if (minimumSize > written) {
        // A fill KLV takes at least 17 bytes; pad to the next size a fill can make.
        std::uint64_t gap = minimumSize - written;
        // The fill written here has a 16-byte key and a 4-byte length, so it cannot be shorter
        // than 20 bytes. With 990 bytes written and a minimum of 1000, the gap of 10 becomes 30:
        // 10 zeros follow the header and the total is 1020. A gap of 25 takes 5 zeros and meets
        // the minimum exactly.
        if (gap < 20)
            gap += 20;
        const std::vector<std::uint8_t> zeros(gap - 20, 0);
        written += KLV::writePacket(sink, KLV::Keys::kFill, zeros, 4);
    }
    return written;
}

}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
