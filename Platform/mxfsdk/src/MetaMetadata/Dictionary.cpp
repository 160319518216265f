#include "MXF/SDK/MetaMetadata/Dictionary.h"

#include <cstring>
#include <fstream>
#include <vector>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/MetaMetadata/DictionaryFile.h"

namespace MXF {
namespace SDK {
namespace MetaMetadata {
namespace {

std::string NarrowPath(const std::u16string& path)
{
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        char32_t cp = path[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < path.size()) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (path[++i] - 0xDC00);
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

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
    const std::string narrow = NarrowPath(path);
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
