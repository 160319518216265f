// A stand-in plug-in for the tests of vexilo-host's frames command: it opens a
// small text file "FORMAT WIDTH HEIGHT FRAMES [FAILING-FRAME]" as a clip of that
// many frames at 25 per second, and serves frame n as a picture of FORMAT
// filled with FakeFrameColour(n), or for a stream code the bytes "frame n" in a
// typed raw buffer, the way the real plug-in hands out frames.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "FakeFrames.h"
#include "Lumvex/VideoFrame.h"
#include "Lumvex/VrastBuffer.h"
#include "Zendrel/FillWithColor.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/FrameRecords.h"
#include "hostsdk/ImportEntry.h"
#include "hostsdk/PixelFormats.h"
#include "hostsdk/Records.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"
#include "hostsdk/StandardParameters.h"
#include "hostsdk/SuiteNames.h"
#include "hostsdk/VrastCreatorSuite.h"

namespace {

using hostsdk::ReadField;
using hostsdk::WriteField;

// State of one open clip. Open allocates it and stores its address in the host's record, the later
// selectors read it back from their own records, and kSelectorCloseFile deletes it.
struct FakeClip {
    std::uint32_t format = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int64_t frames = 0;
    // -1 means no frame fails; it can't match a request, because ServeFrame refuses negative
    // frames as well.
    std::int64_t failing = -1;
};

// Follows the host's records from the standard parameters to the suites, the utility functions and
// the basic suite, then asks that for the creator suite. Returns null when the suite can't be
// acquired, which the caller must check.
const hostsdk::VrastCreatorSuite* Creator(void* stdParms)
{
    const void* suites = ReadField<const void*>(stdParms, hostsdk::StdParmsRecord::kSuites);
    const void* utility = ReadField<const void*>(suites, hostsdk::SuitesRecord::kUtilityFunctions);
    const auto getBasicSuite =
        ReadField<hostsdk::GetBasicSuiteFunction>(utility, hostsdk::UtilityFunctionsRecord::kGetBasicSuite);
    const void* creator = nullptr;
    if (getBasicSuite()->acquireSuite(hostsdk::kVrastCreatorSuite, hostsdk::kVrastCreatorSuiteVersion, &creator) != 0)
        return nullptr;
    return static_cast<const hostsdk::VrastCreatorSuite*>(creator);
}

std::int32_t Open(std::intptr_t param1, std::intptr_t param2)
{
    void* record = hostsdk::AsRecord(param2);
    const auto* path = ReadField<const char16_t*>(record, hostsdk::OpenRecord::kPath);
    std::string narrow;
    // Keeps the low byte of each UTF-16 unit, so the path has to be plain ASCII to arrive
    // unchanged.
    for (; *path; ++path)
        narrow.push_back(static_cast<char>(*path));
    std::ifstream file(narrow);
    std::string format;
    auto clip = std::make_unique<FakeClip>();
    // All four leading fields must parse and the format must be a four-character code. On this and
    // the next early return the unique_ptr frees the clip.
    if (!(file >> format >> clip->width >> clip->height >> clip->frames) || format.size() != 4)
        return hostsdk::kResultBadFile;
    // Optional field: with nothing left to read, the value stays -1 and the clip serves all its
    // frames.
    file >> clip->failing;
    const hostsdk::PixelFormatRow* row = hostsdk::FindPixelFormat(format.c_str());
    if (!row)
        return hostsdk::kResultBadFile;
    clip->format = row->value;
    // Ownership passes to the host here, after the last check that can fail, so a refused file
    // leaves no clip behind.
    WriteField<void*>(record, hostsdk::OpenRecord::kImporter, clip.release());
    WriteField<std::uint64_t>(hostsdk::AsRecord(param1), 0, 1);
    return hostsdk::kResultSuccess;
}

std::int32_t Describe(std::intptr_t param2)
{
    void* record = hostsdk::AsRecord(param2);
    const auto* clip = ReadField<const FakeClip*>(record, hostsdk::FileInfoRecord::kImporter);
    WriteField<std::uint8_t>(record, hostsdk::FileInfoRecord::kHasVideo, 1);
    WriteField<std::uint8_t>(record, hostsdk::FileInfoRecord::kHasAudio, 0);
    WriteField<std::uint32_t>(record, hostsdk::FileInfoRecord::kImageWidth, clip->width);
    WriteField<std::uint32_t>(record, hostsdk::FileInfoRecord::kImageHeight, clip->height);
    // 25/1 has to agree with kFakeTicksPerFrame, or the times the host asks for would land on
    // other frames.
    WriteField<std::uint32_t>(record, hostsdk::FileInfoRecord::kEditRateNumerator, 25);
    WriteField<std::uint32_t>(record, hostsdk::FileInfoRecord::kEditRateDenominator, 1);
    // This field carries the number of frames here, not a size in bytes.
    WriteField<std::int64_t>(record, hostsdk::FileInfoRecord::kFileDataSize, clip->frames);
    return hostsdk::kResultSuccess;
}

// Answers one frame request. The result handle is written only on the two successful paths, so a
// refused request leaves it as the host set it.
std::int32_t ServeFrame(void* stdParms, std::intptr_t param2)
{
    void* record = hostsdk::AsRecord(param2);
    const auto* clip = ReadField<const FakeClip*>(record, hostsdk::FrameRequestRecord::kImporter);
    // The division drops the remainder, so a time inside a frame's span gives that frame: at
    // 10160640000 ticks a frame, 25401600000 is 2.5 frames and gives frame 2.
    const std::int64_t frame = ReadField<std::int64_t>(record, hostsdk::FrameRequestRecord::kTime) / kFakeTicksPerFrame;
    const void* format = ReadField<const void*>(record, hostsdk::FrameRequestRecord::kFormat);
    auto* result = ReadField<hostsdk::VrastHandle*>(record, hostsdk::FrameRequestRecord::kResultHandle);
    // The requested code only chooses between stream bytes and a picture; a picture is made in the
    // clip's own format, whatever code was asked for.
    const auto code = ReadField<std::uint32_t>(format, hostsdk::FrameFormatRecord::kCode);
    if (frame < 0 || frame >= clip->frames || frame == clip->failing)
        return hostsdk::kResultNoImporter;
    // Stream codes are recognised by '@' in their lowest byte.
    if ((code & 0xff) == '@') {
        const std::string bytes = "frame " + std::to_string(frame);
        const hostsdk::VrastCreatorSuite* creator = Creator(stdParms);
        hostsdk::VrastHandle buffer = nullptr;
        if (!creator || creator->createTypedRawBuffer(&buffer, 2, code, 1, 1, 1, 1, bytes.size()) != 0)
            return hostsdk::kResultNoImporter;
        // The text is copied without a terminator, so its length is that of the buffer: "frame 12"
        // takes 8 bytes.
        std::memcpy(LMX::LookUpBuffer(buffer)->Bytes(), bytes.data(), bytes.size());
        *result = buffer;
        return hostsdk::kResultSuccess;
    }
    const LMX::VideoFramePtr picture = LMX::CreateVideoFrame(clip->format, clip->width, clip->height, {1, 1});
    // Frame 3, for example, gives 111, 273 & 0xff = 17 and 44, that is 0xFF6F112C. A test can
    // compute the same value and so tell which frame it received.
    const std::uint32_t colour = FakeFrameColour(frame);
    if (!picture || ZDR_FillWithColor(picture->Pixels(), picture->RowBytes(), clip->width, clip->height,
                                      clip->format, &colour, ZDR_kColorARGB32) != 0)
        return hostsdk::kResultNoImporter;
    *result = LMX::CreateFrameBuffer(picture);
    return hostsdk::kResultSuccess;
}

}  // namespace

