/*
 * Checks the host's open record, copies its fields into the request and has the clip's container
 * build its segment list from the path. The checks run from cheap to costly, and each one guards
 * the read that follows it. From the segment list on, both failure paths close the container
 * before they answer, while the request's fields keep what the record gave them.
 */
#include "host/OpenClip.h"

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "Tolvar/PathUtils.h"
#include "brellcore/debug/DebugDatabase.h"
#include "host/services/ExceptionTrace.h"
#include "host/services/SettingKeys.h"
#include "host/services/Settings.h"
#include "host/services/SuiteCache.h"
#include "host/services/TraceLine.h"
#include "hostsdk/FileManagerSuite.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/Records.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/SuiteNames.h"

namespace Vexilo {
namespace {

const hostsdk::FileManagerSuite* FileManagerSuite()
{
    return static_cast<const hostsdk::FileManagerSuite*>(
        GetSuite(hostsdk::kFileManagerSuite, hostsdk::kFileManagerSuiteVersion));
}

}  // namespace

std::int32_t OpenClip(OpenClipRequest& request, const void* record)
{
    if (!GetDebugFlag(brellcore::debug::DebugDatabase::Instance(), kSettingEnable, true))
        return hostsdk::kResultBadFile;
    if (!record)
        return hostsdk::kResultBadFile;
    const auto* pathText = hostsdk::ReadField<const char16_t*>(record, hostsdk::OpenRecord::kPath);
    if (!pathText)
        return hostsdk::kResultBadFile;
    // The copy runs up to the terminating zero, so the null check has to come first.
    const std::u16string path(pathText);
    if (!Tolvar::PathUtils::ExistsOnDisk(path))
        return hostsdk::kResultBadFile;

    const auto streamIndex = hostsdk::ReadField<std::uint32_t>(record, hostsdk::OpenRecord::kStreamIndex);
    VEXILO_TRACE(kTraceVexilo, 6) << "OnOpenFile " << path << " " << " ioFileOpenRec->inStreamIdx" << ":" << streamIndex
                                  << TraceEnd;
    // Set only once the path is known to exist: a request refused earlier leaves these fields as
    // they were.
    request.mFileReference = hostsdk::ReadField<std::uint64_t>(record, hostsdk::OpenRecord::kFileReference);
    request.mCacheImporterID = hostsdk::ReadField<std::uint32_t>(record, hostsdk::OpenRecord::kCacheImporterId);
    request.mStreamIndex = streamIndex;

    ParentMediaContainer& container = *request.mContainer;
    try {
        if (!container.InitSegmentList(path)) {
            container.CloseAll();
            return hostsdk::kResultSegmentFailed;
        }
        // A host without the file-manager suite simply is not told.
        const hostsdk::FileManagerSuite* fileManager = FileManagerSuite();
        // The count is taken after the segment list is built, and a clip that failed to open
        // reports none.
        if (fileManager && fileManager->setOpenFileCount)
            fileManager->setOpenFileCount(request.mFileReference, container.CountOpenFiles());
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        // Only the MXF library's exceptions are answered here; others pass to the caller with the
        // container not closed.
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "OnOpenFile8", error);
        container.CloseAll();
        return hostsdk::kResultBadFile;
    }
    return hostsdk::kResultSuccess;
}

}  // namespace Vexilo
