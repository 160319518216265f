#include <gtest/gtest.h>

#include <vector>

#include "index/AVCPictureHeaders.h"

namespace {

using Vexilo::AVCPictureHeaders;

struct PictureCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool parsed;
    std::uint8_t kind;
    bool idr;
    std::uint8_t flags;
};

// Access unit delimiter, SPS and PPS stubs as writers put them in front of a key frame.
const std::vector<std::uint8_t> kKeyFramePrefix = {0x00, 0x00, 0x00, 0x01, 0x09, 0x10, 0x00, 0x00, 0x00, 0x01,
                                                   0x67, 0x64, 0x00, 0x0d, 0x00, 0x00, 0x00, 0x01, 0x68, 0xeb};

std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class AVCPictureHeadersCases : public ::testing::TestWithParam<PictureCase> {};

TEST_P(AVCPictureHeadersCases, GiveTheFirstSliceTypeAndFlags)
{
    const PictureCase& c = GetParam();
    AVCPictureHeaders h;
    ASSERT_EQ(Vexilo::ParseAVCPictureHeaders(c.bytes.data(), c.bytes.size(), h), c.parsed);
    if (!c.parsed)
        return;
    EXPECT_EQ(h.sliceKind, c.kind);
    EXPECT_EQ(h.idr, c.idr);
    EXPECT_EQ(Vexilo::IndexFlagsOfPicture(h), c.flags);
}

const PictureCase kCases[] = {
    // IDR slice: first_mb_in_slice 0, slice_type 7 (I).
    {"IDRWithParameterSets", Join(kKeyFramePrefix, {0x00, 0x00, 0x01, 0x65, 0x88, 0x80}), true,
     AVCPictureHeaders::kIntra, true, 0xc0},
    // Non-IDR slices: slice_type 5 (P), 6 (B), with 3-byte start codes.
    {"Predicted", {0x00, 0x00, 0x01, 0x09, 0x30, 0x00, 0x00, 0x01, 0x41, 0x98}, true, AVCPictureHeaders::kPredicted,
     false, 0x22},
    {"Bidirectional", {0x00, 0x00, 0x00, 0x01, 0x01, 0x9c}, true, AVCPictureHeaders::kBidirectional, false, 0x33},
    // first_mb_in_slice 2^22 - 1 then slice_type 1 (B): both codes cross 00 00 03
    // emulation prevention bytes, which the reader drops.
    {"EmulationPreventionInTheSliceHeader", {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x03, 0x02, 0x00, 0x00, 0x03, 0x02},
     true, AVCPictureHeaders::kBidirectional, false, 0x33},
    // MPEG-2 video: a sequence header and a picture start code are not NAL units.
    {"MPEG2SequenceHeader", {0x00, 0x00, 0x01, 0xb3, 0x14, 0x00, 0xf0, 0x13}, false, 0, false, 0},
    {"MPEG2PictureStart", {0x00, 0x00, 0x01, 0x00, 0x00, 0x0f, 0xff, 0xf8, 0x00, 0x00, 0x01, 0x01, 0x12}, false, 0,
     false, 0},
    // Cut before the slice header, or inside its codes.
    {"NoSlice", kKeyFramePrefix, false, 0, false, 0},
    {"SliceHeaderCut", {0x00, 0x00, 0x01, 0x41, 0x80}, false, 0, false, 0},
    {"NotAStartCode", {0x47, 0x40, 0x11, 0x10, 0x00, 0x00, 0x01, 0x65, 0x88}, false, 0, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Pictures, AVCPictureHeadersCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