// The one function the host calls; C linkage and default visibility let it be found by its plain
// name. What param1 and param2 hold depends on the selector. kSelectorOpenFile must succeed before
// the selectors that read a clip, and none of them may follow kSelectorCloseFile.
extern "C" __attribute__((visibility("default"))) std::int32_t xImportEntry(std::int32_t selector, void* stdParms,
                                                                           std::intptr_t param1, std::intptr_t param2)
{
    switch (selector) {
    case hostsdk::kSelectorInit:
        return hostsdk::kResultInitSucceeded;
    case hostsdk::kSelectorOpenFile:
        return Open(param1, param2);
    case hostsdk::kSelectorGetInfo:
        return Describe(param2);
    // A clip has a single format, so the answer is the same however often the host asks.
    case hostsdk::kSelectorEnumeratePixelFormats: {
        const auto* clip = ReadField<const FakeClip*>(hostsdk::AsRecord(param2), hostsdk::PixelFormatRecord::kImporter);
        WriteField<std::uint32_t>(hostsdk::AsRecord(param2), hostsdk::PixelFormatRecord::kCode, clip->format);
        return hostsdk::kResultSuccess;
    }
    case hostsdk::kSelectorGetSourceVideo:
        return ServeFrame(stdParms, param2);
    // Here param2 is the clip pointer itself, not the address of a record that holds it.
    case hostsdk::kSelectorCloseFile:
        delete reinterpret_cast<FakeClip*>(param2);
        return hostsdk::kResultSuccess;
    // Nothing to release: a quieted file keeps its clip, which a later request may still use.
    case hostsdk::kSelectorShutdown:
    case hostsdk::kSelectorQuietFile:
        return hostsdk::kResultSuccess;
    default:
        return hostsdk::kResultUnhandled;
    }
}
