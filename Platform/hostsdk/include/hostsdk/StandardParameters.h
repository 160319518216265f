#pragma once
#include <cstddef>
#include <cstdint>

#include "hostsdk/BasicSuite.h"

namespace hostsdk {

// The standard-parameters record that comes with every selector, and the
// records it leads to. All pointers are 8 bytes, unaligned.
namespace StdParmsRecord {
constexpr std::size_t kSuites = 12;  // pointer to the suites record
constexpr std::size_t kMinSize = 20;
}  // namespace StdParmsRecord

namespace SuitesRecord {
constexpr std::size_t kMemoryFunctions = 4;    // pointer to MemoryFunctions
constexpr std::size_t kUtilityFunctions = 28;  // pointer to the utility-functions record
constexpr std::size_t kMinSize = 36;
}  // namespace SuitesRecord

// The function in the utility-functions record that hands out the accessor.
using GetBasicSuiteFunction = const BasicSuite* (*)();

namespace UtilityFunctionsRecord {
constexpr std::size_t kGetBasicSuite = 56;  // GetBasicSuiteFunction
constexpr std::size_t kMinSize = 64;
}  // namespace UtilityFunctionsRecord

// The host's memory functions; blocks handed to the host (such as texts of
// selector 56) come from slot 0 and the host frees them with slot 1.
struct MemoryFunctions {
    void* (*allocate)(std::size_t byteSize);
    void (*dispose)(void* block);
};

}  // namespace hostsdk
