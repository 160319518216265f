/*
 * Computes the 128-bit x64 form of MurmurHash3 over data that may arrive in pieces. Mix consumes
 * whole 16-byte blocks and keeps the remainder in mTail, so the way the input is cut does not
 * change the result. Value finishes a copy of the state, which lets mixing go on afterwards.
 */
#include "brellcore/utility/Murmur3Mixer.h"

#include <algorithm>
#include <cstring>

namespace brellcore {
namespace utility {
namespace {

constexpr std::uint64_t kC1 = 0x87c37b91114253d5ULL;
constexpr std::uint64_t kC2 = 0x4cf5ad432745937fULL;

// r must stay between 1 and 63, since a 64-bit shift by 64 is undefined.
std::uint64_t Rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// Multiplication carries changes only towards higher bits; the shifts bring them back down to the
// low ones.
std::uint64_t Fmix(std::uint64_t k)
{
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

// Assembling byte by byte gives the same value on any byte order and needs no alignment; n may be
// at most 8.
std::uint64_t LoadLE(const std::uint8_t* p, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

}  // namespace

Murmur3Mixer::Murmur3Mixer(std::uint64_t seedLow, std::uint64_t seedHigh) : mH1(seedLow), mH2(seedHigh) {}

void Murmur3Mixer::MixBlock(const std::uint8_t* block)
{
    std::uint64_t k1 = LoadLE(block, 8);
    std::uint64_t k2 = LoadLE(block + 8, 8);
    k1 *= kC1;
    k1 = Rotl(k1, 31);
    k1 *= kC2;
    mH1 ^= k1;
    mH1 = Rotl(mH1, 27);
    mH1 += mH2;
    mH1 = mH1 * 5 + 0x52dce729;
    k2 *= kC2;
    k2 = Rotl(k2, 33);
    k2 *= kC1;
    mH2 ^= k2;
    mH2 = Rotl(mH2, 31);
    mH2 += mH1;
    mH2 = mH2 * 5 + 0x38495ab5;
}

void Murmur3Mixer::Mix(const void* data, std::size_t size)
{
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
    mLength += size;
    // Between calls the tail holds fewer than 16 bytes. Mixing 10 bytes twice stores 10, then
    // takes 6 to complete a block and leaves 4.
    if (mTailSize > 0) {
        const std::size_t take = std::min(size, sizeof mTail - mTailSize);
        std::memcpy(mTail + mTailSize, bytes, take);
        mTailSize += take;
        bytes += take;
        size -= take;
        if (mTailSize < sizeof mTail)
            return;
        MixBlock(mTail);
        mTailSize = 0;
    }
    for (; size >= 16; bytes += 16, size -= 16)
        MixBlock(bytes);
    if (size > 0) {
        std::memcpy(mTail, bytes, size);
        mTailSize = size;
    }
}

HashValue Murmur3Mixer::Value() const
{
    std::uint64_t h1 = mH1;
    std::uint64_t h2 = mH2;
    if (mTailSize > 0) {
        std::uint64_t k1 = LoadLE(mTail, std::min<std::size_t>(mTailSize, 8));
        if (mTailSize > 8) {
            std::uint64_t k2 = LoadLE(mTail + 8, mTailSize - 8);
            k2 *= kC2;
            k2 = Rotl(k2, 33);
            k2 *= kC1;
            h2 ^= k2;
        }
        k1 *= kC1;
        k1 = Rotl(k1, 31);
        k1 *= kC2;
        h1 ^= k1;
    }
    // Missing tail bytes load as zeros, so only the length tells a tail of 05 from one of 05 00.
    h1 ^= mLength;
    h2 ^= mLength;
    h1 += h2;
    h2 += h1;
    h1 = Fmix(h1);
    h2 = Fmix(h2);
    h1 += h2;
    h2 += h1;
    return HashValue{h1, h2};
}

Guid Murmur3Mixer::ToGuid() const { return Guid::FromBytes(Value().Bytes().data()); }

}  // namespace utility
}  // namespace brellcore
