#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Files.h"

namespace VexiloTest {

// Builds small MXF-like files byte by byte: partition packs at chosen places,
// filler between them, and whatever damage a test needs.
class MxfBytes {
public:
    enum Kind : std::uint8_t { kHeader = 0x02, kBody = 0x03, kFooter = 0x04 };

    struct Pack {
        Kind kind = kBody;
        std::uint64_t thisPartition = 0;
        std::uint64_t previousPartition = 0;
        std::uint64_t footerPartition = 0;
        std::uint32_t bodySID = 0;
        std::uint32_t indexSID = 0;
    };

    // Bytes of one partition pack (key, 4-byte BER length, 88-byte value).
    static std::vector<std::uint8_t> PackBytes(const Pack& pack);
    // Bytes of a Random Index Pack listing (bodySID, offset) pairs.
    static std::vector<std::uint8_t> RandomIndexPackBytes(const std::vector<std::pair<std::uint32_t, std::uint64_t>>& entries);

    // Writes BYTES at OFFSET, growing the content with zero bytes as needed.
    void Put(std::uint64_t offset, const std::vector<std::uint8_t>& bytes);
    void PutPack(std::uint64_t offset, const Pack& pack) { Put(offset, PackBytes(pack)); }
    void Resize(std::uint64_t size) { mBytes.resize(size); }
    std::uint64_t Size() const { return mBytes.size(); }
    std::vector<std::uint8_t>& Bytes() { return mBytes; }

    void WriteTo(const std::filesystem::path& path) const;
    void AppendTo(const std::filesystem::path& path, std::uint64_t from) const;

private:
    std::vector<std::uint8_t> mBytes;
};

}  // namespace VexiloTest
