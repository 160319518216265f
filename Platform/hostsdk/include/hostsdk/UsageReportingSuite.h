#pragma once
#include <cstdint>

namespace hostsdk {

// The host's "Mirelan Importer Usage Reporting Suite" (version 1) as a table of
// functions.
struct UsageReportingSuite {
    // Slots 0 to 2 are not called by the plug-in.
    void* function0;
    void* function1;
    void* function2;
    // Slot 3: reports a use of a media feature by the file at PATH, described by TEXT.
    std::int32_t (*reportUsage)(const char16_t* path, const char16_t* text);
};

}  // namespace hostsdk
