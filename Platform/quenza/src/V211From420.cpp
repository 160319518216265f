#include "V211From420.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUENZA_X86 1
#endif

namespace Quenza {

namespace {

// The sources of one destination row: its luma row and the four chroma rows
// of each plane its taps weigh.
struct RowSources {
    const std::uint8_t* luma;
    const std::uint8_t* cb[ChromaTaps::kTaps];
    const std::uint8_t* cr[ChromaTaps::kTaps];
    const std::int16_t* weights;
};

// One 10-bit chroma sample: the scaler holds 8-bit samples as 15-bit values
// (x << 7) and takes (sum w * (x << 7) + 2^16) >> 17, which is
// (sum w * x + 512) >> 10, clipped to 10 bits. (>> of a negative sum is the
// arithmetic shift on every compiler this builds with, as in the scaler.)
inline std::uint16_t FilterChroma(const std::uint8_t* const rows[ChromaTaps::kTaps], const std::int16_t* w, int x)
{
    int sum = 512;
    for (int k = 0; k < ChromaTaps::kTaps; ++k)
        sum += w[k] * rows[k][x];
    return static_cast<std::uint16_t>(std::clamp(sum >> 10, 0, 1023));
}

inline void Put16(std::uint8_t* p, unsigned v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Pairs [from, (width + 1) / 2) of a row.
void PairsScalar(const RowSources& s, int width, int from, std::uint8_t* out)
{
    const int pairs = (width + 1) / 2;
    for (int i = from; i < pairs; ++i) {
        const unsigned y0 = s.luma[2 * i] << 2;
        const unsigned y1 = 2 * i + 1 < width ? s.luma[2 * i + 1] << 2 : y0;
        std::uint8_t* p = out + 8 * i;
        Put16(p, FilterChroma(s.cb, s.weights, i));
        Put16(p + 2, y0);
        Put16(p + 4, FilterChroma(s.cr, s.weights, i));
        Put16(p + 6, y1);
    }
}

#ifdef QUENZA_X86

// Two neighbouring weights in each 32-bit lane, the first in the low half, as
// the multiply-add of interleaved rows takes them.
inline int WeightPair(const std::int16_t* w)
{
    return static_cast<int>(static_cast<std::uint16_t>(w[0]) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(w[1])) << 16));
}

// Eight chroma samples from x on.
inline __m128i Chroma8(const std::uint8_t* const rows[ChromaTaps::kTaps], __m128i w01, __m128i w23, int x)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i r0 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[0] + x)), zero);
    const __m128i r1 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[1] + x)), zero);
    const __m128i r2 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[2] + x)), zero);
    const __m128i r3 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[3] + x)), zero);
    const __m128i round = _mm_set1_epi32(512);
    __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(r0, r1), w01), _mm_madd_epi16(_mm_unpacklo_epi16(r2, r3), w23));
    __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(r0, r1), w01), _mm_madd_epi16(_mm_unpackhi_epi16(r2, r3), w23));
    lo = _mm_srai_epi32(_mm_add_epi32(lo, round), 10);
    hi = _mm_srai_epi32(_mm_add_epi32(hi, round), 10);
    const __m128i v = _mm_packs_epi32(lo, hi);
    return _mm_min_epi16(_mm_max_epi16(v, zero), _mm_set1_epi16(1023));
}

// Pairs [from, width / 2) eight at a time; the pairs done.
int PairsSSE2(const RowSources& s, int width, int from, std::uint8_t* out)
{
    const int whole = width / 2;
    const __m128i w01 = _mm_set1_epi32(WeightPair(s.weights));
    const __m128i w23 = _mm_set1_epi32(WeightPair(s.weights + 2));
    const __m128i zero = _mm_setzero_si128();
    int i = from;
    for (; i + 8 <= whole; i += 8) {
        const __m128i cb = Chroma8(s.cb, w01, w23, i);
        const __m128i cr = Chroma8(s.cr, w01, w23, i);
        const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.luma + 2 * i));
        const __m128i ylo = _mm_slli_epi16(_mm_unpacklo_epi8(luma, zero), 2);
        const __m128i yhi = _mm_slli_epi16(_mm_unpackhi_epi8(luma, zero), 2);
        const __m128i clo = _mm_unpacklo_epi16(cb, cr);
        const __m128i chi = _mm_unpackhi_epi16(cb, cr);
        __m128i* p = reinterpret_cast<__m128i*>(out + 8 * i);
        _mm_storeu_si128(p, _mm_unpacklo_epi16(clo, ylo));
        _mm_storeu_si128(p + 1, _mm_unpackhi_epi16(clo, ylo));
        _mm_storeu_si128(p + 2, _mm_unpacklo_epi16(chi, yhi));
        _mm_storeu_si128(p + 3, _mm_unpackhi_epi16(chi, yhi));
    }
    return i;
}

