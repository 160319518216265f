#pragma once
#include <cstddef>
#include <cstdint>

namespace hostsdk {

// The importer-information record (param1 of selector 0). The importer writes
// these 32-bit fields and leaves every other byte as the host passed it. The
// values are fixed; the names are how our host reads them.
namespace ImporterInfoRecord {
constexpr std::size_t kInterfaceLevel = 52;    // written 25
constexpr std::size_t kCanOpen = 56;           // written 1
constexpr std::size_t kCanImportAudio = 72;    // written 1
constexpr std::size_t kCanImportVideo = 84;    // written 1
constexpr std::size_t kHasFileDetails = 88;    // written 1
constexpr std::size_t kCanAsyncImport = 100;   // written 1
constexpr std::size_t kCanCopyClips = 104;     // written 1
constexpr std::size_t kHasCaptions = 149;      // written 1 (unaligned)
constexpr std::size_t kMinSize = 153;

struct Field {
    std::size_t offset;
    std::uint32_t value;
};
// Every field the importer writes, with its value.
constexpr Field kWrittenFields[] = {
    {kInterfaceLevel, 25}, {kCanOpen, 1},         {kCanImportAudio, 1}, {kCanImportVideo, 1},
    {kHasFileDetails, 1},  {kCanAsyncImport, 1}, {kCanCopyClips, 1},   {kHasCaptions, 1},
};
}  // namespace ImporterInfoRecord

}  // namespace hostsdk
