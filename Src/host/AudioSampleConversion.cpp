/*
 * Turns raw audio samples into 32-bit floats, with one loop per encoding. ConvertAudioSamples and
 * RawSampleBytes both look a type number up in kConversions through Find, so the loop and the
 * sample width come from the same row. Integer samples are scaled by a power of two that takes the
 * most negative value to -1.0. The 24-bit loops build their words by shifts; the other multi-byte
 * loops load in the processor's order and swap for the big-endian types, which presumes a
 * little-endian processor.
 */
#include "host/AudioSampleConversion.h"

// The conversions run over every sample the host receives: let the compiler
// vectorise their loops.
#pragma GCC optimize("O3")

#include <cstring>

namespace Vexilo {
namespace {

constexpr float kScale8 = 0.0078125f;                 // 2^-7
constexpr float kScale16 = 3.0517578125e-05f;         // 2^-15
constexpr float kScale32 = 4.656612873077393e-10f;    // 2^-31

// A sample may start at any byte address, so it is copied out; a cast pointer would break the
// alignment and aliasing rules.
std::uint16_t Load16(const std::uint8_t* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t Load32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Signed8(std::uint8_t* __restrict raw, float* __restrict out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(static_cast<std::int8_t>(raw[i])) * kScale8;
}

void Unsigned8(std::uint8_t* __restrict raw, float* __restrict out, std::size_t count)
{
    // Silence is 128 here: 0 gives -1.0, 128 gives 0.0 and 255 gives 127/128 = 0.9921875.
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(static_cast<int>(raw[i]) - 128) * kScale8;
}

// The most common encodings are also built for AVX2 and chosen at run time when
// the processor has it. The choice is an ordinary branch, not an ifunc: ifunc
// resolvers run while the program is relocated, before a sanitizer's runtime is
// set up.
inline __attribute__((always_inline)) void Signed16Loop(std::uint8_t* __restrict raw, float* __restrict out,
                                                        std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(static_cast<std::int16_t>(Load16(raw + 2 * i))) * kScale16;
}

inline __attribute__((always_inline)) void Signed24Loop(std::uint8_t* __restrict raw, float* __restrict out,
                                                        std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = raw + 3 * i;
        // The three bytes fill the top of the word, so the sample's sign bit lands in bit 31 and
        // the 32-bit scale fits: 00 00 40 becomes 0x40000000, which gives 0.5. A four-byte load
        // would read past the last sample.
        const std::uint32_t word = (std::uint32_t(p[0]) << 8) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 24);
        out[i] = static_cast<float>(static_cast<std::int32_t>(word)) * kScale32;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The loop is forced inline so that its body is built here with AVX2. Call this only after
// HasWideVectors answers true; other processors fault on the instructions.
__attribute__((target("avx2"))) void Signed16Wide(std::uint8_t* __restrict raw, float* __restrict out,
                                                  std::size_t count)
{
    Signed16Loop(raw, out, count);
}

__attribute__((target("avx2"))) void Signed24Wide(std::uint8_t* __restrict raw, float* __restrict out,
                                                  std::size_t count)
{
    Signed24Loop(raw, out, count);
}

bool HasWideVectors()
{
    // The processor is asked once; later calls read the stored answer, and the first call may come
    // from several threads.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

void Signed16(std::uint8_t* __restrict raw, float* __restrict out, std::size_t count)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasWideVectors())
        return Signed16Wide(raw, out, count);
#endif
    Signed16Loop(raw, out, count);
}

void Signed24(std::uint8_t* __restrict raw, float* __restrict out, std::size_t count)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasWideVectors())
        return Signed24Wide(raw, out, count);
#endif
    Signed24Loop(raw, out, count);
}

void Signed32(std::uint8_t* __restrict raw, float* __restrict out, std::size_t count)
{
    // A float keeps 24 significant bits, so the low bits are rounded: 0x7FFFFFFF comes out as
    // exactly 1.0.
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(static_cast<std::int32_t>(Load32(raw + 4 * i))) * kScale32;
}

// The bits are copied as they are, so values beyond 1.0 and NaNs pass through.
void Float32(std::uint8_t* raw, float* out, std::size_t count) { std::memcpy(out, raw, count * sizeof(float)); }

void Float64(std::uint8_t* __restrict raw, float* __restrict out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        double v;
        std::memcpy(&v, raw + 8 * i, sizeof v);
        out[i] = static_cast<float>(v);
    }
}

void Signed16BigEndian(std::uint8_t* __restrict raw, float* __restrict out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(static_cast<std::int16_t>(__builtin_bswap16(Load16(raw + 2 * i)))) * kScale16;
}

void Signed24BigEndian(std::uint8_t* __restrict raw, float* __restrict out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = raw + 3 * i;
        // The first byte is the most significant one: 40 00 00 gives 0x40000000, which is 0.5.
        const std::uint32_t word = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8);
        out[i] = static_cast<float>(static_cast<std::int32_t>(word)) * kScale32;
    }
}

void Signed32BigEndian(std::uint8_t* __restrict raw, float* __restrict out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(static_cast<std::int32_t>(__builtin_bswap32(Load32(raw + 4 * i)))) * kScale32;
}

void Float32BigEndian(std::uint8_t* raw, float* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        // The swap is done on an integer, since the unswapped bits are no meaningful float. As RAW
        // is rewritten too, a second call on the same block would swap it back and give wrong
        // samples.
        const std::uint32_t swapped = __builtin_bswap32(Load32(raw + 4 * i));
        std::memcpy(raw + 4 * i, &swapped, sizeof swapped);
        std::memcpy(out + i, &swapped, sizeof swapped);
    }
}

struct Conversion {
    std::uint32_t type;
    // Must equal the step that convert takes through RAW for each sample, since RawSampleBytes
    // hands it out.
    std::uint32_t bytes;
    void (*convert)(std::uint8_t* raw, float* out, std::size_t count);
};

// The handler's sample types (AudioHandler::SampleType).
constexpr Conversion kConversions[] = {
    {1, 1, Signed8},           {2, 1, Unsigned8},          {3, 2, Signed16},          {4, 3, Signed24},
    {5, 4, Signed32},          {6, 4, Float32},            {7, 8, Float64},           {8, 2, Signed16BigEndian},
    {9, 3, Signed24BigEndian}, {10, 4, Signed32BigEndian}, {11, 4, Float32BigEndian},
};

const Conversion* Find(std::uint32_t type)
{
    for (const Conversion& c : kConversions)
        if (c.type == type)
            return &c;
    return nullptr;
}

}  // namespace

bool ConvertAudioSamples(std::uint32_t sampleType, std::uint8_t* raw, float* out, std::size_t count)
{
    // Checked before the type, because the silence below is written to OUT.
    if (!out)
        return false;
    const Conversion* conversion = Find(sampleType);
    if (!conversion || !raw) {
        // What a fresh block holds is not audio: silence instead.
        std::memset(out, 0, count * sizeof(float));
        return false;
    }
    conversion->convert(raw, out, count);
    return true;
}

std::uint32_t RawSampleBytes(std::uint32_t sampleType)
{
    // Zero marks an unknown type, so check the answer before dividing by it.
    const Conversion* conversion = Find(sampleType);
    return conversion ? conversion->bytes : 0;
}

}  // namespace Vexilo
