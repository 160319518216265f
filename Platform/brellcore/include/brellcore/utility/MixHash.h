#pragma once
#include <cstddef>
#include <cstdint>

#include "brellcore/Export.h"
#include "brellcore/utility/HashValue.h"

namespace brellcore {
namespace utility {

// A 128-bit running hash over pieces of data. Each piece is mixed together with
// the running byte count, which the caller keeps: it is set and raised
// explicitly, so the same pieces with the same counts always give the same
// value, in every run and process.
class BRELLCORE_API MixHash {
public:
    MixHash() = default;

    void SetByteCount(std::uint64_t count) { mByteCount = count; }
    void AddToByteCount(std::uint64_t count) { mByteCount += count; }
    std::uint64_t ByteCount() const { return mByteCount; }

    // Mixes size bytes into the value; the byte count is not changed.
    void MixInData(const void* data, std::size_t size);
    const HashValue& Value() const { return mValue; }

private:
    HashValue mValue{0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL};
    std::uint64_t mByteCount = 0;
};

}  // namespace utility
}  // namespace brellcore
