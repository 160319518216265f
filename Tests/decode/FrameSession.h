#pragma once
// A clip opened and described through the test host, whose frames are asked
// for with the synchronous frame selector as a host asks for them.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "hostsdk/ErrorSuite.h"
#include "hostsdk/VrastSuite.h"
#include "hostsdk/ResultCodes.h"
#include "testhost/BasicSuiteHost.h"
#include "testhost/TestHost.h"

namespace DecodeTest {

// A stream code as the host keeps it: the first character in the lowest byte.
constexpr std::uint32_t StreamCode(const char (&text)[5])
{
    return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
           std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

// Frame-error events the plug-in sent to the host, recorded by an error suite
// the test offers before initialisation.
class EventLog {
public:
    static EventLog& Instance();
    void Offer(VexiloHost::TestHost& host);
    void Clear();
    std::vector<std::u16string> Texts() const;

private:
    static std::int32_t AddEvent(std::uint32_t type, const char16_t* text, const char16_t* description);
    mutable std::mutex mMutex;
    std::vector<std::u16string> mTexts;
};

// One answer of selector 47.
struct FrameAnswer {
    std::int32_t answer = -1;
    hostsdk::VrastHandle buffer = nullptr;  // the caller disposes it
};

class FrameSession {
public:
    FrameSession(VexiloHost::TestHost& host, const std::filesystem::path& path);
    ~FrameSession();
    FrameSession(const FrameSession&) = delete;
    FrameSession& operator=(const FrameSession&) = delete;

    bool Described() const { return mInfoAnswer == 0; }
    std::int32_t OpenAnswer() const { return mOpenAnswer; }
    std::int32_t InfoAnswer() const { return mInfoAnswer; }
    std::uint32_t Width() const { return mWidth; }
    std::uint32_t Height() const { return mHeight; }
    std::int64_t TicksPerFrame() const { return mTicksPerFrame; }
    void* Importer() const { return mImporter; }

    // Selector 47 at the frame's time, at the clip's own size unless told.
    FrameAnswer Request(std::int64_t frame, std::uint32_t format = 0, std::uint32_t width = 0,
                        std::uint32_t height = 0);
    FrameAnswer RequestAtTime(std::int64_t time, std::uint32_t format, std::uint32_t width, std::uint32_t height);
    // The frame's MD5 unpacked into the libav layout; empty when the request
    // gave no frame.
    std::string FrameMD5(std::int64_t frame, const std::string& pixFmt);

private:
    VexiloHost::TestHost& mHost;
    std::u16string mPath;
    void* mImporter = nullptr;
    std::int32_t mOpenAnswer = -1;
    std::int32_t mInfoAnswer = -1;
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
    std::int64_t mTicksPerFrame = 0;
};

// The MD5 of a host frame buffer unpacked into the libav layout.
std::string HashFrame(hostsdk::VrastHandle buffer, const std::string& pixFmt);
// The host picture format of a frame buffer.
std::uint32_t FrameFormat(hostsdk::VrastHandle buffer);
// ffmpeg's framemd5 hashes of a file's first video stream after a filter (none
// when empty); empty when ffmpeg is not there.
std::vector<std::string> FFmpegFrameMD5s(const std::filesystem::path& file, const std::string& filter);
// Gives back a buffer's reference.
void Dispose(hostsdk::VrastHandle buffer);

// A fresh test host for each case, initialised, with the frame-error events it
// receives kept in the event log (cleared first).
class DecodeHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VexiloHost::BasicSuiteHost::Instance().Reset();
        mHost = std::make_unique<VexiloHost::TestHost>();
        EventLog::Instance().Offer(*mHost);
        EventLog::Instance().Clear();
        ASSERT_EQ(mHost->Init(), hostsdk::kResultInitSucceeded);
    }
    void TearDown() override
    {
        mHost->Shutdown();
        mHost.reset();
    }

    std::unique_ptr<VexiloHost::TestHost> mHost;
};

}  // namespace DecodeTest
