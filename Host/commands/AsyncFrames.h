#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "hostsdk/AsyncRecords.h"
#include "hostsdk/VrastSuite.h"
#include "testhost/TestHost.h"

namespace VexiloHost {

// The asynchronous importer of an open file as a host drives it: made through
// selector 46, asked through its entry, destroyed (selector 4) with the session.
class AsyncSession {
public:
    AsyncSession(TestHost& host, void* importer);
    ~AsyncSession();
    AsyncSession(const AsyncSession&) = delete;
    AsyncSession& operator=(const AsyncSession&) = delete;

    // Selector 46's answer; the session works only when it is 0.
    std::int32_t CreateAnswer() const { return mCreateAnswer; }
    bool Ok() const { return mEntry && mObject; }

    // The stream format every request of the session names.
    struct Format {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t code = 0;
    };

    std::int32_t Initiate(std::int64_t time, const Format& format, std::uint32_t renderIntent = 0, double rate = 1.0);
    std::int32_t Cancel(std::int64_t time, const Format& format);
    std::int32_t Flush();
    // Selector 3: the cached frame's handle (the caller disposes it), or null.
    hostsdk::VrastHandle Cached(std::int64_t time, const Format& format);
    // Selector 6: 0 with the time of the frame offered instead.
    std::int32_t Alias(std::int64_t& time, std::uint32_t renderIntent, double rate);
    std::int32_t Call(std::uint32_t selector, void* param) const;
    void* Object() const { return mObject; }

private:
    std::int32_t mCreateAnswer = -1;
    hostsdk::AsyncImportEntry mEntry = nullptr;
    void* mObject = nullptr;
};

// How a run of asynchronous frame requests goes.
struct AsyncFramesPlan {
    int threads = 1;
    // Requests each thread keeps in flight: THREADS together keep INFLIGHT.
    int inFlight = 16;
    // Share of requests cancelled right after they were made, and made again.
    double cancelRate = 0.0;
    std::uint64_t seed = 1;
    std::int64_t ticksPerFrame = 1;
    AsyncSession::Format format;
};

// Asks for every frame of FRAMES (indexes into it from 0) and hands each to
// TAKE with the frame's buffer (null when it never came; the handle is disposed
// after TAKE returns). A frame that does not come within a while is asked for
// again.
void RequestFramesAsynchronously(AsyncSession& session, const AsyncFramesPlan& plan,
                                 const std::vector<std::int64_t>& frames,
                                 const std::function<void(std::size_t index, hostsdk::VrastHandle frame)>& take);

}  // namespace VexiloHost
