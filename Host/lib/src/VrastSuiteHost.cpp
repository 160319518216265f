/*
 * Serves a plug-in's requests about pixel and byte buffers through a table of plain functions,
 * offered to the basic suite host under the suite's name and version. No state is kept here: each
 * query looks its handle up afresh and then reads the buffer. An unknown handle or a null output
 * pointer gives kVrastFailed and leaves the output unwritten.
 */
#include "testhost/VrastSuiteHost.h"

#include "Lumvex/VrastBuffer.h"
#include "hostsdk/SuiteNames.h"
#include "testhost/BasicSuiteHost.h"

namespace VexiloHost {

const hostsdk::VrastSuite* VrastSuiteHost::Table()
{
    // The initialiser is positional, so its order must match the suite struct's fields. Static
    // storage keeps the returned pointer valid after the call.
    static const hostsdk::VrastSuite table = {&Dispose,     &GetPixels, &GetBounds, &GetRowBytes,
                                              nullptr,      &GetPixelFormat};
    return &table;
}

void VrastSuiteHost::Offer()
{
    BasicSuiteHost::Instance().OfferSuite(hostsdk::kVrastSuite, hostsdk::kVrastSuiteVersion, Table());
}

std::int32_t VrastSuiteHost::Dispose(hostsdk::VrastHandle buffer)
{
    return LMX::Dispose(buffer) ? hostsdk::kVrastOK : hostsdk::kVrastFailed;
}

std::int32_t VrastSuiteHost::GetPixels(hostsdk::VrastHandle handle, std::int32_t access, void** pixels)
{
    const LMX::VrastBuffer* buffer = LMX::LookUpBuffer(handle);
    // The access value is only range-checked; reading and writing get the same pointer.
    if (!buffer || !pixels || access < hostsdk::kVrastAccessRead || access > hostsdk::kVrastAccessReadWrite)
        return hostsdk::kVrastFailed;
    *pixels = buffer->Kind() == LMX::VrastKind::Frame ? buffer->Frame()->Pixels() : buffer->Bytes();
    return hostsdk::kVrastOK;
}

std::int32_t VrastSuiteHost::GetBounds(hostsdk::VrastHandle handle, hostsdk::VrastRect* bounds)
{
    const LMX::VrastBuffer* buffer = LMX::LookUpBuffer(handle);
    // Only Frame buffers have a width and height, so other kinds fail here.
    if (!buffer || !bounds || buffer->Kind() != LMX::VrastKind::Frame)
        return hostsdk::kVrastFailed;
    *bounds = {0, 0, buffer->Frame()->Width(), buffer->Frame()->Height()};
    return hostsdk::kVrastOK;
}

std::int32_t VrastSuiteHost::GetRowBytes(hostsdk::VrastHandle handle, std::int32_t* rowBytes)
{
    const LMX::VrastBuffer* buffer = LMX::LookUpBuffer(handle);
    if (!buffer || !rowBytes || buffer->Kind() != LMX::VrastKind::Frame)
        return hostsdk::kVrastFailed;
    *rowBytes = buffer->Frame()->RowBytes();
    return hostsdk::kVrastOK;
}

std::int32_t VrastSuiteHost::GetPixelFormat(hostsdk::VrastHandle handle, std::uint32_t* pixelFormat)
{
    const LMX::VrastBuffer* buffer = LMX::LookUpBuffer(handle);
    // Both kinds can answer this one: a frame gives its pixel format, other buffers their type
    // code.
    if (!buffer || !pixelFormat)
        return hostsdk::kVrastFailed;
    *pixelFormat = buffer->Kind() == LMX::VrastKind::Frame ? buffer->Frame()->PixelFormat() : buffer->TypeCode();
    return hostsdk::kVrastOK;
}

}  // namespace VexiloHost
