/*
 * Turns a plug-in's answered file-info record, plus lines it traced, into one report, and prints
 * that report as readable text or JSON. ReadFileInfoReport comes first because it returns a new
 * report; TakeFileInfoTrace then adds the start timecode, analysis text and index cache lines,
 * which are not read from the record. Both formatters only read the finished report and share the
 * helpers that name the field order and codec, so the two outputs agree on them.
 */
#include "testhost/FileInfoReport.h"

#include <cstdio>
#include <sstream>

#include "brellcore/text/Unicode.h"
#include "hostsdk/FileRecords.h"

namespace VexiloHost {
namespace {

namespace Record = hostsdk::FileInfoRecord;

// The capacity counts 16-bit units, not bytes. A field of four units holding "abc" and a zero
// gives "abc", while four letters without a zero give an empty text.
std::u16string RecordText(const GuardedRecord& record, std::size_t offset, std::size_t capacity)
{
    std::u16string text;
    for (std::size_t i = 0; i < capacity; ++i) {
        const char16_t unit = record.Read<char16_t>(offset + i * sizeof(char16_t));
        if (unit == 0)
            return text;
        text.push_back(unit);
    }
    return u"";  // no terminator inside the field: nothing the plug-in wrote
}

// The traced text after a marker, with its escaped line breaks restored.
std::string TracedText(const std::string& line, std::size_t start)
{
    std::string text;
    for (std::size_t i = start; i < line.size(); ++i) {
        // A raw line break ends the text, since breaks that belong to it arrive escaped.
        if (line[i] == '\r' || line[i] == '\n')
            break;
        // An escape is consumed as a pair, so an escaped backslash followed by the letter n gives
        // a backslash and an n, not a line break. A backslash before another character, or at the
        // end of the line, is kept as it is.
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == 'n' || line[i + 1] == '\\')) {
            text.push_back(line[i + 1] == 'n' ? '\n' : '\\');
            ++i;
            continue;
        }
        text.push_back(line[i]);
    }
    return text;
}

std::string Narrow(const std::u16string& text) { return brellcore::text::UTF16to8(text); }

}  // namespace

// The result includes its surrounding quotes, so callers append it to the output directly.
std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // there and get escaped as control characters. They pass through unchanged instead.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out.push_back(c);
            }
        }
    }
    return out + "\"";
}

// The record is read whatever the answer was; the answer is only stored, so callers have to look
// at it themselves.
FileInfoReport ReadFileInfoReport(const GuardedRecord& record, std::int32_t answer)
{
    FileInfoReport report;
    report.answer = answer;
    // Only the exact value 1 counts as yes, so a flag byte still holding some other fill value is
    // not taken for a set flag.
    report.hasVideo = record.Read<std::uint8_t>(Record::kHasVideo) == 1;
    report.hasAudio = record.Read<std::uint8_t>(Record::kHasAudio) == 1;
    // Without the flag the video fields are not read, and the report keeps its defaults instead of
    // whatever the record holds there.
    if (report.hasVideo) {
        report.width = record.Read<std::int32_t>(Record::kImageWidth);
        report.height = record.Read<std::int32_t>(Record::kImageHeight);
        report.codecSubtype = record.Read<std::uint32_t>(Record::kCodecSubtype);
        report.fieldType = record.Read<std::uint8_t>(Record::kFieldType);
        report.pixelAspectNumerator = record.Read<std::int32_t>(Record::kPixelAspectNumerator);
        report.pixelAspectDenominator = record.Read<std::int32_t>(Record::kPixelAspectDenominator);
        report.frameRateNumerator = record.Read<std::uint32_t>(Record::kEditRateNumerator);
        report.frameRateDenominator = record.Read<std::uint32_t>(Record::kEditRateDenominator);
        // The frame count is taken from the record's data size field.
        report.durationFrames = record.Read<std::int64_t>(Record::kFileDataSize);
        report.singleFrame = record.Read<std::uint8_t>(Record::kSingleFrame) == 1;
        report.growing = record.Read<std::uint8_t>(Record::kStillGrowing) == 1;
        report.filePath = RecordText(record, Record::kFilePath, Record::kFilePathCapacity);
    }
    if (report.hasAudio) {
        report.audioChannels = record.Read<std::uint32_t>(Record::kAudioChannels);
        report.audioSampleRate = record.Read<float>(Record::kAudioSampleRate);
        report.audioSampleType = record.Read<std::uint32_t>(Record::kAudioSampleType);
        report.audioSamples = record.Read<std::int64_t>(Record::kAudioSampleCount);
    }
    report.clipName = RecordText(record, Record::kClipName, Record::kClipNameCapacity);
    return report;
}

