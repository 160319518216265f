#pragma once
// Dotted hexadecimal text of byte strings, shared by the label, UMID, UUID and
// local-tag value types.
#include <cstddef>
#include <cstdint>
#include <string>

namespace MXF {
namespace SDK {
namespace Types {
namespace HexText {

// "06.0e.2b.34": two lower-case digits per byte, joined by dots.
std::string dotted(const std::uint8_t* bytes, std::size_t count);

// Reads exactly `count` bytes of hexadecimal text. Upper and lower case digits are
// accepted; dots, dashes, spaces and an "urn:smpte:ul:" / "urn:smpte:umid:" /
// "urn:uuid:" prefix are ignored. Answers false (leaving `bytes` undefined) when
// the text holds a different number of digits or anything else.
bool parse(const std::string& text, std::uint8_t* bytes, std::size_t count);

// FNV-1a hash of the bytes, for hashed containers keyed by identifiers.
std::size_t hash(const std::uint8_t* bytes, std::size_t count);

}  // namespace HexText
}  // namespace Types
}  // namespace SDK
}  // namespace MXF
