#pragma once
#include <cstddef>
#include <cstdint>

#include "brellcore/Export.h"
#include "brellcore/utility/Guid.h"
#include "brellcore/utility/HashValue.h"

namespace brellcore {
namespace utility {

// MurmurHash3 x64-128 over everything mixed in, fed in pieces. Pieces join into
// one byte sequence, so the result equals the one-shot hash of their
// concatenation; with a 32-bit seed s given as (s, s) it matches the reference.
class BRELLCORE_API Murmur3Mixer {
public:
    explicit Murmur3Mixer(std::uint64_t seed) : Murmur3Mixer(seed, seed) {}
    Murmur3Mixer(std::uint64_t seedLow, std::uint64_t seedHigh);

    void Mix(const void* data, std::size_t size);
    // The hash of what was mixed so far; mixing may go on afterwards.
    HashValue Value() const;
    // The hash's 16 bytes (Value().Bytes()) taken as a Guid in memory order.
    Guid ToGuid() const;

private:
    void MixBlock(const std::uint8_t* block);

    std::uint64_t mH1;
    std::uint64_t mH2;
    std::uint64_t mLength = 0;
    std::uint8_t mTail[16] = {};
    std::size_t mTailSize = 0;
};

}  // namespace utility
}  // namespace brellcore
