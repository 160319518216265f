/*
 * Turns separate float channels into interleaved little-endian sample bytes, either appended to a
 * byte vector by AppendReferenceBytes or written to a file by WavWriter. Both clamp and truncate
 * integer samples alike, but 24-bit samples take four bytes in the vector and three in the file.
 * WavWriter writes its header on construction from the announced frame count and does not revise
 * it later. Write then adds frames, and Finish closes the file.
 */
#include "testhost/AudioSamples.h"

// Every sample of a clip passes through here: let the compiler vectorise the loops.
#pragma GCC optimize("O3")

#include <algorithm>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace VexiloHost {
namespace {

constexpr float k16BitScale = 32768.0f;
constexpr double k24BitScale = 2147483648.0;  // the sample sits in the upper 24 bits of 32

std::uint32_t BytesPerSample(SampleWidth width) { return width == SampleWidth::k16Bits ? 2 : width == SampleWidth::k24Bits ? 3 : 4; }

void PutLE(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Writes the low BYTES bytes of VALUE little-endian at AT; answers the byte after them.
std::uint8_t* Store(std::uint8_t* at, std::uint32_t value, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return at + bytes;
}

// The host's floats of integer samples are the integers scaled by a power of
// two, so scaling back is exact; what lies outside the range is clamped.
std::int16_t To16(float sample)
{
    // 0.5 becomes 16384, while 1.0 scales to 32768 and is held at 32767. The clamps must precede
    // the cast, because converting an out-of-range float to an integer is undefined.
    float scaled = sample * k16BitScale;
    scaled = !(scaled > -32768.0f) ? -32768.0f : scaled;  // a NaN too
    scaled = scaled > 32767.0f ? 32767.0f : scaled;
    return static_cast<std::int16_t>(scaled);
}

std::int32_t AsUpper24(float sample)
{
    const double scaled = static_cast<double>(sample) * k24BitScale;
    if (!(scaled > -2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    // 2147483392 is 0x7FFFFF00, the largest value whose low byte is clear; a sample of 1.0 ends
    // here.
    if (scaled > 2147483392.0)
        return 2147483392;
    // Clearing the low byte rounds downwards, not towards zero: a scaled value of -1 becomes -256,
    // which is -1 in 24 bits.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(scaled)) & ~0xff;
}

}  // namespace

// A type outside these four counts as float, so an unknown code is not reported.
SampleWidth SampleWidthOfType(std::uint32_t sampleType)
{
    switch (sampleType) {
    case 3:
    case 8:
        return SampleWidth::k16Bits;
    case 4:
    case 9:
        return SampleWidth::k24Bits;
    default:
        return SampleWidth::kFloat;
    }
}

// Keeps what out already holds and adds the new samples behind it. Each channel must have at least
// the given number of frames. Ten stereo frames at 24 bits add 10 * 2 * 4 = 80 bytes.
void AppendReferenceBytes(const std::vector<const float*>& channels, std::uint32_t frames, SampleWidth width,
                          std::vector<std::uint8_t>& out)
{
    const std::size_t sampleBytes = width == SampleWidth::k16Bits ? 2 : 4;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(frames) * channels.size() * sampleBytes);
    // Taken after the resize, which may move the vector's storage.
    std::uint8_t* at = out.data() + start;
    for (std::uint32_t i = 0; i < frames; ++i)
        for (const float* channel : channels) {
            const float sample = channel[i];
            std::uint32_t bits;
            if (width == SampleWidth::k16Bits)
                bits = static_cast<std::uint32_t>(To16(sample));
            else if (width == SampleWidth::k24Bits)
                bits = static_cast<std::uint32_t>(AsUpper24(sample));
            else
                std::memcpy(&bits, &sample, sizeof bits);
            // A 16-bit sample was sign-extended to 32 bits, and storing two bytes drops the
            // extension: -1 is 0xFFFFFFFF here and is stored as FF FF.
            at = Store(at, bits, sampleBytes);
        }
}

WavWriter::WavWriter(const std::string& path, std::uint32_t channels, std::uint32_t sampleRate, SampleWidth width,
                     std::uint64_t totalFrames)
    : mWidth(width)
{
    mFile = std::fopen(path.c_str(), "wb");
    // The object stays usable without a file: Write and Finish then answer false.
    if (!mFile)
        return;
    const std::uint32_t sampleBytes = BytesPerSample(width);
    const std::uint64_t data = totalFrames * channels * sampleBytes;
    // The size fields have 32 bits, so the announced size is capped to keep 36 + dataBytes from
    // wrapping. The 36 bytes are the header's part after the first size field: 4 for WAVE, 24 for
    // the format chunk and 8 for the data chunk's head.
    const std::uint32_t dataBytes = data > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : static_cast<std::uint32_t>(data);
    std::vector<std::uint8_t> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    PutLE(header, 36 + dataBytes, 4);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLE(header, 16, 4);
    PutLE(header, width == SampleWidth::kFloat ? 3 : 1, 2);  // float or PCM
    PutLE(header, channels, 2);
    PutLE(header, sampleRate, 4);
    // Bytes per second, then bytes per frame and bits per sample: 48000 Hz stereo at 24 bits gives
    // 288000, 6 and 24.
    PutLE(header, sampleRate * channels * sampleBytes, 4);
    PutLE(header, channels * sampleBytes, 2);
    PutLE(header, sampleBytes * 8, 2);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    PutLE(header, dataBytes, 4);
    mFailed = std::fwrite(header.data(), 1, header.size(), mFile) != header.size();
}

// The result is lost here, so a caller who needs to know whether the file is complete must call
// Finish itself.
WavWriter::~WavWriter() { Finish(); }

namespace {

// The WAV bytes of frames of the channels, one channel and one sample width at
// a time, so that the loops stay simple enough for the compiler to vectorise.
void Store16(std::uint8_t* at, std::int16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
}

// One channel: straight into the WAV bytes.
void PutMono16(const float* __restrict from, std::uint32_t frames, std::uint8_t* __restrict out)
{
    std::uint32_t i = 0;
#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight samples at a time: clamped as floats, so that the saturating pack
    // to 16 bits changes nothing and truncates as To16 does; max(x, low)
    // answers low for a NaN, as To16's first test does.
    const __m128 scale = _mm_set1_ps(k16BitScale);
    const __m128 low = _mm_set1_ps(-32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    for (; i + 8 <= frames; i += 8) {
        const __m128 a = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(from + i), scale), low), high);
        const __m128 b = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(from + i + 4), scale), low), high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * static_cast<std::size_t>(i)),
                         _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b)));
    }
