#pragma once
#include <cstddef>
#include <cstdint>

namespace MXF {
namespace SDK {
namespace MetaMetadata {

// Layout of our binary dictionary files ("mxf_file.bin" and its siblings).
// All integers are little-endian. The 16-byte header:
//   offset 0   8 bytes  magic "VXMXFDIC"
//   offset 8   u16      format version (kDictionaryFormatVersion)
//   offset 10  u16      dictionary kind (0 standard, 1 AS-11, 2 IRT)
//   offset 12  u32      number of entries that follow
// Then `count` entries, each starting with a u8 entry kind:
//   1 set:      u8 name length, name (ASCII), 16-byte key, u16 parent set index
//               (0xFFFF for the root); sets come before the sets derived from them.
//   2 property: u8 name length, name, u16 index of its set, 16-byte UL, u16 static
//               local tag (0: dynamic), u8 PropertyType, u8 flags (bit 0: required).
// Set indexes count set entries only, in file order. After the entries, a u32
// FNV-1a checksum of the entry bytes.
constexpr char kDictionaryMagic[8] = {'V', 'X', 'M', 'X', 'F', 'D', 'I', 'C'};
constexpr std::uint16_t kDictionaryFormatVersion = 1;
constexpr std::size_t kDictionaryHeaderSize = 16;

enum DictionaryKind : std::uint16_t {
    kStandardDictionary = 0,
    kAS11Dictionary = 1,
    kIRTDictionary = 2,
};

enum DictionaryEntryKind : std::uint8_t {
    kSetEntry = 1,
    kPropertyEntry = 2,
};

constexpr std::uint16_t kNoParentSet = 0xFFFF;

// File names of the three kinds, in kind order.
constexpr const char* kDictionaryFileNames[3] = {"mxf_file.bin", "mxf_file_as11.bin", "mxf_file_irt_temp.bin"};

}  // namespace MetaMetadata
}  // namespace SDK
}  // namespace MXF
