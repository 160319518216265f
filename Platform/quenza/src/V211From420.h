#pragma once
#include <cstddef>
#include <cstdint>

#include "ChromaTaps.h"

namespace Quenza {

// An 8-bit 4:2:0 planar picture (Y, Cb, Cr): chroma planes of half the width
// and half the height, both rounded up.
struct Planes420 {
    const std::uint8_t* data[3] = {};
    std::ptrdiff_t stride[3] = {};
    int width = 0;
    int height = 0;
};

// The instruction sets the conversion has loops for.
enum class VectorSet { Scalar, SSE2, AVX2 };

// The widest set this processor runs.
VectorSet BestVectorSet();

// Writes the picture's rows from `cropTop` on as "v211" rows (Cb Y0 Cr Y1 in
// 16-bit little-endian words of 10-bit values), the same as libswscale's
// bicubic conversion of those rows to 10-bit 4:2:2 at the same size: luma
// moved up two bits, chroma rows doubled through `taps`, which must be made
// for height - cropTop rows. The picture is cut as the scaler is handed it:
// luma from row cropTop, chroma from row cropTop / 2 (rounded down). A last
// pixel of an odd width repeats its luma in Y1.
void WriteV211From420(const Planes420& picture, std::uint32_t cropTop, const ChromaTaps& taps, std::uint8_t* out,
                      std::ptrdiff_t outStride, VectorSet set);

}  // namespace Quenza
