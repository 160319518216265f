// Writes the library's dictionary files into a folder, one file per kind, from the
// data model table the library itself is built from.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "MXF/SDK/MetaMetadata/DictionaryFile.h"
#include "MXF/SDK/MetaMetadata/StandardModel.h"

using namespace MXF::SDK::MetaMetadata;

namespace {

void PutU8(std::vector<std::uint8_t>& out, std::uint8_t v) { out.push_back(v); }

// Low byte first whatever the host's byte order: 0x1234 is written as 34 12. PutU32 builds on
// this, so 0x12345678 becomes 78 56 34 12.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    PutU16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    PutU16(out, static_cast<std::uint16_t>(v >> 16));
}

// A length byte, then the characters without a terminator. The length has one byte, so names must
// stay within 255 bytes.
void PutName(std::vector<std::uint8_t>& out, const char* name)
{
    const std::size_t n = std::strlen(name);
    PutU8(out, static_cast<std::uint8_t>(n));
    out.insert(out.end(), name, name + n);
}

// The 32-bit FNV-1a hash: XOR first, then multiply, wrapping modulo 2^32. Swapping the two steps
// would give different values.
std::uint32_t Checksum(const std::vector<std::uint8_t>& bytes)
{
    std::uint32_t h = 2166136261u;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 16777619u;
    }
    return h;
}

// The entries of the standard model; answers false when the table is inconsistent.
bool BuildEntries(std::vector<std::uint8_t>& entries, std::uint32_t& count)
{
    std::map<std::string, std::uint16_t> setIndex;
    count = 0;
    for (std::size_t i = 0; i < StandardModel::kSetCount; ++i) {
        const auto& set = StandardModel::kSets[i];
        std::uint16_t parent = kNoParentSet;
        // The name "None" marks a set without a parent. Other parents must come earlier in the
        // table, so a stored parent index is smaller than the set's own.
        if (std::strcmp(set.parent, "None") != 0) {
            auto it = setIndex.find(set.parent);
            if (it == setIndex.end()) {
                std::fprintf(stderr, "set %s: parent %s is not defined before it\n", set.name, set.parent);
                return false;
            }
            parent = it->second;
        }
        PutU8(entries, kSetEntry);
        PutName(entries, set.name);
        entries.insert(entries.end(), set.key, set.key + 16);
        PutU16(entries, parent);
        // Entered only after the parent lookup, so a set naming itself as parent is refused.
        setIndex[set.name] = static_cast<std::uint16_t>(i);
        ++count;
    }
    // Runs once all sets are indexed, so a property may belong to any set whatever the order of
    // the two tables.
    for (std::size_t i = 0; i < StandardModel::kPropertyCount; ++i) {
        const auto& property = StandardModel::kProperties[i];
        auto it = setIndex.find(property.set);
        if (it == setIndex.end()) {
            std::fprintf(stderr, "property %s: unknown set %s\n", property.name, property.set);
            return false;
        }
        PutU8(entries, kPropertyEntry);
        PutName(entries, property.name);
        PutU16(entries, it->second);
        entries.insert(entries.end(), property.ul, property.ul + 16);
        PutU16(entries, property.localTag);
        PutU8(entries, static_cast<std::uint8_t>(property.type));
        PutU8(entries, property.required ? 1 : 0);
        ++count;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    std::vector<std::uint8_t> entries;
    std::uint32_t count = 0;
    // Stops before any file is opened, so an inconsistent table leaves existing dictionaries
    // untouched.
    if (!BuildEntries(entries, count))
        return 1;
    const std::string folder = argv[1];
    // The AS-11 and IRT kinds carry the standard model as well; nothing asks them
    // for more.
    for (std::uint16_t kind = 0; kind < 3; ++kind) {
        // The layout is magic, version, kind, entry count, entries, checksum. Only the kind
        // differs between the files.
        std::vector<std::uint8_t> file(kDictionaryMagic, kDictionaryMagic + sizeof kDictionaryMagic);
        PutU16(file, kDictionaryFormatVersion);
        PutU16(file, kind);
        PutU32(file, count);
        file.insert(file.end(), entries.begin(), entries.end());
        // Covers the entries alone, not the header fields before them.
        PutU32(file, Checksum(entries));
        const std::string path = folder + "/" + kDictionaryFileNames[kind];
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        // Also catches a failed open, because writing to an unopened stream leaves it in a failed
        // state. Files of earlier kinds stay in the folder.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
