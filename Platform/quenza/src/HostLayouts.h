#pragma once
#include <cstdint>

#include "FFmpeg.h"
#include "hostsdk/PixelFormats.h"

namespace Quenza {

enum class Layout : std::uint8_t { Planar420, YUYV, UYVY, V211, RGB };

// How the decoders write each host picture format.
struct HostLayout {
    const char* name;
    Layout layout;
    std::uint8_t bytes;    // storage of one sample
    std::uint8_t samples;  // per pixel, RGB layouts
    // Sample position within a pixel of the slots B, G, R, A (X); -1 absent.
    std::int8_t positionOfSlot[4];
    // FFmpeg format with the same memory layout, which swscale writes straight
    // into the destination; none when the writer packs from a planar frame.
    AVPixelFormat direct;
    const hostsdk::PixelFormatRow* row;
};

// The layout of a host format; null for a compressed or unknown one.
const HostLayout* FindHostLayout(std::uint32_t pixelFormat);

// The planar FFmpeg format a conversion fills before the samples are packed
// into a host format without a direct FFmpeg twin. depth: the stream's bit depth
// (the 16-bit host formats keep the stream's depth).
AVPixelFormat IntermediateFormat(const HostLayout& host, int depth);

}  // namespace Quenza
