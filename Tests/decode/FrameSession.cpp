/*
 * Drives an importer through the host's selectors as an editing session would: the constructor
 * opens the file and reads its info, requests then fetch frames by time, and the destructor quiets
 * and closes it. Returned buffers belong to the caller, who hands them to Dispose. The free
 * functions hash a buffer's planes or have ffmpeg hash the same file for comparison, and the event
 * log gathers what is reported through the error suite.
 */
#include "FrameSession.h"

#include <cstdio>

#include "Lumvex/VideoFrame.h"
#include "Lumvex/VrastBuffer.h"
#include "MediaFrames.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/FrameRecords.h"
#include "hostsdk/Selectors.h"
#include "support/Command.h"
#include "testhost/RecordBuilders.h"

namespace DecodeTest {

EventLog& EventLog::Instance()
{
    static EventLog log;
    return log;
}

// A plain function pointer in the suite table, so it has no object of its own and reaches the log
// through Instance(). The lock lets events arrive from several threads; null text is kept as an
// empty string, so the event still counts.
std::int32_t EventLog::AddEvent(std::uint32_t, const char16_t* text, const char16_t*)
{
    EventLog& log = Instance();
    std::lock_guard<std::mutex> lock(log.mMutex);
    log.mTexts.emplace_back(text ? text : u"");
    return 0;
}

void EventLog::Offer(VexiloHost::TestHost& host)
{
    // Static, so the table outlives this call and the pointer handed to the host stays valid.
    static const hostsdk::ErrorSuite sSuite{&EventLog::AddEvent};
    host.Suites().OfferSuite("Selvane Error Suite", 3, &sSuite);
}

void EventLog::Clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mTexts.clear();
}

std::vector<std::u16string> EventLog::Texts() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTexts;
}

// A failed open returns early with the answer kept in mOpenAnswer, and no info request is made.
// The path is made absolute first, so both requests name the same file.
FrameSession::FrameSession(VexiloHost::TestHost& host, const std::filesystem::path& path)
    : mHost(host), mPath(std::filesystem::absolute(path).u16string())
{
    VexiloHost::OpenRequest open(mPath);
    mOpenAnswer = mHost.Call(hostsdk::kSelectorOpenFile, open.Result().Argument(), open.Record().Argument());
    mImporter = open.Importer();
    if (mOpenAnswer != 0 || !mImporter)
        return;
    VexiloHost::InfoRequest info(mPath);
    info.Record().Write<void*>(hostsdk::FileInfoRecord::kImporter, mImporter);
    info.Record().Write<std::uint8_t>(hostsdk::FileInfoRecord::kStopGrowingMonitor, 0);
    mInfoAnswer = mHost.Call(hostsdk::kSelectorGetInfo, info.Access().Argument(), info.Record().Argument());
    mWidth = info.Record().Read<std::uint32_t>(hostsdk::FileInfoRecord::kImageWidth);
    mHeight = info.Record().Read<std::uint32_t>(hostsdk::FileInfoRecord::kImageHeight);
    const auto numerator = info.Record().Read<std::uint32_t>(hostsdk::FileInfoRecord::kEditRateNumerator);
    const auto denominator = info.Record().Read<std::uint32_t>(hostsdk::FileInfoRecord::kEditRateDenominator);
    // The time base has 254016000000 ticks a second. Multiplying before dividing keeps the result
    // exact for fractional rates: 25/1 gives 10160640000 ticks a frame, 30000/1001 gives
    // 8475667200. A zero numerator would divide by zero, so the member then keeps its initial
    // value.
    if (numerator != 0)
        mTicksPerFrame = 254016000000LL * denominator / numerator;
}

FrameSession::~FrameSession()
{
    // Without an importer nothing was opened, so there is nothing to quiet or close.
    if (!mImporter)
        return;
    mHost.Call(hostsdk::kSelectorQuietFile, 0, hostsdk::AsArgument(mImporter));
    mHost.Call(hostsdk::kSelectorCloseFile, 0, hostsdk::AsArgument(mImporter));
}

