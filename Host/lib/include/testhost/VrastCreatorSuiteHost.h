#pragma once
#include <atomic>
#include <cstdint>

#include "hostsdk/VrastCreatorSuite.h"

namespace VexiloHost {

// The host's "Selvane Vrast Creator 2 Suite": picture frames over Lumvex video
// frames, and raw buffers. Every buffer can be made to fail, for tests of what
// the plug-in does without one.
class VrastCreatorSuiteHost {
public:
    // The alignment of typed raw buffers, whose calls name none.
    static constexpr std::uint32_t kTypedAlignment = 16;

    static VrastCreatorSuiteHost& Instance();

    const hostsdk::VrastCreatorSuite* Table() const;
    void Offer();

    // Every creation answers kVrastOutOfMemory while set.
    void FailCreations(bool fail);
    void Reset();

private:
    VrastCreatorSuiteHost() = default;
    static std::int32_t CreateFrame(hostsdk::VrastHandle* buffer, std::int32_t kind, std::uint32_t pixelFormat,
                                    std::int32_t width, std::int32_t height, bool flag, std::int32_t reserved,
                                    std::uint32_t pixelAspectNumerator, std::uint32_t pixelAspectDenominator);
    static std::int32_t CreateRawBuffer(hostsdk::VrastHandle* buffer, std::int32_t kind, std::uint32_t size,
                                        std::uint32_t alignment);
    static std::int32_t CreateTypedRawBuffer(hostsdk::VrastHandle* buffer, std::int32_t kind,
                                             std::uint32_t streamCode, std::int32_t one0, std::int32_t one1,
                                             std::int32_t one2, std::int32_t one3, std::uint32_t size);

    std::atomic<bool> mFail{false};
};

}  // namespace VexiloHost
