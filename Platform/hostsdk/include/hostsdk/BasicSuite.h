#pragma once
#include <cstdint>

namespace hostsdk {

// The host's basic-suite accessor: every other host suite is acquired through it
// by (name, version). The name is a NUL-terminated narrow text.
struct BasicSuite {
    // Slot 0: writes the suite's function table to *suite and answers 0, or
    // answers a failure code of the host.
    std::int32_t (*acquireSuite)(const char* name, std::int32_t version, const void** suite);
    // Slot 1: gives back one acquisition of the suite.
    std::int32_t (*releaseSuite)(const char* name, std::int32_t version);
};

}  // namespace hostsdk
