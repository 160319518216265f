#pragma once
#include <cstdint>
#include <vector>

namespace Vexilo {

// Where one coded picture lies in a compressed buffer, and whether its edit
// unit opens a GOP (a key frame of the index).
struct AVCCodedUnit {
    std::uint64_t mBegin = 0;
    std::uint64_t mEnd = 0;
    bool mKeyFrame = false;
};

// The picture order count of each coded picture of an H.264 byte stream, from
// the sequence parameter sets and the first slice header of each picture, in
// the buffer's order. Empty when the order cannot be read: no parameter set
// before the first slice, a picture without a readable slice, or counts of
// type 1. Counts of type 2 follow the decoding order. Memory management
// operation 5 is not followed.
std::vector<std::int64_t> AVCPictureOrderCounts(const std::uint8_t* buffer, std::uint64_t size,
                                                const std::vector<AVCCodedUnit>& units);

// Gives the frame numbers of each GOP (the units from a key frame to the next)
// to its units in the order of their picture order counts: the GOP keeps the
// frames it has, each shown where the stream puts it. Leaves the numbers when
// the counts do not match the units.
void OrderFramesByPictureOrder(std::vector<std::int64_t>& frames, const std::vector<AVCCodedUnit>& units,
                               const std::vector<std::int64_t>& counts);

}  // namespace Vexilo
