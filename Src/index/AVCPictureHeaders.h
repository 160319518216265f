#pragma once
#include <cstddef>
#include <cstdint>

namespace Vexilo {

// What the NAL units in front of one coded H.264 access unit say (ITU-T H.264,
// Annex B byte stream, as MXF carries it): whether it brings its sequence
// parameter set, whether its picture is an IDR picture, and the coding type of
// its first slice.
struct AVCPictureHeaders {
    enum SliceKind : std::uint8_t { kUnknown = 0, kIntra = 1, kPredicted = 2, kBidirectional = 3 };

    bool sequenceParameterSet = false;
    bool idr = false;
    std::uint8_t sliceKind = kUnknown;
};

// Parses the start of an access unit: true when the header of its first slice
// lies in the bytes; false for anything that does not begin with an Annex B
// start code or holds no slice there.
bool ParseAVCPictureHeaders(const std::uint8_t* bytes, std::size_t length, AVCPictureHeaders& headers);

// Index entry flags of an access unit as MXF writers set them: random access
// for an intra picture that brings its parameter sets, sequence header,
// forward prediction for P and B pictures and backward prediction for B.
std::uint8_t IndexFlagsOfPicture(const AVCPictureHeaders& headers);

}  // namespace Vexilo
