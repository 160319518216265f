#pragma once
#include <cstddef>
#include <cstdint>

namespace hostsdk {

// The asynchronous importer: selector 46 of the import entry makes one per open
// file and hands out a second entry, which the host calls with the asynchronous
// selectors and their records (byte offsets below, little-endian).
using AsyncImportEntry = std::int32_t (*)(std::uint32_t selector, void* param);

// The record of selector 46 is AsyncImporterRecord (FileRecords.h).

enum AsyncSelector : std::uint32_t {
    kAsyncInitiate = 0,
    kAsyncCancel = 1,
    kAsyncFlush = 2,  // param: the object itself
    kAsyncGetCachedFrame = 3,
    kAsyncDestroy = 4,  // param: the object itself
    kAsyncSelector5 = 5,
    kAsyncAlias = 6,
};

// Selectors 0, 1 and 5: a frame request.
namespace AsyncRequestRecord {
constexpr std::size_t kObject = 0;
constexpr std::size_t kTime = 24;  // i64 host ticks
constexpr std::size_t kFormat = 32;  // pointer to {u32 width, u32 height, u32 code}
constexpr std::size_t kRenderIntent = 88;  // u32
constexpr std::size_t kRate = 100;  // f64
constexpr std::size_t kSize = 112;
}  // namespace AsyncRequestRecord

// Selector 3: a frame the host looks for in its cache.
namespace AsyncCachedFrameRecord {
constexpr std::size_t kObject = 0;
constexpr std::size_t kTime = 12;
constexpr std::size_t kFormat = 20;
constexpr std::size_t kResult = 36;  // pointer to where the buffer's handle goes
constexpr std::size_t kSize = 48;
}  // namespace AsyncCachedFrameRecord

// Selector 6: the frame to show instead of one during fast scrubbing.
namespace AsyncAliasRecord {
constexpr std::size_t kObject = 0;
constexpr std::size_t kTime = 20;  // in: the wanted frame; out: the frame offered
constexpr std::size_t kRenderIntent = 28;
constexpr std::size_t kRate = 40;
constexpr std::size_t kSize = 48;
}  // namespace AsyncAliasRecord

}  // namespace hostsdk
