#pragma once
#include <cstdint>
#include <string>

#include "hostsdk/VrastSuite.h"
#include "testhost/GuardedRecord.h"

namespace VexiloHost {

// Selector records at their minimum sizes, guarded and filled with the fill
// byte, ready for a test to check which bytes the plug-in changed.
GuardedRecord MakeImporterInfoRecord();
GuardedRecord MakeFileInfoRecord();

// The two records of an open (selector 39): the open record naming the file, and
// the 8-byte value a successful open sets to 1. Keeps the path text alive.
class OpenRequest {
public:
    explicit OpenRequest(const std::u16string& path);
    OpenRequest(const OpenRequest&) = delete;
    OpenRequest& operator=(const OpenRequest&) = delete;

    GuardedRecord& Record() { return mRecord; }
    GuardedRecord& Result() { return mResult; }
    // The importer object the record holds.
    void* Importer() const;

private:
    std::u16string mPath;
    GuardedRecord mRecord;
    GuardedRecord mResult;
};

// The records of a file-information request (selector 37): the file-access
// record naming the file and the file-information record.
class InfoRequest {
public:
    explicit InfoRequest(const std::u16string& path);
    InfoRequest(const InfoRequest&) = delete;
    InfoRequest& operator=(const InfoRequest&) = delete;

    GuardedRecord& Access() { return mAccess; }
    GuardedRecord& Record() { return mRecord; }
    void* Importer() const;

private:
    std::u16string mPath;
    GuardedRecord mAccess;
    GuardedRecord mRecord;
};

// The record of a pixel-format enumeration (selector 27) for an importer object.
GuardedRecord MakePixelFormatRecord(void* importer);

// The records of a synchronous frame request (selector 47): the request record
// with the importer, the time in host ticks, the frame format record and the
// place that receives the frame's handle.
class FrameRequest {
public:
    FrameRequest(void* importer, std::int64_t time, std::uint32_t width, std::uint32_t height, std::uint32_t code);
    FrameRequest(const FrameRequest&) = delete;
    FrameRequest& operator=(const FrameRequest&) = delete;

    GuardedRecord& Record() { return mRecord; }
    GuardedRecord& Format() { return mFormat; }
    // The handle the plug-in wrote to the result place; null when none.
    hostsdk::VrastHandle Handle() const { return mHandle; }

private:
    GuardedRecord mRecord;
    GuardedRecord mFormat;
    hostsdk::VrastHandle mHandle = nullptr;
};

}  // namespace VexiloHost