// Sixteen chroma samples from x on, in order (the 32-bit products of lane k
// are samples 4k.. of the lane's half, which the pack puts back in order).
__attribute__((target("avx2"))) inline __m256i Chroma16(const std::uint8_t* const rows[ChromaTaps::kTaps], __m256i w01,
                                                        __m256i w23, int x)
{
    const __m256i r0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[0] + x)));
    const __m256i r1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[1] + x)));
    const __m256i r2 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2] + x)));
    const __m256i r3 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[3] + x)));
    const __m256i round = _mm256_set1_epi32(512);
    __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(r0, r1), w01),
                                  _mm256_madd_epi16(_mm256_unpacklo_epi16(r2, r3), w23));
    __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(r0, r1), w01),
                                  _mm256_madd_epi16(_mm256_unpackhi_epi16(r2, r3), w23));
    lo = _mm256_srai_epi32(_mm256_add_epi32(lo, round), 10);
    hi = _mm256_srai_epi32(_mm256_add_epi32(hi, round), 10);
    const __m256i v = _mm256_packs_epi32(lo, hi);
    return _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()), _mm256_set1_epi16(1023));
}

// Pairs [0, width / 2) sixteen at a time; the pairs done.
__attribute__((target("avx2"))) int PairsAVX2(const RowSources& s, int width, std::uint8_t* out)
{
    const int whole = width / 2;
    const __m256i w01 = _mm256_set1_epi32(WeightPair(s.weights));
    const __m256i w23 = _mm256_set1_epi32(WeightPair(s.weights + 2));
    int i = 0;
    for (; i + 16 <= whole; i += 16) {
        const __m256i cb = Chroma16(s.cb, w01, w23, i);
        const __m256i cr = Chroma16(s.cr, w01, w23, i);
        const __m256i ya = _mm256_slli_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.luma + 2 * i))), 2);
        const __m256i yb = _mm256_slli_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.luma + 2 * i + 16))), 2);
        // Chroma pairs 0-3 | 8-11 and 4-7 | 12-15 of the block, beside the
        // luma of the same pairs.
        const __m256i clo = _mm256_unpacklo_epi16(cb, cr);
        const __m256i chi = _mm256_unpackhi_epi16(cb, cr);
        const __m256i ylo = _mm256_permute2x128_si256(ya, yb, 0x20);
        const __m256i yhi = _mm256_permute2x128_si256(ya, yb, 0x31);
        const __m256i o0 = _mm256_unpacklo_epi16(clo, ylo);  // pairs 0-1 | 8-9
        const __m256i o1 = _mm256_unpackhi_epi16(clo, ylo);  // 2-3 | 10-11
        const __m256i o2 = _mm256_unpacklo_epi16(chi, yhi);  // 4-5 | 12-13
        const __m256i o3 = _mm256_unpackhi_epi16(chi, yhi);  // 6-7 | 14-15
        __m256i* p = reinterpret_cast<__m256i*>(out + 8 * i);
        _mm256_storeu_si256(p, _mm256_permute2x128_si256(o0, o1, 0x20));
        _mm256_storeu_si256(p + 1, _mm256_permute2x128_si256(o2, o3, 0x20));
        _mm256_storeu_si256(p + 2, _mm256_permute2x128_si256(o0, o1, 0x31));
        _mm256_storeu_si256(p + 3, _mm256_permute2x128_si256(o2, o3, 0x31));
    }
    return i;
}

#endif  // QUENZA_X86

void WriteRow(const RowSources& s, int width, std::uint8_t* out, VectorSet set)
{
    int done = 0;
#ifdef QUENZA_X86
    if (set == VectorSet::AVX2)
        done = PairsAVX2(s, width, out);
    if (set != VectorSet::Scalar)
        done = PairsSSE2(s, width, done, out);
#else
    (void)set;
#endif
    PairsScalar(s, width, done, out);
}

}  // namespace

VectorSet BestVectorSet()
{
#ifdef QUENZA_X86
    static const VectorSet best = __builtin_cpu_supports("avx2") ? VectorSet::AVX2 : VectorSet::SSE2;
    return best;
#else
    return VectorSet::Scalar;
#endif
}

void WriteV211From420(const Planes420& picture, std::uint32_t cropTop, const ChromaTaps& taps, std::uint8_t* out,
                      std::ptrdiff_t outStride, VectorSet set)
{
    const std::ptrdiff_t chromaTop = cropTop / 2;
    for (int r = 0; r < taps.rows; ++r) {
        RowSources s;
        s.luma = picture.data[0] + (static_cast<std::ptrdiff_t>(cropTop) + r) * picture.stride[0];
        s.weights = taps.weights.data() + static_cast<std::size_t>(r) * ChromaTaps::kTaps;
        for (int k = 0; k < ChromaTaps::kTaps; ++k) {
            // Taps past the last chroma row weigh nothing: any row inside will do.
            const std::ptrdiff_t row = chromaTop + std::min(taps.first[r] + k, taps.chromaRows - 1);
            s.cb[k] = picture.data[1] + row * picture.stride[1];
            s.cr[k] = picture.data[2] + row * picture.stride[2];
        }
        WriteRow(s, picture.width, out + r * outStride, set);
    }
}

}  // namespace Quenza
