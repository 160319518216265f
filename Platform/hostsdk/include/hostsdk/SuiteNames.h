#pragma once
#include <cstdint>

namespace hostsdk {

// The host suites by name and version. The plug-in's suite cache keys on the
// name's address, so every caller must pass these very arrays (inline
// variables: one address in the whole library), never a literal of its own.
inline constexpr char kFileManagerSuite[] = "Importer File Manager Suite";
inline constexpr std::int32_t kFileManagerSuiteVersion = 4;
inline constexpr char kVrastCreatorSuite[] = "Selvane Vrast Creator 2 Suite";
inline constexpr std::int32_t kVrastCreatorSuiteVersion = 3;
inline constexpr char kVrastCacheSuite[] = "Selvane Vrast Cache Suite";
inline constexpr std::int32_t kVrastCacheSuiteVersion = 6;
inline constexpr char kVrastSuite[] = "Selvane Vrast Suite";
inline constexpr std::int32_t kVrastSuiteVersion = 1;
inline constexpr char kMediaAcceleratorSuite[] = "Selvane Media Accelerator Suite";
inline constexpr std::int32_t kMediaAcceleratorSuiteVersion = 4;
inline constexpr char kLegacySuite[] = "Selvane Legacy Suite";
inline constexpr std::int32_t kLegacySuiteVersion = 1;
inline constexpr char kErrorSuite[] = "Selvane Error Suite";
inline constexpr std::int32_t kErrorSuiteVersion = 3;
inline constexpr char kStringSuite[] = "Mirelan StringSuite";
inline constexpr std::int32_t kStringSuiteVersion = 1;
inline constexpr char kUsageReportingSuite[] = "Mirelan Importer Usage Reporting Suite";
inline constexpr std::int32_t kUsageReportingSuiteVersion = 1;

}  // namespace hostsdk