FrameAnswer FrameSession::RequestAtTime(std::int64_t time, std::uint32_t format, std::uint32_t width,
                                        std::uint32_t height)
{
    // The request record holds pointers to this array and to result.buffer, so both must live
    // until the call returns. A width or height of 0 asks for the clip's own size.
    std::uint8_t formatRecord[hostsdk::FrameFormatRecord::kMinSize] = {};
    hostsdk::WriteField<std::uint32_t>(formatRecord, hostsdk::FrameFormatRecord::kWidth, width ? width : mWidth);
    hostsdk::WriteField<std::uint32_t>(formatRecord, hostsdk::FrameFormatRecord::kHeight,
                                       height ? height : mHeight);
    hostsdk::WriteField<std::uint32_t>(formatRecord, hostsdk::FrameFormatRecord::kCode, format);
    FrameAnswer result;
    std::uint8_t record[hostsdk::FrameRequestRecord::kMinSize] = {};
    hostsdk::WriteField<void*>(record, hostsdk::FrameRequestRecord::kImporter, mImporter);
    hostsdk::WriteField<std::int64_t>(record, hostsdk::FrameRequestRecord::kTime, time);
    hostsdk::WriteField<void*>(record, hostsdk::FrameRequestRecord::kFormat, formatRecord);
    hostsdk::WriteField<void*>(record, hostsdk::FrameRequestRecord::kResultHandle, &result.buffer);
    result.answer = mHost.Call(hostsdk::kSelectorGetSourceVideo, 0, hostsdk::AsArgument(record));
    return result;
}

FrameAnswer FrameSession::Request(std::int64_t frame, std::uint32_t format, std::uint32_t width, std::uint32_t height)
{
    // Asks for the exact start of the frame: at 25 frames a second, frame 3 is tick 30481920000.
    return RequestAtTime(frame * mTicksPerFrame, format, width, height);
}

std::string FrameSession::FrameMD5(std::int64_t frame, const std::string& pixFmt)
{
    // An empty string means that no frame came back. The buffer is released only after hashing,
    // which reads its pixels.
    const FrameAnswer answer = Request(frame);
    if (answer.answer != 0 || !answer.buffer)
        return {};
    const std::string md5 = HashFrame(answer.buffer, pixFmt);
    Dispose(answer.buffer);
    return md5;
}

std::string HashFrame(hostsdk::VrastHandle buffer, const std::string& pixFmt)
{
    const LMX::VrastBuffer* object = LMX::LookUpBuffer(buffer);
    if (!object || !object->Frame())
        return {};
    const LMX::VideoFrame& frame = *object->Frame();
    Quenza::PictureBuffer picture;
    picture.pixelFormat = frame.PixelFormat();
    picture.width = static_cast<std::uint32_t>(frame.Width());
    picture.height = static_cast<std::uint32_t>(frame.Height());
    // The picture only points into the frame's memory, so the buffer must stay alive until the
    // hash is done. At most three planes are passed on.
    for (std::int32_t i = 0; i < frame.PlaneCount() && i < 3; ++i) {
        const LMX::Plane plane = frame.GetPlane(i);
        picture.planes[i] = plane.data;
        picture.rowBytes[i] = plane.rowBytes;
    }
    return QuenzaTest::HashAs(picture, pixFmt);
}

std::uint32_t FrameFormat(hostsdk::VrastHandle buffer)
{
    const LMX::VrastBuffer* object = LMX::LookUpBuffer(buffer);
    return object && object->Frame() ? object->Frame()->PixelFormat() : 0;
}

std::vector<std::string> FFmpegFrameMD5s(const std::filesystem::path& file, const std::string& filter)
{
    // The path is quoted for the shell but the filter is inserted as it stands, so it must already
    // be valid shell text. Only the first video stream is hashed, and error output is dropped.
    const std::string command = "ffmpeg -nostdin -v error -i " + VexiloTest::ShellQuoted(file.string()) +
                                " -map 0:v:0 " + (filter.empty() ? std::string() : "-vf " + filter + " ") +
                                "-f framemd5 - 2>/dev/null";
    std::vector<std::string> hashes;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return hashes;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        const std::string text(buffer);
        // In framemd5 output the hash is the last comma-separated field, 32 hex digits long.
        // Header lines begin with '#' and are skipped, so entry n of the result is the nth frame
        // printed.
        const std::size_t comma = text.rfind(", ");
        if (!text.empty() && text[0] != '#' && comma != std::string::npos)
            hashes.push_back(text.substr(comma + 2, 32));
    }
    ::pclose(pipe);
    return hashes;
}

void Dispose(hostsdk::VrastHandle buffer)
{
    if (buffer)
        LMX::Dispose(buffer);
}

}  // namespace DecodeTest
