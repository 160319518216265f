#pragma once
#include <cstdint>

namespace hostsdk {

// The host's "Importer File Manager Suite" (version 4) as a table of functions.
struct FileManagerSuite {
    // Slots 0 and 1 are not called by the plug-in.
    void* function0;
    void* function1;
    // Slot 2: writes the host's refresh interval for growing files, in seconds.
    std::int32_t (*getRefreshInterval)(std::int32_t* intervalSeconds);
    // Slot 3: tells the host how many files the clip of FILEREFERENCE holds open.
    std::int32_t (*setOpenFileCount)(std::uint64_t fileReference, std::uint32_t openFileCount);
};

}  // namespace hostsdk
