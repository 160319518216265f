#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Tolvar/Export.h"

namespace Tolvar {

// Reads byte ranges of one file on a thread of its own and reports each read
// through its completion, on that thread, in the order the reads were queued.
//
// Each read opens the file for itself and closes it again, so an idle reader
// holds no handle of the operating system, and closing the reader (or closing
// the file elsewhere) takes no handle from under a read in flight. Reads queued
// before Close or the reader's end still run and complete; none is dropped.
class TOLVAR_API AsyncFileReader {
public:
    // Called once per request with the bytes read (fewer than asked at the end of
    // the file), or a negative value when the read failed.
    using Completion = std::function<void(std::int64_t bytesRead)>;

    // What the reader's reads do wrong on purpose, for tests: a share of the
    // reads fail, come back short or come back late. Process-wide, so that the
    // readers a plug-in makes for itself follow it too.
    struct Faults {
        std::uint32_t failPercent = 0;
        std::uint32_t shortPercent = 0;
        std::uint32_t latePercent = 0;
        std::chrono::microseconds lateBy{0};
        std::uint64_t seed = 1;
    };
    static void SetFaultsForTesting(const Faults& faults);
    static void ClearFaultsForTesting();
    static constexpr std::int64_t kFailedRead = -5;

    // ALIGNMENT (a power of two) is what offsets, lengths and buffer addresses
    // of requests must be multiples of; 1 takes any.
    explicit AsyncFileReader(std::int32_t alignment = 1);
    ~AsyncFileReader();
    AsyncFileReader(const AsyncFileReader&) = delete;
    AsyncFileReader& operator=(const AsyncFileReader&) = delete;

    // 0 when the file can be read, a negative value otherwise.
    std::int32_t Open(std::u16string_view path);
    // New requests are refused from here on; queued ones still run.
    void Close();
    bool IsOpen() const;
    std::u16string GetPath() const;
    std::int32_t GetAlignment() const { return mAlignment; }

    // Queues a read of LENGTH bytes at OFFSET into BUFFER, which must stay valid
    // until the completion has run. 0: queued, the completion follows on the
    // reader's thread; negative: refused (closed, misaligned, null buffer), no
    // completion.
    std::int32_t QueueReadRequest(std::uint64_t offset, std::uint32_t length, void* buffer, Completion completion);

    // Returns once every read queued so far has completed.
    void WaitForQueuedReads();
    // Reads queued or running.
    std::size_t ReadsInFlight() const;

    // Readers alive in the process, and reads queued or running in all of them.
    static std::size_t LiveReaderCount();
    static std::size_t LiveReadCount();

private:
    struct State;
    const std::int32_t mAlignment;
    std::shared_ptr<State> mState;
};

}  // namespace Tolvar
