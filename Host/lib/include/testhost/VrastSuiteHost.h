#pragma once
#include <cstdint>

#include "hostsdk/VrastSuite.h"

namespace VexiloHost {

// The host's "Selvane Vrast Suite": the operations on frame buffers and raw
// buffers, which are Lumvex buffers (Lumvex/VrastBuffer.h). A handle that is
// not a live buffer is refused with kVrastFailed and nothing is touched.
class VrastSuiteHost {
public:
    static const hostsdk::VrastSuite* Table();
    // Offers the suite through the basic-suite host.
    static void Offer();

private:
    static std::int32_t Dispose(hostsdk::VrastHandle buffer);
    static std::int32_t GetPixels(hostsdk::VrastHandle buffer, std::int32_t access, void** pixels);
    static std::int32_t GetBounds(hostsdk::VrastHandle buffer, hostsdk::VrastRect* bounds);
    static std::int32_t GetRowBytes(hostsdk::VrastHandle buffer, std::int32_t* rowBytes);
    static std::int32_t GetPixelFormat(hostsdk::VrastHandle buffer, std::uint32_t* pixelFormat);
};

}  // namespace VexiloHost