// A line is used for one marker at most, tried in the order timecode, analysis, index cache,
// wherever they stand in the line. A later timecode or analysis line replaces the earlier one,
// while index cache lines add up in the order they arrive. A line without a marker changes
// nothing.
void TakeFileInfoTrace(const std::string& traceLine, FileInfoReport& report)
{
    if (const std::size_t at = traceLine.find(kStartTimecodeTrace); at != std::string::npos)
        report.startTimecode = TracedText(traceLine, at + std::char_traits<char>::length(kStartTimecodeTrace));
    else if (const std::size_t at = traceLine.find(kAnalysisTextTrace); at != std::string::npos)
        report.analysisText = TracedText(traceLine, at + std::char_traits<char>::length(kAnalysisTextTrace));
    else if (const std::size_t at = traceLine.find(kIndexCacheTrace); at != std::string::npos)
        report.indexCache.push_back(TracedText(traceLine, at + std::char_traits<char>::length(kIndexCacheTrace)));
}

// Unknown values keep their number in the text, so 7 gives "field type 7" instead of passing for a
// known order.
std::string FieldOrderText(std::uint8_t fieldType)
{
    switch (fieldType) {
    case 0:
        return "progressive";
    case 1:
        return "upper field first";
    case 2:
        return "lower field first";
    default:
        return "field type " + std::to_string(fieldType);
    }
}

std::string CodecText(std::uint32_t codecSubtype)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((codecSubtype >> shift) & 0xff);
        text.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    }
    return text;
}

std::string FormatFileInfoSummary(const FileInfoReport& r)
{
    std::ostringstream out;
    if (r.hasVideo) {
        out << "video: " << r.width << "x" << r.height << ", " << r.frameRateNumerator << "/" << r.frameRateDenominator
            << " frames per second, " << FieldOrderText(r.fieldType) << ", pixel aspect " << r.pixelAspectNumerator
            << ":" << r.pixelAspectDenominator << ", codec '" << CodecText(r.codecSubtype) << "'\n";
        out << "duration: " << r.durationFrames << " frames\n";
        out << "start timecode: " << (r.startTimecode.empty() ? "none" : r.startTimecode) << "\n";
        out << "file: " << (r.growing ? "growing" : "complete") << "\n";
    } else {
        out << "video: none\n";
    }
    if (r.hasAudio)
        out << "audio: " << r.audioChannels << " channels at " << r.audioSampleRate << " Hz, sample type "
            << r.audioSampleType << ", " << r.audioSamples << " samples\n";
    else
        out << "audio: none\n";
    if (!r.clipName.empty())
        out << "clip name: " << Narrow(r.clipName) << "\n";
    if (!r.analysisText.empty()) {
        out << "analysis:\n";
        // The restored line breaks split the text again so that each line gets its own indent. A
        // break at the very end adds no empty line.
        std::istringstream lines(r.analysisText);
        for (std::string line; std::getline(lines, line);)
            out << "  " << line << "\n";
    }
    for (const std::string& line : r.indexCache)
        out << "index cache: " << line << "\n";
    return out.str();
}

// The set of keys depends on the report: video and audio keys appear only with their flag, and
// index_cache only when there are lines. The clip name and analysis text are written even when
// empty, and a missing start timecode becomes null.
std::string FormatFileInfoJson(const FileInfoReport& r)
{
    std::ostringstream out;
    out << "{\"answer\": " << r.answer << ", \"has_video\": " << (r.hasVideo ? "true" : "false")
        << ", \"has_audio\": " << (r.hasAudio ? "true" : "false");
    if (r.hasVideo) {
        out << ", \"width\": " << r.width << ", \"height\": " << r.height
            << ", \"frame_rate_numerator\": " << r.frameRateNumerator
            << ", \"frame_rate_denominator\": " << r.frameRateDenominator
            << ", \"duration_frames\": " << r.durationFrames
            << ", \"start_timecode\": " << (r.startTimecode.empty() ? "null" : JsonString(r.startTimecode))
            << ", \"field_order\": " << JsonString(FieldOrderText(r.fieldType))
            << ", \"pixel_aspect_numerator\": " << r.pixelAspectNumerator
            << ", \"pixel_aspect_denominator\": " << r.pixelAspectDenominator
            << ", \"codec\": " << JsonString(CodecText(r.codecSubtype))
            << ", \"file_state\": " << JsonString(r.growing ? "growing" : "complete")
            << ", \"file_path\": " << JsonString(Narrow(r.filePath));
    }
    if (r.hasAudio)
        out << ", \"audio_channels\": " << r.audioChannels << ", \"audio_sample_rate\": " << r.audioSampleRate
            << ", \"audio_sample_type\": " << r.audioSampleType << ", \"audio_samples\": " << r.audioSamples;
    out << ", \"clip_name\": " << JsonString(Narrow(r.clipName))
        << ", \"analysis_text\": " << JsonString(r.analysisText);
    if (!r.indexCache.empty()) {
        out << ", \"index_cache\": [";
        for (std::size_t i = 0; i < r.indexCache.size(); ++i)
            out << (i ? ", " : "") << JsonString(r.indexCache[i]);
        out << "]";
    }
    out << "}";
    return out.str();
}

}  // namespace VexiloHost
