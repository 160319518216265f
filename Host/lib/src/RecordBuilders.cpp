/*
 * Builds the raw records a plug-in receives for opening a file, asking for its info and pixel
 * formats, and requesting a frame. Fields are written at the offsets hostsdk defines, into buffers
 * of each record's minimum size. The request classes also own what their records point to, so a
 * request must stay alive and in place while the plug-in uses its record.
 */
#include "testhost/RecordBuilders.h"

#include "hostsdk/FileRecords.h"
#include "hostsdk/FrameRecords.h"
#include "hostsdk/ImporterInfoRecord.h"

namespace VexiloHost {

GuardedRecord MakeImporterInfoRecord() { return GuardedRecord(hostsdk::ImporterInfoRecord::kMinSize); }

GuardedRecord MakeFileInfoRecord()
{
    GuardedRecord record(hostsdk::FileInfoRecord::kMinSize);
    // Both pointers start out null, so a reader can tell that nothing has been attached yet.
    record.Write<const void*>(hostsdk::FileInfoRecord::kImporter, nullptr);
    record.Write<const void*>(hostsdk::FileInfoRecord::kPersistentJson, nullptr);
    return record;
}

OpenRequest::OpenRequest(const std::u16string& path)
    : mPath(path), mRecord(hostsdk::OpenRecord::kMinSize), mResult(hostsdk::kOpenResultSize, 0)
{
    mRecord.Write<std::uint64_t>(hostsdk::OpenRecord::kFileReference, 0x1234);
    // Only the address of mPath's characters goes into the record, so mPath must not change or go
    // away while the record is in use.
    mRecord.Write<const char16_t*>(hostsdk::OpenRecord::kPath, mPath.c_str());
    mRecord.Write<const void*>(hostsdk::OpenRecord::kImporter, nullptr);
    mRecord.Write<std::uint32_t>(hostsdk::OpenRecord::kCacheImporterId, 7);
    mRecord.Write<std::uint32_t>(hostsdk::OpenRecord::kStreamIndex, 0);
}

// Reads the field back from the record: null as constructed, afterwards whatever the plug-in
// stored there while opening.
void* OpenRequest::Importer() const { return mRecord.Read<void*>(hostsdk::OpenRecord::kImporter); }

// The path and the info live in separate records: mAccess tells the plug-in which file is meant,
// and mRecord is the one Importer reads back.
InfoRequest::InfoRequest(const std::u16string& path)
    : mPath(path), mAccess(hostsdk::FileAccessRecord::kMinSize), mRecord(MakeFileInfoRecord())
{
    mAccess.Write<const char16_t*>(hostsdk::FileAccessRecord::kPath, mPath.c_str());
}

void* InfoRequest::Importer() const { return mRecord.Read<void*>(hostsdk::FileInfoRecord::kImporter); }

GuardedRecord MakePixelFormatRecord(void* importer)
{
    GuardedRecord record(hostsdk::PixelFormatRecord::kMinSize);
    record.Write<void*>(hostsdk::PixelFormatRecord::kImporter, importer);
    return record;
}

FrameRequest::FrameRequest(void* importer, std::int64_t time, std::uint32_t width, std::uint32_t height,
                           std::uint32_t code)
    : mRecord(hostsdk::FrameRequestRecord::kMinSize, 0), mFormat(hostsdk::FrameFormatRecord::kMinSize, 0)
{
    mFormat.Write<std::uint32_t>(hostsdk::FrameFormatRecord::kWidth, width);
    mFormat.Write<std::uint32_t>(hostsdk::FrameFormatRecord::kHeight, height);
    mFormat.Write<std::uint32_t>(hostsdk::FrameFormatRecord::kCode, code);
    mRecord.Write<void*>(hostsdk::FrameRequestRecord::kImporter, importer);
    mRecord.Write<std::int64_t>(hostsdk::FrameRequestRecord::kTime, time);
    // The request refers to the format record by address, so width, height and code can still be
    // changed in mFormat without rewriting this field.
    mRecord.Write<void*>(hostsdk::FrameRequestRecord::kFormat, mFormat.Data());
    // Gives the plug-in the address of mHandle to write its frame to. Moving the request to
    // another address would leave this pointer aimed at the old object.
    mRecord.Write<hostsdk::VrastHandle*>(hostsdk::FrameRequestRecord::kResultHandle, &mHandle);
}

}  // namespace VexiloHost
