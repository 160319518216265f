#include "testhost/RecordBuilders.h"

#include "hostsdk/FileRecords.h"
#include "hostsdk/ImporterInfoRecord.h"

namespace VexiloHost {

GuardedRecord MakeImporterInfoRecord() { return GuardedRecord(hostsdk::ImporterInfoRecord::kMinSize); }

GuardedRecord MakeFileInfoRecord()
{
    GuardedRecord record(hostsdk::FileInfoRecord::kMinSize);
    record.Write<const void*>(hostsdk::FileInfoRecord::kImporter, nullptr);
    record.Write<const void*>(hostsdk::FileInfoRecord::kPersistentJson, nullptr);
    return record;
}

OpenRequest::OpenRequest(const std::u16string& path)
    : mPath(path), mRecord(hostsdk::OpenRecord::kMinSize), mResult(hostsdk::kOpenResultSize, 0)
{
    mRecord.Write<std::uint64_t>(hostsdk::OpenRecord::kFileReference, 0x1234);
    mRecord.Write<const char16_t*>(hostsdk::OpenRecord::kPath, mPath.c_str());
    mRecord.Write<const void*>(hostsdk::OpenRecord::kImporter, nullptr);
    mRecord.Write<std::uint32_t>(hostsdk::OpenRecord::kCacheImporterId, 7);
    mRecord.Write<std::uint32_t>(hostsdk::OpenRecord::kStreamIndex, 0);
}

void* OpenRequest::Importer() const { return mRecord.Read<void*>(hostsdk::OpenRecord::kImporter); }

InfoRequest::InfoRequest(const std::u16string& path)
    : mPath(path), mAccess(hostsdk::FileAccessRecord::kMinSize), mRecord(MakeFileInfoRecord())
{
    mAccess.Write<const char16_t*>(hostsdk::FileAccessRecord::kPath, mPath.c_str());
}

void* InfoRequest::Importer() const { return mRecord.Read<void*>(hostsdk::FileInfoRecord::kImporter); }

}  // namespace VexiloHost