#endif
    // Takes what the blocks of eight left over, such as the last two of ten frames, or everything
    // where the vector code is not compiled in.
    for (; i < frames; ++i)
        Store16(out + 2 * static_cast<std::size_t>(i), To16(from[i]));
}

void Put16(const std::vector<const float*>& channels, std::uint32_t frames, std::vector<std::int16_t>& samples,
           std::uint8_t* out)
{
    const std::size_t count = channels.size();
    if (count == 1) {
        PutMono16(channels.front(), frames, out);
        return;
    }
    samples.resize(static_cast<std::size_t>(frames) * count);
    for (std::size_t c = 0; c < count; ++c) {
        const float* from = channels[c];
        // Channel c starts at index c and advances by the channel count: frame 3 of the second
        // stereo channel goes to index 3 * 2 + 1 = 7.
        std::int16_t* to = samples.data() + c;
        for (std::uint32_t i = 0; i < frames; ++i)
            to[static_cast<std::size_t>(i) * count] = To16(from[i]);
    }
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // On a little-endian machine the samples already lie in memory in WAV byte order.
    std::memcpy(out, samples.data(), samples.size() * 2);
#else
    for (const std::int16_t v : samples) {
        Store16(out, v);
        out += 2;
    }
#endif
}

void Put24(const std::vector<const float*>& channels, std::uint32_t frames, std::uint8_t* out)
{
    const std::size_t count = channels.size();
    for (std::size_t c = 0; c < count; ++c) {
        const float* from = channels[c];
        std::uint8_t* at = out + 3 * c;
        for (std::uint32_t i = 0; i < frames; ++i, at += 3 * count) {
            // The low byte is zero and is left out: 0.5 gives 0x40000000, stored as 00 00 40.
            const std::int32_t v = AsUpper24(from[i]);
            at[0] = static_cast<std::uint8_t>(v >> 8);
            at[1] = static_cast<std::uint8_t>(v >> 16);
            at[2] = static_cast<std::uint8_t>(v >> 24);
        }
    }
}

// Copies the bits unchanged, so values beyond 1.0 and NaNs reach the file unclamped.
void PutFloat(const std::vector<const float*>& channels, std::uint32_t frames, std::uint8_t* out)
{
    const std::size_t count = channels.size();
    for (std::size_t c = 0; c < count; ++c)
        for (std::uint32_t i = 0; i < frames; ++i)
            std::memcpy(out + 4 * (static_cast<std::size_t>(i) * count + c), channels[c] + i, 4);
}

}  // namespace

bool WavWriter::Write(const std::vector<const float*>& channels, std::uint32_t frames)
{
    if (!mFile)
        return false;
    // The helpers write through a bare pointer, so the buffer must have its full size before they
    // run.
    mBytes.resize(static_cast<std::size_t>(frames) * channels.size() * BytesPerSample(mWidth));
    if (mWidth == SampleWidth::k16Bits)
        Put16(channels, frames, mSamples16, mBytes.data());
    else if (mWidth == SampleWidth::k24Bits)
        Put24(channels, frames, mBytes.data());
    else
        PutFloat(channels, frames, mBytes.data());
    if (std::fwrite(mBytes.data(), 1, mBytes.size(), mFile) != mBytes.size())
        mFailed = true;
    // A failure sticks: after one short write every later call answers false too, even if its own
    // bytes were written.
    return !mFailed;
}

bool WavWriter::Finish()
{
    if (!mFile)
        return false;
    // Closing flushes buffered bytes, so a full disk may show only here.
    if (std::fclose(mFile) != 0)
        mFailed = true;
    // Cleared even when closing failed, since the stream may not be used again. A second Finish
    // therefore answers false and does not close twice.
    mFile = nullptr;
    return !mFailed;
}

}  // namespace VexiloHost
