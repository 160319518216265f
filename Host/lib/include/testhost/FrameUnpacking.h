#pragma once
#include <cstdint>
#include <string>

#include "Lumvex/VideoFrame.h"
#include "testhost/PlanarPicture.h"

namespace VexiloHost {

// The libav planar layout that keeps a host picture format's sampling and
// depth: "yv17"/"yvi7" yuv420p, "yuy2"/"yuy3"/"uyv7" yuv422p, "v211"
// yuv422p10le, "RGB1" gbrp10le, "bgrx" gbrp, "bgra" gbrap, "BGrx"/"Xrgb"
// gbrp16le, "BGra" gbrap16le. Empty for formats without one (compressed DV).
std::string PlanarLayoutOf(std::uint32_t pixelFormat);

// The samples of a host picture (a whole frame or a view) unpacked into its
// planar layout. False, with a reason, for a format without one.
bool UnpackFrame(const LMX::VideoFrame& frame, PlanarPicture& picture, std::string& error);

}  // namespace VexiloHost
