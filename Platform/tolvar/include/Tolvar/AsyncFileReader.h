#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "Tolvar/Export.h"

namespace Tolvar {

// Reads byte ranges of one file on request and reports each read through a
// completion. The file is opened for each read and closed after it, so an idle
// reader holds no handle of the operating system; Open only checks that the
// file can be read.
class TOLVAR_API AsyncFileReader {
public:
    // Called once per request with the bytes read, or a negative value on failure.
    using Completion = std::function<void(std::int64_t bytesRead)>;

    AsyncFileReader() = default;
    ~AsyncFileReader();
    AsyncFileReader(const AsyncFileReader&) = delete;
    AsyncFileReader& operator=(const AsyncFileReader&) = delete;

    // 0 when the file can be read, a negative value otherwise.
    std::int32_t Open(std::u16string_view path);
    void Close();
    bool IsOpen() const;
    const std::u16string& GetPath() const { return mPath; }
    // Offsets, lengths and buffers of requests need no particular alignment.
    std::uint32_t GetAlignment() const { return 1; }

    // Reads LENGTH bytes at OFFSET into BUFFER. 0: the completion is called
    // (here before this returns); negative: refused, no completion.
    std::int32_t QueueReadRequest(std::uint64_t offset, std::uint32_t length, void* buffer, Completion completion);

private:
    mutable std::mutex mLock;
    std::u16string mPath;
    bool mOpen = false;
};

}  // namespace Tolvar
