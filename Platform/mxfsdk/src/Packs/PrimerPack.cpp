/*
 * Keeps a two-way table between two-byte local tags and 16-byte labels, and converts it from and
 * to a KLV packet. mByTag gives the label of a tag and mByUL the tag of a label; add updates both,
 * and parsing and findOrAdd go through it. A writer has to obtain its tags from findOrAdd before
 * it calls serialize, which stores just the tags present at that moment.
 */
#include "MXF/SDK/Packs/PrimerPack.h"

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/ByteReader.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/KLV/Writing.h"
#include "MXF/SDK/Types/LabelMatch.h"

namespace MXF {
namespace SDK {
namespace Packs {

bool isPrimerPack(const Types::UniversalLabel& key) { return Types::matches(key, KLV::Keys::kPrimerPack); }

PrimerPack::PrimerPack() = default;

PrimerPack::PrimerPack(KLV::Packet& packet)
{
    if (!isPrimerPack(packet.key()))
        throw Exceptions::InvalidFormat("not a primer pack key: " + packet.key().toString(), __FILE__, __LINE__);
    KLV::ByteReader in(packet.value().bytes());
    const std::uint32_t count = in.u32();
    const std::uint32_t itemSize = in.u32();
    if (count && itemSize != 18)
        throw Exceptions::InvalidLength("primer pack items of " + std::to_string(itemSize) + " bytes", __FILE__,
                                        __LINE__);
    in.requireItems(count, 18);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The tag goes into a local first because C++ does not fix the order in which arguments
        // are evaluated, and the tag precedes the label in the bytes.
        const std::uint16_t tag = in.u16();
        add(tag, in.ul());
    }
    packet.value().discard();
}

void PrimerPack::add(Types::LocalTag tag, const Types::UniversalLabel& ul)
{
    auto it = mByTag.find(tag.value());
    if (it != mByTag.end()) {
        // The tag is being given a new label. The old reverse entry goes only if it names this
        // tag: with tags A and B both on label U and A kept for U, moving B to another label must
        // leave U pointing to A.
        auto back = mByUL.find(it->second);
        if (back != mByUL.end() && back->second == tag.value())
            mByUL.erase(back);
        it->second = ul;
    } else {
        mByTag.emplace(tag.value(), ul);
    }
    // When two tags name the same UL the first one is kept for reverse look-ups.
    mByUL.emplace(ul, tag.value());
}

const Types::UniversalLabel* PrimerPack::find(Types::LocalTag tag) const
{
    auto it = mByTag.find(tag.value());
    return it == mByTag.end() ? nullptr : &it->second;
}

bool PrimerPack::findTag(const Types::UniversalLabel& ul, Types::LocalTag& tag) const
{
    auto it = mByUL.find(ul);
    if (it == mByUL.end())
        return false;
    tag = it->second;
    return true;
}

Types::LocalTag PrimerPack::findOrAdd(const Types::UniversalLabel& ul, Types::LocalTag preferred)
{
    Types::LocalTag tag;
    if (findTag(ul, tag))
        return tag;
    if (preferred.value() != 0 && !find(preferred)) {
        add(preferred, ul);
        return preferred;
    }
    std::uint16_t next = 0xffff;
    // Dynamic tags are handed out downwards from 0xffff to 0x8000. When all 32768 are taken, next
    // stops at 0x7fff and the check below throws.
    while (next >= 0x8000 && find(next))
        --next;
    if (next < 0x8000)
        throw Exceptions::InvalidFormat("no dynamic local tag left in the primer pack", __FILE__, __LINE__);
    add(next, ul);
    return next;
}

std::uint64_t PrimerPack::serialize(DataIO::DataSink& sink, std::size_t berSize) const
{
    KLV::ByteWriter out;
    out.u32(static_cast<std::uint32_t>(mByTag.size()));
    out.u32(18);
    for (const auto& entry : mByTag) {
        out.u16(entry.first);
        out.ul(entry.second);
    }
    return KLV::writePacket(sink, KLV::Keys::kPrimerPack, out.data(), berSize);
}

}  // namespace Packs
}  // namespace SDK
}  // namespace MXF
