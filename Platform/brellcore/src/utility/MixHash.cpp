#include "brellcore/utility/MixHash.h"

#include "brellcore/utility/Murmur3Mixer.h"

namespace brellcore {
namespace utility {

void MixHash::MixInData(const void* data, std::size_t size)
{
    // The piece is hashed with the value so far and the count as its seed, which
    // makes the result depend on every earlier piece, their order and the count.
    Murmur3Mixer mixer(mValue.mLow ^ mByteCount, mValue.mHigh ^ (mByteCount * 0x9e3779b97f4a7c15ULL));
    mixer.Mix(data, size);
    mValue = mixer.Value();
}

}  // namespace utility
}  // namespace brellcore
