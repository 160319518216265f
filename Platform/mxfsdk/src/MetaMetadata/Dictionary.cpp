#include "MXF/SDK/MetaMetadata/Dictionary.h"

#include <cstring>
#include <fstream>
#include <vector>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/MetaMetadata/DictionaryFile.h"
#include "Types/TextConversion.h"

namespace MXF {
namespace SDK {
namespace MetaMetadata {
namespace {

std::uint16_t ReadU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t ReadU32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

Dictionary::Dictionary() = default;
Dictionary::~Dictionary() = default;

namespace Loading {

void BinaryLoader::load(const std::u16string& path, Dictionary& dictionary)
{
    const std::string narrow = Types::TextConversion::toUTF8(path);
    std::ifstream in(narrow, std::ios::binary);
    if (!in)
        throw Exceptions::IOError("cannot open dictionary file " + narrow, __FILE__, __LINE__);
    unsigned char header[kDictionaryHeaderSize];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        throw Exceptions::InvalidFormat("dictionary file too short: " + narrow, __FILE__, __LINE__);
    if (std::memcmp(header, kDictionaryMagic, sizeof kDictionaryMagic) != 0)
        throw Exceptions::InvalidFormat("not a dictionary file: " + narrow, __FILE__, __LINE__);
    if (ReadU16(header + 8) != kDictionaryFormatVersion)
        throw Exceptions::InvalidFormat("unknown dictionary format version in " + narrow, __FILE__, __LINE__);
    dictionary.setKind(ReadU16(header + 10));
    dictionary.setEntryCount(ReadU32(header + 12));
}

}  // namespace Loading
}  // namespace MetaMetadata
}  // namespace SDK
}  // namespace MXF
