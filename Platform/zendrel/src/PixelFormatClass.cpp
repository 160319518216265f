/*
 * Forwards both exported class tests to hostsdk and adds no rule here.
 */
#include "Zendrel/PixelFormatClass.h"

#include "hostsdk/PixelFormats.h"

bool ZDR_IsPlanarFormat(std::uint32_t pixelFormat) { return hostsdk::IsPlanarFormat(pixelFormat); }

bool ZDR_IsPackedFormat(std::uint32_t pixelFormat) { return hostsdk::IsPackedFormat(pixelFormat); }
