#include "Vexilo.h"

#include <memory>
#include <typeinfo>

#include "HandlerFaults.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "Tolvar/PathUtils.h"
#include "brellcore/debug/DebugDatabase.h"
#include "host/ExceptionTrace.h"
#include "host/SettingKeys.h"
#include "host/Settings.h"
#include "host/SuiteCache.h"
#include "host/TraceLine.h"
#include "hostsdk/FileManagerSuite.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/SuiteNames.h"

#include "essence/EssenceDescriptor.h"
#include "essence/FourCharCode.h"
#include "file/OperationalPattern.h"

namespace Vexilo {
namespace {

const hostsdk::FileManagerSuite* FileManagerSuite()
{
    return static_cast<const hostsdk::FileManagerSuite*>(
        GetSuite(hostsdk::kFileManagerSuite, hostsdk::kFileManagerSuiteVersion));
}

const char* FileState(const MediaFileDescriptor& file)
{
    if (file.IsComplete())
        return "complete";
    return file.IsGrowing() ? "growing" : "incomplete";
}

}  // namespace

Vexilo::Vexilo() : mContainer(std::make_shared<ParentMediaContainer>())
{
    RaiseHandlerFault(HandlerFaultPoint::kConstruct);
}

Vexilo::~Vexilo() = default;

void Vexilo::SetStdParms(void* stdParms) { mStdParms = stdParms; }

Vexilo* Vexilo::CreateImportModule(void* stdParms)
{
    try {
        std::unique_ptr<Vexilo> importer(new Vexilo());
        importer->SetStdParms(stdParms);
        return importer.release();
    } catch (const std::exception& error) {
        if (Tolvar::ThrowAfterUnhandledExceptionAlert(
                sCreationAlertShown, CreationFailureAlertText(ReadableTypeName(typeid(Vexilo).name()), error.what())))
            throw;
        return nullptr;
    }
}

std::int32_t Vexilo::CreateAndOpen(void* stdParms, std::intptr_t param1, std::intptr_t param2, Vexilo** out)
{
    std::unique_ptr<Vexilo> importer(CreateImportModule(stdParms));
    *out = importer.get();
    if (!importer)
        return hostsdk::kResultNoImporterCreated;
    std::int32_t result;
    try {
        result = importer->OnOpenFile8(param1, param2);
    } catch (...) {
        // The object goes with the failed open; the host never sees it.
        *out = nullptr;
        throw;
    }
    if (result == hostsdk::kResultSuccess) {
        importer.release();
        return result;
    }
    *out = nullptr;
    return result;
}

std::int32_t Vexilo::OnOpenFile8(std::intptr_t param1, std::intptr_t param2)
{
    RaiseHandlerFault(HandlerFaultPoint::kOpenFile);
    if (!GetDebugFlag(brellcore::debug::DebugDatabase::Instance(), kSettingEnable, true))
        return hostsdk::kResultBadFile;
    const void* record = hostsdk::AsRecord(param2);
    if (!record)
        return hostsdk::kResultBadFile;
    const auto* pathText = hostsdk::ReadField<const char16_t*>(record, hostsdk::OpenRecord::kPath);
    if (!pathText)
        return hostsdk::kResultBadFile;
    const std::u16string path(pathText);
    if (!Tolvar::PathUtils::ExistsOnDisk(path))
        return hostsdk::kResultBadFile;

    const auto streamIndex = hostsdk::ReadField<std::uint32_t>(record, hostsdk::OpenRecord::kStreamIndex);
    VEXILO_TRACE(kTraceVexilo, 6) << "OnOpenFile " << path << " " << " ioFileOpenRec->inStreamIdx" << ":" << streamIndex
                                  << TraceEnd;
    mFileReference = hostsdk::ReadField<std::uint64_t>(record, hostsdk::OpenRecord::kFileReference);
    mCacheImporterID = hostsdk::ReadField<std::uint32_t>(record, hostsdk::OpenRecord::kCacheImporterId);
    mStreamIndex = streamIndex;

    try {
        if (!mContainer->InitSegmentList(path)) {
            // Nothing of a clip that did not open stays open.
            mContainer->CloseAll();
            return hostsdk::kResultSegmentFailed;
        }
        // A host without the file-manager suite simply is not told.
        const hostsdk::FileManagerSuite* fileManager = FileManagerSuite();
        if (fileManager && fileManager->setOpenFileCount)
            fileManager->setOpenFileCount(mFileReference, mContainer->CountOpenFiles());
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "OnOpenFile8", error);
        mContainer->CloseAll();
        return hostsdk::kResultBadFile;
    }

    if (param1)
        hostsdk::WriteField<std::uint64_t>(hostsdk::AsRecord(param1), 0, 1);
    mDecodeQueue = TVL::CreateIdentifiedDecodeQueue(nullptr, -1, -2, false);
    TraceOpenedClip();
    return hostsdk::kResultSuccess;
}

void Vexilo::TraceOpenedClip() const
{
    static TraceSite site(kTraceVexilo, 6);
    if (!site.Enabled())
        return;
    const MediaSegmentList& segments = mContainer->GetSegments();
    TraceLine(site) << "Opened clip: " << segments.size() << " segment(s), " << mContainer->CountOpenFiles()
                    << " open file(s)" << TraceEnd;
    std::size_t number = 0;
    for (const MediaSegmentPtr& segment : segments) {
        ++number;
        const MediaFileDescriptorPtr file = segment->GetPrimary();
        TraceLine line(site);
        line << "Segment " << number << ": " << segment->GetPath() << ", start " << segment->GetStartPosition()
             << ", length " << segment->GetSegmentDuration();
        if (file) {
            line << ", " << FileState(*file) << ", RIP " << (file->HasRIP() ? "present" : "absent");
            const std::u16string pattern = file->GetOperationalPatternLabel();
            if (!pattern.empty())
                line << ", " << GetOperationalPatternDescription(pattern);
        }
        line << TraceEnd;
    }
}

std::int32_t Vexilo::OnQuietFile(std::intptr_t)
{
    VEXILO_TRACE(kTraceVexilo, 7) << "OnQuietFile() called" << TraceEnd;
    mDecodeQueue.reset();
    mDecoderState.reset();
    if (mContainer)
        mContainer->CloseAll();
    return hostsdk::kResultSuccess;
}

std::int32_t Vexilo::OnCreateAsyncImporter(std::intptr_t)
{
    // Without a decoder state there is nothing to read asynchronously; the
    // asynchronous importer itself comes with the asynchronous reads.
    PrepareEssenceReader();
    return hostsdk::kResultNoImporter;
}

bool Vexilo::PrepareEssenceReader()
{
    if (mDecoderState)
        return true;
    if (!mContainer || !mContainer->GetPrimaryDescriptor() || !mEssenceDescriptor)
        return false;
    // Decoder states come with the frame reads.
    return mDecoderState != nullptr;
}

std::uint32_t Vexilo::GetNativePixelFormat() const
{
    if (mContainer && mContainer->GetPrimaryDescriptor() && mEssenceDescriptor)
        return mEssenceDescriptor->mPixelFormat;
    return kPixelFormatBad;
}

}  // namespace Vexilo
