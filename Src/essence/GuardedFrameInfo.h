#pragma once
#include <chrono>
#include <cstdint>
#include <thread>

#include "brellcore/utility/exceptions/ProcessorFault.h"
#include "brellcore/utility/exceptions/SEHFilter.h"
#include "host/services/TraceLine.h"

namespace Vexilo {

// Frame location for an essence descriptor's analysis, on a media file that
// offers StartFailSafeTimer, StopFailSafeTimer and GetSDKFrameInfo (0 success,
// else a host code). The lookup runs under the data source's fail-safe deadline.
// A processor fault inside it goes to the host's fault filter; when the filter
// lets us handle it, the attempt counts as failed (5), we wait 100 ms and try
// again, three attempts at most. The timer is stopped on every way out.
constexpr int kFrameInfoAttempts = 3;
constexpr int kFrameInfoFaultResult = 5;
constexpr const char* kFrameInfoFaultSite = "GetSDKFrameInfoGuarded";

template <class MediaFile>
int GetSDKFrameInfoGuarded(MediaFile& file, std::int64_t frame, std::uint64_t& size, std::uint64_t& offset,
                           int& retries)
{
    namespace exceptions = brellcore::utility::exceptions;
    int result = 0;
    retries = 0;
    while (retries < kFrameInfoAttempts) {
        try {
            file.StartFailSafeTimer();
            exceptions::RaiseArmedProcessorFault(kFrameInfoFaultSite);
            result = file.GetSDKFrameInfo(frame, size, offset);
            file.StopFailSafeTimer();
            break;
        } catch (const exceptions::ProcessorFault& fault) {
            if (exceptions::InternalHiddenFilterWindowsSEHException(fault.Code(), __FILE__, __LINE__,
                                                                    "Vexilo::GetSDKFrameInfoGuarded") !=
                exceptions::kExceptionExecuteHandler) {
                file.StopFailSafeTimer();
                throw;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            result = kFrameInfoFaultResult;
            ++retries;
        } catch (...) {
            file.StopFailSafeTimer();
            throw;
        }
    }
    file.StopFailSafeTimer();
    return result;
}

// The support interface's GetFrameInfo over the clip's primary media file
// (null when the clip has none), with its trace lines.
template <class MediaFilePointer>
bool GetFrameInfoTraced(const MediaFilePointer& file, std::int64_t frame, std::uint64_t& size,
                        std::uint64_t& offset)
{
    VEXILO_TRACE(kTraceVexilo, 6) << "Essence GetFrameInfo Frame " << frame << TraceEnd;
    size = 0;
    offset = 0;
    if (!file)
        return false;
    VEXILO_TRACE(kTraceVexilo, 6) << "Essence GetFrameInfo checkpoint 1" << TraceEnd;
    int retries = 0;
    const int result = GetSDKFrameInfoGuarded(*file, frame, size, offset, retries);
    if (retries > 0) {
        VEXILO_TRACE(kTraceVexilo, 6) << "Essence GetFrameInfo required retry!!!!!!!!!!! " << retries << " err "
                                      << result << TraceEnd;
    }
    VEXILO_TRACE(kTraceVexilo, 6) << "Essence GetFrameInfo Size " << size << TraceEnd;
    return result == 0;
}

}  // namespace Vexilo
