#pragma once
#include <cstdint>
#include <exception>
#include <string>

#include "brellcore/Export.h"

namespace brellcore {
namespace utility {
namespace exceptions {

// Processor faults (access violations and the like) cannot be caught as
// exceptions on this platform. Code that guards a region against them raises
// this exception instead where a test armed a fault, and its handler consults
// InternalHiddenFilterWindowsSEHException exactly as a fault filter would.
class BRELLCORE_API ProcessorFault : public std::exception {
public:
    explicit ProcessorFault(std::uint32_t code) : mCode(code) {}
    std::uint32_t Code() const { return mCode; }
    const char* what() const noexcept override;

private:
    std::uint32_t mCode;
};

// The code of an access violation.
constexpr std::uint32_t kAccessViolation = 0xC0000005u;

// Test side: the next count calls of RaiseArmedProcessorFault(site) throw a
// ProcessorFault with code. Disarm removes every armed fault.
BRELLCORE_API void ArmProcessorFault(const std::string& site, std::uint32_t code = kAccessViolation, int count = 1);
BRELLCORE_API void DisarmProcessorFaults();
// Called by guarded code at the point where a fault could happen.
BRELLCORE_API void RaiseArmedProcessorFault(const char* site);

}  // namespace exceptions
}  // namespace utility
}  // namespace brellcore
