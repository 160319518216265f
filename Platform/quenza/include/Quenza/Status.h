#pragma once
#include <cstdint>

namespace Quenza {

// Results of the decompressors. 0 is success; 4 is kept for the caller's
// processor-fault guard around a decompressor call.
enum Status : std::int32_t {
    kStatusOK = 0,
    kStatusInvalidArgument = 1,   // null data, empty input, unusable destination
    kStatusUnsupported = 2,       // codec or picture format this decompressor cannot serve
    kStatusDecodeFailed = 3,      // the codec refused the bytes or gave no picture
    kStatusProcessorFault = 4,    // set by callers that guard a call against processor faults
    kStatusOutOfMemory = 5,
    kStatusNotInitialized = 6,    // decode before a successful initialisation, or after release
};

}  // namespace Quenza
