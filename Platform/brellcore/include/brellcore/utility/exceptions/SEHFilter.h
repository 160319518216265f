#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "brellcore/Export.h"

namespace brellcore {
namespace utility {
namespace exceptions {

// Answers of a fault filter.
constexpr int kExceptionContinueSearch = 0;  // let the fault go on outward
constexpr int kExceptionExecuteHandler = 1;  // run the guarded region's handler

struct ProcessorFaultRecord {
    std::uint32_t mCode = 0;
    std::string mSourcePath;
    int mLine = 0;
    std::string mFunction;
};

// The host's filter for a processor fault inside a guarded region: records the
// fault and answers whether the region's handler runs. The host decides through
// SetProcessorFaultDecider; by default every fault is handled.
BRELLCORE_API int InternalHiddenFilterWindowsSEHException(std::uint32_t code, const char* sourcePath, int line,
                                                          const char* function);

// Host and test side. An empty decider restores the default.
BRELLCORE_API void SetProcessorFaultDecider(std::function<bool(const ProcessorFaultRecord&)> decider);
BRELLCORE_API std::vector<ProcessorFaultRecord> FilteredProcessorFaults();
BRELLCORE_API void ClearFilteredProcessorFaults();

}  // namespace exceptions
}  // namespace utility
}  // namespace brellcore
