/*
 * Converts a host video frame into separate, tightly packed planes in a layout that libav names. A
 * table gives each supported format its layout and, for packed formats, the order of the output
 * planes. UnpackFrame looks the format up, then either copies existing planes or splits the packed
 * pixel groups by the letters of their sample order.
 */
#include "testhost/FrameUnpacking.h"

#include <cstring>
#include <vector>

#include "Zendrel/SampleOrder.h"
#include "hostsdk/PixelFormats.h"

namespace VexiloHost {
namespace {

// How each host picture format unpacks: the libav layout, and for packed
// formats which sample of a pixel group goes to which plane (libav's planar
// RGB keeps the planes G, B, R, A).
struct UnpackRow {
    const char* format;
    const char* layout;
    // Null marks a format that is already planar, whose planes are copied in the frame's own
    // order.
    const char* planeOrder;  // the letters of ZDR_GetSampleOrder, one per plane
};
constexpr UnpackRow kUnpackRows[] = {
    {"yv17", "yuv420p", nullptr},      {"yvi7", "yuv420p", nullptr},   {"yuy2", "yuv422p", "YUV"},
    {"yuy3", "yuv422p", "YUV"},        {"uyv7", "yuv422p", "YUV"},     {"v211", "yuv422p10le", "YUV"},
    {"RGB1", "gbrp10le", "GBR"},       {"bgrx", "gbrp", "GBR"},        {"bgra", "gbrap", "GBRA"},
    {"BGrx", "gbrp16le", "GBR"},       {"BGra", "gbrap16le", "GBRA"}, {"Xrgb", "gbrp16le", "GBR"},
};

// Null means either an unknown pixel format or a known one without a row here. The two tables are
// joined by format name.
const UnpackRow* RowOf(std::uint32_t pixelFormat)
{
    const hostsdk::PixelFormatRow* format = hostsdk::FindPixelFormat(pixelFormat);
    if (!format)
        return nullptr;
    for (const UnpackRow& row : kUnpackRows)
        if (hostsdk::SameName(row.format, format->name))
            return &row;
    return nullptr;
}

void CopyPlanes(const LMX::VideoFrame& frame, const hostsdk::PixelFormatRow& format, PlanarPicture& picture)
{
    for (std::int32_t p = 0; p < frame.PlaneCount(); ++p) {
        const LMX::Plane source = frame.GetPlane(p);
        PlanarPicture::Plane plane;
        plane.rowBytes = source.width * format.bytesPerComponent;
        plane.rows = source.height;
        plane.bytes.resize(static_cast<std::size_t>(plane.rowBytes) * plane.rows);
        // Copied row by row because source rows may be longer than their samples; the output drops
        // that padding.
        for (std::int32_t y = 0; y < plane.rows; ++y)
            std::memcpy(plane.bytes.data() + static_cast<std::size_t>(y) * plane.rowBytes,
                        source.data + static_cast<std::size_t>(y) * source.rowBytes, plane.rowBytes);
        picture.planes.push_back(std::move(plane));
    }
}

// Packed pixel groups to planes: each sample letter of the group goes to the
// plane of that letter, chroma planes at the group's subsampling.
void SplitGroups(const LMX::VideoFrame& frame, const hostsdk::PixelFormatRow& format, const char* groupOrder,
                 const char* planeOrder, PlanarPicture& picture)
{
    const int bytes = format.bytesPerComponent;
    const int pixelsPerGroup = 1 << format.chromaShiftX;
    // Rounded up so that a partly filled last group still counts: a width of 5 with two pixels per
    // group gives 3 groups.
    const std::int32_t groupCount = (frame.Width() + pixelsPerGroup - 1) / pixelsPerGroup;
    const std::size_t groupBytes = std::strlen(groupOrder) * bytes;
    const LMX::Plane source = frame.GetPlane(0);
    const std::size_t planes = std::strlen(planeOrder);
    for (std::size_t p = 0; p < planes; ++p) {
        const bool chroma = planeOrder[p] == 'U' || planeOrder[p] == 'V';
        // Only U and V planes are narrowed; at a width of 5 and a shift of 1 they get 3 samples a
        // row and Y gets 5. Planes of RGB formats keep the full width.
        const std::int32_t width = chroma ? (frame.Width() + pixelsPerGroup - 1) >> format.chromaShiftX : frame.Width();
        PlanarPicture::Plane plane;
        plane.rowBytes = width * bytes;
        plane.rows = frame.Height();
        plane.bytes.resize(static_cast<std::size_t>(plane.rowBytes) * plane.rows);
        // A letter may occur more than once in a group. For an order of UYVY with one byte per
        // sample, Y has the offsets 1 and 3, and U only 0.
        std::vector<std::size_t> offsets;  // of this plane's samples within a group
        for (const char* letter = groupOrder; *letter; ++letter)
            if (*letter == planeOrder[p])
                offsets.push_back(static_cast<std::size_t>(letter - groupOrder) * bytes);
        for (std::int32_t y = 0; y < plane.rows; ++y) {
            const std::uint8_t* group = source.data + static_cast<std::size_t>(y) * source.rowBytes;
            std::uint8_t* out = plane.bytes.data() + static_cast<std::size_t>(y) * plane.rowBytes;
            std::uint8_t* const end = out + plane.rowBytes;
            // The last group can hold more samples than the row needs: 3 groups carry 6 Y samples
            // for a width of 5. The check against the row's end drops the sixth, which would
            // otherwise land in the next row or past the buffer.
            for (std::int32_t g = 0; g < groupCount; ++g, group += groupBytes)
                for (std::size_t offset : offsets)
                    if (out < end) {
                        std::memcpy(out, group + offset, bytes);
                        out += bytes;
                    }
        }
        picture.planes.push_back(std::move(plane));
    }
}

}  // namespace

std::string PlanarLayoutOf(std::uint32_t pixelFormat)
{
    const UnpackRow* row = RowOf(pixelFormat);
    return row ? row->layout : "";
}

// An unsupported format leaves the picture untouched. When only the sample order is missing, the
// picture has already been reset and given its layout and size, but has no planes, so use it only
// after true.
bool UnpackFrame(const LMX::VideoFrame& frame, PlanarPicture& picture, std::string& error)
{
    const UnpackRow* row = RowOf(frame.PixelFormat());
    const hostsdk::PixelFormatRow* format = hostsdk::FindPixelFormat(frame.PixelFormat());
    if (!row || !format) {
        error = "the picture format has no planar layout of libav";
        return false;
    }
    picture = PlanarPicture{};
    picture.pixelFormat = row->layout;
    picture.width = frame.Width();
    picture.height = frame.Height();
    if (!row->planeOrder) {
        CopyPlanes(frame, *format, picture);
        return true;
    }
    const char* groupOrder = ZDR_GetSampleOrder(frame.PixelFormat());
    if (!groupOrder) {
        error = "the picture format has no sample order";
        return false;
    }
    SplitGroups(frame, *format, groupOrder, row->planeOrder, picture);
    return true;
}

}  // namespace VexiloHost
