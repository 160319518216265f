#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "testhost/GuardedRecord.h"

namespace VexiloHost {

// What a file-information request (selector 37) reported about a clip, read
// back from the host's record, with the two facts the plug-in only traces: the
// start timecode and the analysis text.
struct FileInfoReport {
    std::int32_t answer = 0;
    bool hasVideo = false;
    bool hasAudio = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t codecSubtype = 0;
    std::uint8_t fieldType = 0;
    std::int32_t pixelAspectNumerator = 0;
    std::int32_t pixelAspectDenominator = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
    std::int64_t durationFrames = 0;
    bool singleFrame = false;
    std::uint32_t audioChannels = 0;
    float audioSampleRate = 0;
    std::uint32_t audioSampleType = 0;
    std::int64_t audioSamples = 0;
    bool growing = false;
    std::u16string clipName;
    std::u16string filePath;
    std::string startTimecode;
    std::string analysisText;
    // What became of the index sidecar cache, one traced line each ("read PATH:
    // N segments", "written PATH: N segments", "ignored PATH: why").
    std::vector<std::string> indexCache;
};

// The trace lines (category "Vexilo", level 6) that carry the traced facts.
constexpr const char* kStartTimecodeTrace = "File information: start timecode ";
constexpr const char* kAnalysisTextTrace = "File information: analysis ";
constexpr const char* kIndexCacheTrace = "Index cache ";

FileInfoReport ReadFileInfoReport(const GuardedRecord& record, std::int32_t answer);
// Takes the traced facts from one trace line of the plug-in; other lines are left.
void TakeFileInfoTrace(const std::string& traceLine, FileInfoReport& report);

// "progressive", "upper field first", "lower field first" or "field type N".
std::string FieldOrderText(std::uint8_t fieldType);
// A codec subtype's four characters (first character in the highest byte).
std::string CodecText(std::uint32_t codecSubtype);

// A readable summary, one fact a line.
std::string FormatFileInfoSummary(const FileInfoReport& report);
// One JSON object whose field names say what they hold.
std::string FormatFileInfoJson(const FileInfoReport& report);
// TEXT as a JSON string, quotes included.
std::string JsonString(const std::string& text);

}  // namespace VexiloHost
