#pragma once
#include <cstdint>

namespace hostsdk {

// Answers of the import entry. Selector handlers add codes of their own.
constexpr std::int32_t kResultSuccess = 0;
// The file cannot be opened or read as this importer's kind.
constexpr std::int32_t kResultBadFile = 2;
// The selector is not handled (or a frame is not cached).
constexpr std::int32_t kResultUnhandled = 3;
// The selector needs an importer object and the record holds none.
constexpr std::int32_t kResultNoImporter = 5;
// Initialisation failed.
constexpr std::int32_t kResultInitFailed = 13;
// One of the files of a clip cannot be opened.
constexpr std::int32_t kResultSegmentFailed = 31;
// No importer object could be created.
constexpr std::int32_t kResultNoImporterCreated = 99;
// Constant answers of selectors 28 and 36.
constexpr std::int32_t kResultAnswer28 = 100;
constexpr std::int32_t kResultAnswer36 = 101;
// Initialisation succeeded.
constexpr std::int32_t kResultInitSucceeded = 400;

}  // namespace hostsdk
