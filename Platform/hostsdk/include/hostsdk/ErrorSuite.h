#pragma once
#include <cstdint>

namespace hostsdk {

// Event types of the host's event list.
inline constexpr std::uint32_t kEventTypeFrameError = 0x103;
inline constexpr std::uint32_t kEventTypeFrameErrorSubstituted = 0x203;

// "Selvane Error Suite" version 3 (see SuiteNames.h).
struct ErrorSuite {
    // Slot 0: adds an event of a type to the host's event list with its text and
    // its description (NUL-terminated UTF-16). Answers 0 or a host failure code.
    std::int32_t (*addEvent)(std::uint32_t eventType, const char16_t* text, const char16_t* description);
};

}  // namespace hostsdk
