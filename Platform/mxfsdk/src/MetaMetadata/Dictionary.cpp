/*
 * Keeps set and property definitions in two vectors and finds them by label, name or local tag
 * through maps that hold vector indexes, with -1 for not found. Labels are compared without their
 * version byte. A set must be added before the sets and properties that refer to it, which both
 * add methods check. BinaryLoader reads a dictionary file through a bounds-checked reader into a
 * fresh Dictionary and hands it over only once the checksum agrees.
 */
#include "MXF/SDK/MetaMetadata/Dictionary.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/MetaMetadata/DictionaryFile.h"
#include "MXF/SDK/MetaMetadata/StandardModel.h"
#include "Exceptions/TextConversion.h"

namespace MXF {
namespace SDK {
namespace MetaMetadata {
namespace {

// Map keys with the version byte cleared, so look-ups ignore it.
Types::UniversalLabel Unversioned(Types::UniversalLabel ul)
{
    ul[7] = 0;
    return ul;
}

// Little-endian reading of a dictionary file, checked against its end.
class FileReader {
public:
    FileReader(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
    std::size_t position() const { return mPos; }
    const std::uint8_t* at(std::size_t pos) const { return mData + pos; }
    bool atEnd() const { return mPos == mSize; }
    void need(std::size_t n) const
    {
        // The position never passes the size, so this subtraction cannot wrap, while mPos + n
        // could.
        if (n > mSize - mPos)
            throw Exceptions::InvalidFormat("dictionary file cut short", __FILE__, __LINE__);
    }
    std::uint8_t u8()
    {
        need(1);
        return mData[mPos++];
    }
    std::uint16_t u16()
    {
        need(2);
        // The low byte comes first: bytes 0x34 0x12 give 0x1234.
        const std::uint16_t v = static_cast<std::uint16_t>(mData[mPos] | (mData[mPos + 1] << 8));
        mPos += 2;
        return v;
    }
    std::uint32_t u32()
    {
        // The low half is read in its own statement, because two u16() calls in one expression
        // could run in either order.
        const std::uint32_t low = u16();
        return low | (static_cast<std::uint32_t>(u16()) << 16);
    }
    Types::UniversalLabel ul()
    {
        need(16);
        Types::UniversalLabel v(mData + mPos);
        mPos += 16;
        return v;
    }
    std::string name()
    {
        // A single length byte limits names to 255 bytes; zero gives an empty name.
        const std::size_t n = u8();
        need(n);
        std::string v(reinterpret_cast<const char*>(mData + mPos), n);
        mPos += n;
        return v;
    }

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mPos = 0;
};

std::uint32_t Checksum(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) {
        // The XOR comes before the multiplication, and swapping them would change every checksum.
        // The product wraps at 32 bits, which is defined for unsigned values.
        h ^= data[i];
        h *= 16777619u;
    }
    return h;
}

}  // namespace

// Every library identifier starts at -1, not linked to a property.
Dictionary::Dictionary() : mPropertyByModelId(StandardModel::kPropertyCount, -1) {}
Dictionary::~Dictionary() = default;

std::uint32_t Dictionary::addSet(SetDefinition set)
{
    // The comparison is signed so that -1, no parent, passes. A set naming itself is refused too,
    // since its own index equals the current size.
    if (set.parent >= static_cast<std::int32_t>(mSets.size()))
        throw Exceptions::InvalidFormat("set '" + set.name + "' names a parent defined after it", __FILE__, __LINE__);
    const auto index = static_cast<std::int32_t>(mSets.size());
    // emplace keeps the first entry when a key or name comes twice. The later set is still stored
    // and can be reached by its index.
    mSetByKey.emplace(Unversioned(set.key), index);
    mSetByName.emplace(set.name, index);
    // The move comes last, because the maps above still need the key and name.
    mSets.push_back(std::move(set));
    return static_cast<std::uint32_t>(index);
}

std::uint32_t Dictionary::addProperty(PropertyDefinition property)
{
    if (property.set >= mSets.size())
        throw Exceptions::InvalidFormat("property '" + property.name + "' names an unknown set", __FILE__, __LINE__);
    const auto index = static_cast<std::int32_t>(mProperties.size());
    // Link the property to the library's own identifier through its UL.
    property.modelId = -1;
    const Types::UniversalLabel key = Unversioned(property.ul);
    for (std::size_t id = 0; id < StandardModel::kPropertyCount; ++id) {
        // The label alone does not make a match: the owning set's name must agree too, so the same
        // label in a different set is not linked.
        if (Unversioned(Types::UniversalLabel(StandardModel::kProperties[id].ul)) == key &&
            mSets[property.set].name == StandardModel::kProperties[id].set) {
            property.modelId = static_cast<std::int32_t>(id);
            // The first property linked to an identifier stays the one findModelProperty()
            // returns, though later ones get the same modelId.
            if (mPropertyByModelId[id] < 0)
                mPropertyByModelId[id] = index;
            break;
        }
    }
    mPropertyByUL.emplace(key, index);
    // Local tag zero means that the property has no static tag, so it is not entered and cannot be
    // found by tag.
    if (property.localTag)
        mPropertyByTag.emplace(property.localTag, index);
    mProperties.push_back(std::move(property));
    return static_cast<std::uint32_t>(index);
}

std::int32_t Dictionary::findSet(const Types::UniversalLabel& key) const
{
    auto it = mSetByKey.find(Unversioned(key));
    return it == mSetByKey.end() ? -1 : it->second;
}

std::int32_t Dictionary::findSetByName(const std::string& name) const
{
    auto it = mSetByName.find(name);
    return it == mSetByName.end() ? -1 : it->second;
}

std::int32_t Dictionary::findProperty(const Types::UniversalLabel& ul) const
{
    auto it = mPropertyByUL.find(Unversioned(ul));
    return it == mPropertyByUL.end() ? -1 : it->second;
}

std::int32_t Dictionary::findStaticTag(std::uint16_t tag) const
{
    auto it = mPropertyByTag.find(tag);
    return it == mPropertyByTag.end() ? -1 : it->second;
}

std::int32_t Dictionary::findModelProperty(std::int32_t modelId) const
{
    // A property without a library identifier carries -1, which must be caught before the cast
    // turns it into a huge index.
    if (modelId < 0 || static_cast<std::size_t>(modelId) >= mPropertyByModelId.size())
        return -1;
    return mPropertyByModelId[static_cast<std::size_t>(modelId)];
}

bool Dictionary::isKindOf(std::int32_t set, std::int32_t ancestor) const
{
    // Parents always have smaller indexes, so this ends.
    while (set >= 0 && static_cast<std::size_t>(set) < mSets.size()) {
        // A set counts as a kind of itself. A set index of -1 skips the loop and gives false.
        if (set == ancestor)
            return true;
        set = mSets[static_cast<std::size_t>(set)].parent;
    }
    return false;
}

namespace Loading {

void BinaryLoader::load(const std::u16string& path, Dictionary& dictionary)
{
    const std::string narrow = Types::TextConversion::toUTF8(path);
    std::ifstream in(narrow, std::ios::binary);
    if (!in)
        throw Exceptions::IOError("cannot open dictionary file " + narrow, __FILE__, __LINE__);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw Exceptions::IOError("cannot read dictionary file " + narrow, __FILE__, __LINE__);
    try {
        load(bytes.data(), bytes.size(), dictionary);
    } catch (const Exceptions::InvalidFormat& e) {
        // Thrown again only to add the file's name, which the in-memory overload does not know.
        throw Exceptions::InvalidFormat(std::string(e.what()) + ": " + narrow, __FILE__, __LINE__);
    }
}

void BinaryLoader::load(const std::uint8_t* data, std::size_t size, Dictionary& dictionary)
{
    if (size < kDictionaryHeaderSize)
        throw Exceptions::InvalidFormat("dictionary file too short", __FILE__, __LINE__);
    if (std::memcmp(data, kDictionaryMagic, sizeof kDictionaryMagic) != 0)
        throw Exceptions::InvalidFormat("not a dictionary file", __FILE__, __LINE__);
    FileReader in(data, size);
    in.need(8);
    for (int i = 0; i < 8; ++i)
        in.u8();
    if (in.u16() != kDictionaryFormatVersion)
        throw Exceptions::InvalidFormat("unknown dictionary format version", __FILE__, __LINE__);
    const std::uint16_t kind = in.u16();
    // The smallest entry is a set with an empty name: 1 byte for the kind, 1 for the name length,
    // 16 for the key and 2 for the parent, 20 in all.
    const std::uint32_t count = in.u32();
    // Every entry takes at least 20 bytes: a count larger than the file allows is a
    // damaged header, not a reason to loop.
    if (count > (size - kDictionaryHeaderSize) / 20)
        throw Exceptions::InvalidFormat("dictionary entry count larger than the file", __FILE__, __LINE__);

    // Filled separately, so that a throw at any entry leaves the caller's dictionary as it was.
    Dictionary loaded;
    loaded.setKind(kind);
    const std::size_t entriesStart = in.position();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t entryKind = in.u8();
        if (entryKind == kSetEntry) {
            SetDefinition set;
            set.name = in.name();
            set.key = in.ul();
            const std::uint16_t parent = in.u16();
            // The file's marker for no parent becomes -1; other values are indexes of sets, which
            // addSet() checks against those already loaded.
            set.parent = parent == kNoParentSet ? -1 : parent;
            loaded.addSet(std::move(set));
        } else if (entryKind == kPropertyEntry) {
            PropertyDefinition property;
            property.name = in.name();
            property.set = in.u16();
            property.ul = in.ul();
            property.localTag = in.u16();
            const std::uint8_t type = in.u8();
            // Tested before the cast, so that the enum never holds a value the library does not
            // know.
            if (!isKnownPropertyType(type))
                throw Exceptions::InvalidFormat("unknown property type in dictionary file", __FILE__, __LINE__);
            property.type = static_cast<PropertyType>(type);
            // Only the lowest bit of this byte is used; the others are ignored.
            property.required = (in.u8() & 1) != 0;
            loaded.addProperty(std::move(property));
        } else {
            throw Exceptions::InvalidFormat("unknown dictionary entry kind", __FILE__, __LINE__);
        }
    }
    const std::size_t entriesEnd = in.position();
    const std::uint32_t checksum = in.u32();
    // The checksum covers the entries alone, not the header or itself. Bytes left over after it
    // are refused as well.
    if (checksum != Checksum(in.at(entriesStart), entriesEnd - entriesStart) || !in.atEnd())
        throw Exceptions::InvalidFormat("dictionary file damaged (checksum)", __FILE__, __LINE__);
    // Replaces everything the caller's dictionary held before; the loaded sets are not merged into
    // it.
    dictionary = std::move(loaded);
}

}  // namespace Loading
}  // namespace MetaMetadata
}  // namespace SDK
}  // namespace MXF
