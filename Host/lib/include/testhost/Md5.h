#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace VexiloHost {

// MD5 (RFC 1321) over bytes given in pieces, as the reference lists of the test
// media take it.
class Md5 {
public:
    Md5();
    void Add(const void* data, std::size_t size);
    // The digest as 32 lower-case hex digits; the object is spent afterwards.
    std::string HexDigest();

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 4> mState;
    std::array<std::uint8_t, 64> mPending{};
    std::size_t mPendingSize = 0;
    std::uint64_t mTotalBytes = 0;
};

}  // namespace VexiloHost
