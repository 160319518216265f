/*
 * Looks up the memory order of a packed format's samples in a small table.
 */
#include "Zendrel/SampleOrder.h"

#include "hostsdk/PixelFormats.h"

namespace {

struct SampleOrder {
    const char* format;
    const char* order;
};
constexpr SampleOrder kSampleOrders[] = {
    {"yuy2", "YUYV"}, {"yuy3", "YUYV"}, {"uyv7", "UYVY"}, {"v211", "UYVY"}, {"RGB1", "RGB"},
    {"bgrx", "BGRA"}, {"bgra", "BGRA"}, {"BGrx", "BGRA"}, {"BGra", "BGRA"}, {"Xrgb", "ARGB"},
};

}  // namespace

const char* ZDR_GetSampleOrder(std::uint32_t pixelFormat)
{
    const hostsdk::PixelFormatRow* row = hostsdk::FindPixelFormat(pixelFormat);
    if (!row || row->kind != hostsdk::PixelFormatClass::Packed)
        return nullptr;
    // Entries are matched by the format's name, not its numeric value. A packed format without an
    // entry also answers null, which ZDR_FillWithColor treats as a refusal.
    for (const SampleOrder& entry : kSampleOrders)
        if (hostsdk::SameName(entry.format, row->name))
            return entry.order;
    return nullptr;
}
