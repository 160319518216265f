#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace Writer {

// A 16-byte SMPTE key or label as it is written to the file.
using Key = Types::UniversalLabel;

// Appends big-endian values, keys and BER lengths to a byte buffer. Everything the
// writer side emits goes through here, so byte order and BER encoding live in one place.
class MXFSDK_API ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : mOut(out) {}

    void u8(std::uint8_t value) { mOut.push_back(value); }
    void be16(std::uint16_t value);
    void be32(std::uint32_t value);
    void be64(std::uint64_t value);
    void bytes(const void* data, std::size_t count);
    void bytes(const std::vector<std::uint8_t>& data) { bytes(data.data(), data.size()); }
    void key(const Key& key) { bytes(key.data(), Key::size()); }
    void zeros(std::size_t count) { mOut.insert(mOut.end(), count, 0); }
    // UTF-16 big-endian code units, no terminator.
    void utf16(const std::u16string& text);

    // BER length. berSize 0 picks the shortest form; 1 is the short form (length < 128);
    // 2..9 is the long form with berSize - 1 length bytes. Throws InvalidLength when the
    // length does not fit the requested size.
    void ber(std::uint64_t length, unsigned berSize = 0);
    // Bytes a BER length takes in its shortest form.
    static unsigned shortestBerSize(std::uint64_t length);

    std::size_t position() const { return mOut.size(); }
    std::vector<std::uint8_t>& buffer() { return mOut; }

    // Overwrite bytes already written (fields whose value is known only later).
    void patchBE32(std::size_t at, std::uint32_t value);
    void patchBE64(std::size_t at, std::uint64_t value);

private:
    std::vector<std::uint8_t>& mOut;
};

}  // namespace Writer
}  // namespace SDK
}  // namespace MXF
