#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "testhost/PlanarPicture.h"

namespace VexiloHost {

// How a YCbCr picture turns into RGB: the matrix and the range of its samples.
struct ColourOptions {
    enum class Matrix { BT601, BT709, BT2020 };
    enum class Range { TV, PC };
    Matrix matrix = Matrix::BT601;
    Range range = Range::TV;
};

// What the host does with libav: digests, conversions to RGB, PNG files and DV
// decoding. It lives in a library of its own (libvexilo_hostmedia.so beside the
// tool), loaded on the first use, so that commands without pictures do not pay
// for loading libav.
struct HostMedia {
    // The lower-case hexadecimal MD5 of the planes one after the other (as
    // ffmpeg's framemd5 of rawvideo), and of plain bytes.
    std::string (*digestPicture)(const PlanarPicture& picture);
    std::string (*digestBytes)(const std::uint8_t* bytes, std::size_t size);
    // 8-bit BGRA rows without padding, converted from the planar picture with
    // swscale (SWS_BICUBIC, the colour options as swscale's colour-space details).
    bool (*convertToBGRA)(const PlanarPicture& picture, const ColourOptions& colour, std::vector<std::uint8_t>& bgra,
                          std::string& error);
    // A PNG file (RGB, or RGBA for a picture with alpha) from the same conversion,
    // encoded with libavcodec's PNG encoder.
    bool (*writePng)(const PlanarPicture& picture, const ColourOptions& colour, const std::string& path,
                     std::string& error);
    // One compressed DV frame decoded with libavcodec's DV decoder; the bytes may
    // run on past the frame.
    bool (*decodeDV)(const std::uint8_t* bytes, std::size_t size, PlanarPicture& picture, std::string& error);
};

// The media library's functions; null, with the loader's reason, when it
// cannot be loaded.
const HostMedia* LoadHostMedia(std::string& error);

}  // namespace VexiloHost

// The one export of the media library.
extern "C" const VexiloHost::HostMedia* VexiloHostMedia();
