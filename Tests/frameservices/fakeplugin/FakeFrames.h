#pragma once
#include <cstdint>

// What the stand-in plug-in of the frames-command tests serves: frame n of a
// clip at 25 frames per second is a picture filled with this colour.
constexpr std::int64_t kFakeTicksPerFrame = 254016000000 / 25;

constexpr std::uint32_t FakeFrameColour(std::int64_t frame)
{
    return 0xFF000000u | static_cast<std::uint32_t>((frame * 37) & 0xff) << 16 |
           static_cast<std::uint32_t>((frame * 91) & 0xff) << 8 | static_cast<std::uint32_t>((frame * 13 + 5) & 0xff);
}
