/*
 * Creates frames and raw buffers for a plug-in, and can be told to act as if memory had run out.
 * Each creator needs an output pointer, clears it first and then reports through Answer, so a
 * failed call leaves a null handle. kVrastFailed stands for arguments that cannot be served,
 * kVrastOutOfMemory for an allocation that failed or was made to fail.
 */
#include "testhost/VrastCreatorSuiteHost.h"

#include <limits>

#include "Lumvex/VrastBuffer.h"
#include "hostsdk/SuiteNames.h"
#include "testhost/BasicSuiteHost.h"

namespace VexiloHost {
namespace {

std::int32_t Answer(hostsdk::VrastHandle made, hostsdk::VrastHandle* buffer)
{
    *buffer = made;
    return made ? hostsdk::kVrastOK : hostsdk::kVrastOutOfMemory;
}

// Makes each part a positive int32 on its own: 10 stays 10, while 0 and 3000000000 become 1. An
// unset 0:0 thus turns into square pixels, 1:1.
std::int32_t AsRatioPart(std::uint32_t value)
{
    return value == 0 || value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())
               ? 1
               : static_cast<std::int32_t>(value);
}

}  // namespace

VrastCreatorSuiteHost& VrastCreatorSuiteHost::Instance()
{
    static VrastCreatorSuiteHost host;
    return host;
}

const hostsdk::VrastCreatorSuite* VrastCreatorSuiteHost::Table() const
{
    static const hostsdk::VrastCreatorSuite table = {&CreateFrame, &CreateRawBuffer, &CreateTypedRawBuffer};
    return &table;
}

void VrastCreatorSuiteHost::Offer()
{
    BasicSuiteHost::Instance().OfferSuite(hostsdk::kVrastCreatorSuite, hostsdk::kVrastCreatorSuiteVersion, Table());
}

// Stays in force for all creators until it is switched off or Reset is called, because the switch
// sits on the shared instance.
void VrastCreatorSuiteHost::FailCreations(bool fail) { mFail = fail; }

void VrastCreatorSuiteHost::Reset() { mFail = false; }

std::int32_t VrastCreatorSuiteHost::CreateFrame(hostsdk::VrastHandle* buffer, std::int32_t /*kind*/,
                                                std::uint32_t pixelFormat, std::int32_t width, std::int32_t height,
                                                bool /*flag*/, std::int32_t /*reserved*/,
                                                std::uint32_t pixelAspectNumerator,
                                                std::uint32_t pixelAspectDenominator)
{
    if (!buffer)
        return hostsdk::kVrastFailed;
    *buffer = nullptr;
    if (Instance().mFail)
        return hostsdk::kVrastOutOfMemory;
    const LMX::VideoFramePtr frame = LMX::CreateVideoFrame(
        pixelFormat, width, height, {AsRatioPart(pixelAspectNumerator), AsRatioPart(pixelAspectDenominator)});
    // No frame means the format or size was not accepted, hence kVrastFailed; a frame without a
    // buffer around it is reported by Answer as out of memory.
    return frame ? Answer(LMX::CreateFrameBuffer(frame), buffer) : hostsdk::kVrastFailed;
}

std::int32_t VrastCreatorSuiteHost::CreateRawBuffer(hostsdk::VrastHandle* buffer, std::int32_t /*kind*/,
                                                    std::uint32_t size, std::uint32_t alignment)
{
    if (!buffer)
        return hostsdk::kVrastFailed;
    *buffer = nullptr;
    // A power of two shares no bit with the number below it: 64 & 63 is 0, but 48 & 47 is 32, so
    // 48 is refused. An alignment of 0 also passes. This precedes the mFail test, so bad arguments
    // get kVrastFailed even while failures are simulated.
    if (alignment > 4096 || (alignment & (alignment - 1)) != 0 || size > LMX::kMaxRawBufferBytes)
        return hostsdk::kVrastFailed;
    if (Instance().mFail)
        return hostsdk::kVrastOutOfMemory;
    return Answer(LMX::CreateRawBuffer(size, alignment, 0), buffer);
}

std::int32_t VrastCreatorSuiteHost::CreateTypedRawBuffer(hostsdk::VrastHandle* buffer, std::int32_t /*kind*/,
                                                         std::uint32_t streamCode, std::int32_t, std::int32_t,
                                                         std::int32_t, std::int32_t, std::uint32_t size)
{
    if (!buffer)
        return hostsdk::kVrastFailed;
    *buffer = nullptr;
    if (size > LMX::kMaxRawBufferBytes)
        return hostsdk::kVrastFailed;
    if (Instance().mFail)
        return hostsdk::kVrastOutOfMemory;
    // The caller has no say in the alignment here, and the stream code travels with the buffer,
    // where CreateRawBuffer passes 0.
    return Answer(LMX::CreateRawBuffer(size, kTypedAlignment, streamCode), buffer);
}

}  // namespace VexiloHost
