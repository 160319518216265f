/*
 * Maps a host pixel format value to the memory layout the decoders write, and picks the planar
 * format to convert through when the samples must be packed afterwards. FindHostLayout searches a
 * fixed table built on first use. Its result suits IntermediateFormat, which reads the row pointer
 * without a null test.
 */
#include "HostLayouts.h"

namespace Quenza {

namespace {

struct LayoutTable {
    HostLayout rows[12];
};

LayoutTable MakeTable()
{
    using hostsdk::FindPixelFormat;
    return LayoutTable{{
        {"yv17", Layout::Planar420, 1, 3, {-1, -1, -1, -1}, AV_PIX_FMT_YUV420P, FindPixelFormat("yv17")},
        {"yvi7", Layout::Planar420, 1, 3, {-1, -1, -1, -1}, AV_PIX_FMT_YUV420P, FindPixelFormat("yvi7")},
        {"yuy2", Layout::YUYV, 1, 2, {-1, -1, -1, -1}, AV_PIX_FMT_YUYV422, FindPixelFormat("yuy2")},
        {"yuy3", Layout::YUYV, 1, 2, {-1, -1, -1, -1}, AV_PIX_FMT_YUYV422, FindPixelFormat("yuy3")},
        {"uyv7", Layout::UYVY, 1, 2, {-1, -1, -1, -1}, AV_PIX_FMT_UYVY422, FindPixelFormat("uyv7")},
        {"v211", Layout::V211, 2, 2, {-1, -1, -1, -1}, AV_PIX_FMT_NONE, FindPixelFormat("v211")},
        {"RGB1", Layout::RGB, 2, 3, {2, 1, 0, -1}, AV_PIX_FMT_NONE, FindPixelFormat("RGB1")},
        {"bgrx", Layout::RGB, 1, 4, {0, 1, 2, 3}, AV_PIX_FMT_BGR0, FindPixelFormat("bgrx")},
        {"bgra", Layout::RGB, 1, 4, {0, 1, 2, 3}, AV_PIX_FMT_BGRA, FindPixelFormat("bgra")},
        {"BGrx", Layout::RGB, 2, 4, {0, 1, 2, 3}, AV_PIX_FMT_NONE, FindPixelFormat("BGrx")},
        {"BGra", Layout::RGB, 2, 4, {0, 1, 2, 3}, AV_PIX_FMT_NONE, FindPixelFormat("BGra")},
        {"Xrgb", Layout::RGB, 2, 4, {3, 2, 1, 0}, AV_PIX_FMT_NONE, FindPixelFormat("Xrgb")},
    }};
}

}  // namespace

const HostLayout* FindHostLayout(std::uint32_t pixelFormat)
{
    // Static storage keeps the returned pointers valid until the process exits, and the language
    // makes the first build thread-safe.
    static const LayoutTable table = MakeTable();
    for (const HostLayout& h : table.rows)
        if (h.row && h.row->value == pixelFormat)
            return &h;
    return nullptr;
}

AVPixelFormat IntermediateFormat(const HostLayout& host, int depth)
{
    if (host.layout == Layout::V211)
        return AV_PIX_FMT_YUV422P10LE;
    if (host.row->bitsPerComponent == 10)
        return AV_PIX_FMT_GBRP10LE;
    // The fourth letter tells alpha from padding: at depth 12, BGra gives GBRAP12LE and BGrx gives
    // GBRP12LE.
    const bool alpha = host.name[3] == 'a';
    if (depth <= 8)
        return alpha ? AV_PIX_FMT_GBRAP : AV_PIX_FMT_GBRP;
    if (depth <= 10)
        return alpha ? AV_PIX_FMT_GBRAP10LE : AV_PIX_FMT_GBRP10LE;
    if (depth <= 12)
        return alpha ? AV_PIX_FMT_GBRAP12LE : AV_PIX_FMT_GBRP12LE;
    return alpha ? AV_PIX_FMT_GBRAP16LE : AV_PIX_FMT_GBRP16LE;
}

}  // namespace Quenza
