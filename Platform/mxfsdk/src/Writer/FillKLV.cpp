/*
 * Pads a sink with fill packets made of a key, a BER length and zero bytes. fillToKAG works out
 * how many bytes are missing to the next grid position and writeFillKLV writes a packet of exactly
 * that total size.
 */
#include "MXF/SDK/Writer/FillKLV.h"

#include <vector>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/BER.h"
#include "MXF/SDK/KLV/Keys.h"

namespace MXF {
namespace SDK {
namespace Utils {

void writeFillKLV(DataIO::DataSink& sink, std::uint64_t totalSize, std::size_t berSize)
{
    // Totals of 17 to 19 bytes have no room for a four-byte length, so they get a one-byte one.
    if (berSize == 0)
        berSize = totalSize >= 16 + 4 ? 4 : 1;
    if (totalSize < 16 + berSize)
        throw Exceptions::InvalidLength("fill size smaller than a key and its length", __FILE__, __LINE__);
    std::uint8_t header[16 + KLV::BER::kMaxSize];
    for (std::size_t i = 0; i < 16; ++i)
        header[i] = KLV::Keys::kFill[i];
    const std::uint64_t valueLength = totalSize - 16 - berSize;
    KLV::BER::encode(valueLength, header + 16, berSize);
    sink.write(header, 16 + berSize);
    static const std::vector<std::uint8_t> zeros(65536, 0);
    for (std::uint64_t left = valueLength; left > 0;) {
        const std::uint64_t n = left < zeros.size() ? left : zeros.size();
        sink.write(zeros.data(), n);
        left -= n;
    }
}

std::uint64_t fillToKAG(DataIO::DataSink& sink, std::uint32_t kag)
{
    if (kag <= 1)
        return 0;
    const std::uint64_t rest = sink.absoluteOffset() % kag;
    if (rest == 0)
        return 0;
    // At offset 1000 with a grid of 512 the rest is 488 and the gap 24. A gap too small for a
    // packet grows by whole grid steps, which keeps the end aligned.
    std::uint64_t gap = kag - rest;
    while (gap < kMinimumFillSize)
        gap += kag;
    writeFillKLV(sink, gap);
    return gap;
}

}  // namespace Utils
}  // namespace SDK
}  // namespace MXF
