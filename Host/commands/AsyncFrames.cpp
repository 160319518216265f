/*
 * Drives a plug-in's asynchronous importer: a session gets an entry function and an object from
 * the plug-in, and most requests are byte records filled field by field and passed to that entry.
 * RequestFramesAsynchronously runs its threads over one session. Each thread takes frame indexes
 * from a shared counter, keeps a window of requests open and polls the cache for its oldest one,
 * so frames reach the callback in order within a thread but not across threads.
 */
#include "commands/AsyncFrames.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <random>
#include <thread>

#include "Lumvex/VrastBuffer.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/Records.h"
#include "hostsdk/Selectors.h"
#include "testhost/GuardedRecord.h"

namespace VexiloHost {
namespace {

using hostsdk::ReadField;
using hostsdk::WriteField;

// A frame not in the cache this long after it was asked for is asked for again;
// after this many asks it counts as failed.
constexpr auto kReaskAfter = std::chrono::seconds(1);
constexpr int kMostAsks = 3;

// Requests carry the address of such a record, so the three values must stay 32 bits wide and in
// this order.
struct FormatRecord {
    std::uint32_t width, height, code;
};

}  // namespace

AsyncSession::AsyncSession(TestHost& host, void* importer)
{
    GuardedRecord record(hostsdk::AsyncImporterRecord::kMinSize);
    record.Write<void*>(hostsdk::AsyncImporterRecord::kImporter, importer);
    // The two nulls stay if the plug-in answers 0 without filling them in, and Ok() is then false.
    record.Write<void*>(hostsdk::AsyncImporterRecord::kEntryFunction, nullptr);
    record.Write<void*>(hostsdk::AsyncImporterRecord::kAsyncImporter, nullptr);
    mCreateAnswer = host.Call(hostsdk::kSelectorCreateAsyncImporter, record.Argument(), 0);
    if (mCreateAnswer == 0) {
        mEntry = reinterpret_cast<hostsdk::AsyncImportEntry>(
            record.Read<void*>(hostsdk::AsyncImporterRecord::kEntryFunction));
        mObject = record.Read<void*>(hostsdk::AsyncImporterRecord::kAsyncImporter);
    }
}

AsyncSession::~AsyncSession()
{
    // Destroying needs both the entry to call and the object to name, so a session that was only
    // half made sends nothing.
    if (Ok())
        mEntry(hostsdk::kAsyncDestroy, mObject);
}

std::int32_t AsyncSession::Call(std::uint32_t selector, void* param) const
{
    // Without an entry the answer is -1, which callers treat like any other failure: Cached gives
    // null, and Alias leaves its time as it was.
    return mEntry ? mEntry(selector, param) : -1;
}

std::int32_t AsyncSession::Initiate(std::int64_t time, const Format& format, std::uint32_t renderIntent, double rate)
{
    FormatRecord f{format.width, format.height, format.code};
    std::uint8_t record[hostsdk::AsyncRequestRecord::kSize] = {};
    WriteField<void*>(record, hostsdk::AsyncRequestRecord::kObject, mObject);
    WriteField<std::int64_t>(record, hostsdk::AsyncRequestRecord::kTime, time);
    WriteField<void*>(record, hostsdk::AsyncRequestRecord::kFormat, &f);
    WriteField<std::uint32_t>(record, hostsdk::AsyncRequestRecord::kRenderIntent, renderIntent);
    WriteField<double>(record, hostsdk::AsyncRequestRecord::kRate, rate);
    return Call(hostsdk::kAsyncInitiate, record);
}

std::int32_t AsyncSession::Cancel(std::int64_t time, const Format& format)
{
    FormatRecord f{format.width, format.height, format.code};
    // The zeroed record leaves the render intent and the rate at 0; a cancel names its request by
    // object, time and format alone.
    std::uint8_t record[hostsdk::AsyncRequestRecord::kSize] = {};
    WriteField<void*>(record, hostsdk::AsyncRequestRecord::kObject, mObject);
    WriteField<std::int64_t>(record, hostsdk::AsyncRequestRecord::kTime, time);
    WriteField<void*>(record, hostsdk::AsyncRequestRecord::kFormat, &f);
    return Call(hostsdk::kAsyncCancel, record);
}

std::int32_t AsyncSession::Flush() { return Call(hostsdk::kAsyncFlush, mObject); }

hostsdk::VrastHandle AsyncSession::Cached(std::int64_t time, const Format& format)
{
    FormatRecord f{format.width, format.height, format.code};
    // The plug-in writes the handle through the address stored in the record. It counts only with
    // answer 0.
    hostsdk::VrastHandle found = nullptr;
    std::uint8_t record[hostsdk::AsyncCachedFrameRecord::kSize] = {};
    WriteField<void*>(record, hostsdk::AsyncCachedFrameRecord::kObject, mObject);
    WriteField<std::int64_t>(record, hostsdk::AsyncCachedFrameRecord::kTime, time);
    WriteField<void*>(record, hostsdk::AsyncCachedFrameRecord::kFormat, &f);
    WriteField<void*>(record, hostsdk::AsyncCachedFrameRecord::kResult, &found);
    if (Call(hostsdk::kAsyncGetCachedFrame, record) != 0)
        return nullptr;
    return found;
}

std::int32_t AsyncSession::Alias(std::int64_t& time, std::uint32_t renderIntent, double rate)
{
    std::uint8_t record[hostsdk::AsyncAliasRecord::kSize] = {};
    WriteField<void*>(record, hostsdk::AsyncAliasRecord::kObject, mObject);
    WriteField<std::int64_t>(record, hostsdk::AsyncAliasRecord::kTime, time);
    WriteField<std::uint32_t>(record, hostsdk::AsyncAliasRecord::kRenderIntent, renderIntent);
    WriteField<double>(record, hostsdk::AsyncAliasRecord::kRate, rate);
    const std::int32_t answer = Call(hostsdk::kAsyncAlias, record);
    // The time field goes both ways: it is sent with the wanted time and read back whatever the
    // answer was.
    time = ReadField<std::int64_t>(record, hostsdk::AsyncAliasRecord::kTime);
    return answer;
}

void RequestFramesAsynchronously(AsyncSession& session, const AsyncFramesPlan& plan,
                                 const std::vector<std::int64_t>& frames,
                                 const std::function<void(std::size_t index, hostsdk::VrastHandle frame)>& take)
{
    const int threads = std::max(1, plan.threads);
    // The division rounds down: 16 in flight over 3 threads gives 5 each, 15 together. With 2 over
    // 4 the result 0 is raised to 1, as an empty window would end the thread before it asked for
    // anything.
    const std::size_t window = static_cast<std::size_t>(std::max(1, plan.inFlight / threads));
    std::atomic<std::size_t> next{0};
    const auto work = [&](int number) {
        // Each thread draws from its own sequence: with seed 1, thread 0 starts from 1 and thread
        // 1 from 7920.
        std::mt19937_64 random(plan.seed + static_cast<std::uint64_t>(number) * 7919);
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        struct Pending {
            std::size_t index;
            std::int64_t time;
            std::chrono::steady_clock::time_point asked;
            int asks;
            bool cancelled;
        };
        std::deque<Pending> pending;
        const auto ask = [&](Pending& p) {
            // The answer is not looked at: a request that failed shows up as a frame missing from
            // the cache and is asked for again like a late one.
            session.Initiate(p.time, plan.format);
            p.asked = std::chrono::steady_clock::now();
            ++p.asks;
            p.cancelled = plan.cancelRate > 0.0 && chance(random) < plan.cancelRate;
            if (p.cancelled)
                session.Cancel(p.time, plan.format);
        };
        for (;;) {
            while (pending.size() < window) {
                // The atomic step gives each index to one thread only. Past the end the counter
                // goes on growing, and the check below drops those values.
                const std::size_t index = next++;
                if (index >= frames.size())
                    break;
                pending.push_back({index, frames[index] * plan.ticksPerFrame, {}, 0, false});
                ask(pending.back());
            }
            if (pending.empty())
                return;
            // Only the oldest request is looked up; later frames that are ready sooner wait in the
            // cache until it is done.
            Pending& oldest = pending.front();
            hostsdk::VrastHandle found = session.Cached(oldest.time, plan.format);
            if (!found) {
                // A cancelled request may have filed nothing: it is asked for again
                // a little later, as a host does once the frame is wanted again.
                const auto waited = std::chrono::steady_clock::now() - oldest.asked;
                if ((oldest.cancelled && waited > std::chrono::milliseconds(1)) || waited > kReaskAfter) {
                    // The count is checked after the wait, so the last ask gets its full time too.
                    // A frame that is never cancelled and never comes is asked for at about 0, 1
                    // and 2 seconds and handed over as null after about 3.
                    if (oldest.asks >= kMostAsks) {
                        take(oldest.index, nullptr);
                        pending.pop_front();
                        continue;
                    }
                    ask(oldest);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            take(oldest.index, found);
            LMX::Dispose(found);
            pending.pop_front();
        }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(work, t);
    // The calling thread does the work of number 0, so a plan with one thread starts no other.
    // TAKE is called from all of these threads, at the same time when there are several. The joins
    // must come before the return, because the workers use this function's locals by reference.
    work(0);
    for (std::thread& worker : workers)
        worker.join();
}

}  // namespace VexiloHost
