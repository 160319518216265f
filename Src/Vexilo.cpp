/*
 * Opens a clip for the host, describes it, and supplies what is needed to decode its frames,
 * singly or asynchronously. OnOpenFile8 fills the container and creates the decode queue,
 * OnGetInfo8 settles the essence descriptor and frame timing, and PrepareEssenceReader combines
 * them into a decoder state when a frame is first wanted. A frame request that comes before the
 * essence descriptor is settled therefore finds no decoder state. OnQuietFile drops the queue and
 * the decoder state but keeps the object and its descriptor, so a later open can carry on with the
 * same importer.
 */
#include "Vexilo.h"

#include <algorithm>
#include <memory>
#include <typeinfo>

#include "AsyncVexilo.h"
#include "HandlerFaults.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "host/services/ExceptionTrace.h"
#include "host/services/TraceLine.h"
#include "host/DescribeClip.h"
#include "host/GetSourceVideo.h"
#include "host/OpenClip.h"
#include "host/AudioHandler.h"
#include "hostsdk/AsyncRecords.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/ResultCodes.h"

#include "Quenza/StreamDecoder.h"
#include "decode/DecoderStateMXF.h"
#include "essence/EssenceDescriptor.h"
#include "essence/FourCharCode.h"
#include "file/mxf/OperationalPattern.h"

namespace Vexilo {
namespace {

const char* FileState(const MediaFileDescriptor& file)
{
    // Completeness is tested first, so a file that reports itself both complete and growing is
    // traced as "complete".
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
        // The constructor is private, which rules out make_unique. The unique_ptr deletes the
        // object if SetStdParms throws.
        std::unique_ptr<Vexilo> importer(new Vexilo());
        importer->SetStdParms(stdParms);
        return importer.release();
    } catch (const std::exception& error) {
        // A true answer rethrows the original exception; otherwise the caller gets null.
        // Exceptions not derived from std::exception pass through without the alert.
        if (Tolvar::ThrowAfterUnhandledExceptionAlert(
                sCreationAlertShown, CreationFailureAlertText(ReadableTypeName(typeid(Vexilo).name()), error.what())))
            throw;
        return nullptr;
    }
}

std::int32_t Vexilo::CreateAndOpen(void* stdParms, std::intptr_t param1, std::intptr_t param2, Vexilo** out)
{
    // The object is owned here during the open, although *out already points to it. Each failing
    // path must therefore clear *out, or the caller would keep a pointer to a deleted object.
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
        // Ownership passes to the caller only at this point; on any other result the unique_ptr
        // deletes the object on return.
        importer.release();
        return result;
    }
    *out = nullptr;
    return result;
}

std::int32_t Vexilo::OnOpenFile8(std::intptr_t param1, std::intptr_t param2)
{
    RaiseHandlerFault(HandlerFaultPoint::kOpenFile);
    OpenClipRequest request{mContainer, mFileReference, mCacheImporterID, mStreamIndex};
    const std::int32_t result = OpenClip(request, hostsdk::AsRecord(param2));
    // These values are written back before the result is tested, so a refused open also leaves
    // them in the object. An exception from OpenClip skips the write-back.
    mFileReference = request.mFileReference;
    mCacheImporterID = request.mCacheImporterID;
    mStreamIndex = request.mStreamIndex;
    if (result != hostsdk::kResultSuccess)
        return result;
    if (param1)
        hostsdk::WriteField<std::uint64_t>(hostsdk::AsRecord(param1), 0, 1);
    // Made only after a successful open, and made anew by each one, which gives a quieted file a
    // queue again. OnCreateAsyncImporter refuses to work without it.
    mDecodeQueue = TVL::CreateIdentifiedDecodeQueue(nullptr, -1, -2, false);
    TraceOpenedClip();
    return hostsdk::kResultSuccess;
}

std::int32_t Vexilo::OnGetInfo8(std::intptr_t param1, std::intptr_t param2)
{
    RaiseHandlerFault(HandlerFaultPoint::kGetInfo);
    InfoImporterFields fields{mEssenceDescriptor, mTicksPerFrame, mEditRate, mDetailsText};
    // Whatever the request settled stays with the importer, also when it fails.
    struct Keep {
        Vexilo& importer;
        InfoImporterFields& fields;
        ~Keep()
        {
            importer.mEssenceDescriptor = fields.mEssenceDescriptor;
            importer.mTicksPerFrame = fields.mTicksPerFrame;
            importer.mEditRate = fields.mEditRate;
            importer.mDetailsText = fields.mDetailsText;
        }
    } keep{*this, fields};
    // A later information request reuses the same handler. Until one has been made, OnImportAudio
    // has nothing to read with.
    if (!mAudioHandler)
        mAudioHandler = std::make_shared<AudioHandler>();
    ClipInfoRequest request{mContainer, fields, mAudioHandler.get(), mFileReference, this, &Vexilo::ReadAudioSamples};
    try {
        return DescribeClip(request, hostsdk::AsRecord(param1), hostsdk::AsRecord(param2));
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "OnGetInfo8", error);
        return hostsdk::kResultBadFile;
    }
}


void Vexilo::TraceOpenedClip() const
{
    static TraceSite site(kTraceVexilo, 6);
    // Leaves before the segments are walked, so an open costs almost nothing while this trace is
    // off.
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
        // A segment without a primary file still gets its line, with path, start and length but no
        // file state or pattern.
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
    // The object's references to the queue and the decoder state go before the clip's files are
    // closed. With mDecoderState null, the next frame request builds a new state instead of
    // returning the old one.
    mDecodeQueue.reset();
    mDecoderState.reset();
    Quenza::StreamDecoder::PurgePoolByID(static_cast<std::int32_t>(mCacheImporterID));
    if (mContainer)
        mContainer->CloseAll();
    return hostsdk::kResultSuccess;
}

std::int32_t Vexilo::OnCreateAsyncImporter(std::intptr_t param1)
{
    // Without a decoder state, or a queue (a quieted file), there is nothing to
    // read asynchronously.
    if (!param1 || !PrepareEssenceReader() || !mDecodeQueue)
        return hostsdk::kResultNoImporter;
    void* record = hostsdk::AsRecord(param1);
    // The object is handed over through the record as a raw pointer; nothing here deletes it
    // afterwards.
    auto* importer = new AsyncVexilo(mDecoderState, mDecodeQueue);
    hostsdk::WriteField<void*>(record, hostsdk::AsyncImporterRecord::kEntryFunction, Importer::AsyncImporter::GetEntryPoint());
    // The record stores an untyped pointer, so the conversion to the base class has to happen
    // before the type is lost. A derived address could differ from the base address that a reader
    // of the field casts back to.
    hostsdk::WriteField<void*>(record, hostsdk::AsyncImporterRecord::kAsyncImporter,
                               static_cast<Importer::AsyncImporter*>(importer));
    return hostsdk::kResultSuccess;
}

bool Vexilo::PrepareEssenceReader()
{
    // An existing state is returned as it is, so changes to the descriptor or timing have no
    // effect until OnQuietFile has dropped it.
    if (mDecoderState)
        return true;
    const MediaFileDescriptorPtr primary = mContainer ? mContainer->GetPrimaryDescriptor() : nullptr;
    if (!primary || !mEssenceDescriptor)
        return false;
    const VideoInfo video = primary->GetVideoInfo();
    Quenza::DecoderStateParameters parameters;
    parameters.mPixelFormat = GetNativePixelFormat();
    parameters.mWidth = video.mStoredWidth;
    parameters.mHeight = video.mStoredHeight;
    parameters.mAspectNumerator = video.mPixelAspectNumerator;
    parameters.mAspectDenominator = video.mPixelAspectDenominator;
    parameters.mCompressionID = video.mDNxHDCompressionID;
    parameters.mCodec = video.mCodecTag;
    // Two codec tags are exchanged for the ones given to the decoder: "mpg2" becomes "mp2i" and
    // "avc " becomes "avci". Any other tag goes through unchanged.
    if (parameters.mCodec == CodecTag("mpg2"))
        parameters.mCodec = CodecTag("mp2i");
    else if (parameters.mCodec == CodecTag("avc "))
        parameters.mCodec = CodecTag("avci");
    parameters.mDecoderParameters = mEssenceDescriptor->mDecoderParameters;
    parameters.mSharedResource = mEssenceDescriptor->GetHeaderBuffer();
    // The longer of the two durations counts: with 100 in the primary file and 250 in the
    // container, the decoder state is created for 250.
    const std::int64_t duration = std::max(video.mDuration, mContainer->GetDuration());
    // The callback below captures this copy rather than the importer, so it stays valid after the
    // importer is deleted and keeps the container alive as long as it exists itself.
    ParentMediaContainerPtr container = mContainer;
    mDecoderState = DecoderStateMXF::Create(
        parameters, mTicksPerFrame, static_cast<std::int32_t>(duration), container,
        [container] { return container->GetEssenceDescriptor(); }, mCacheImporterID);
    return mDecoderState != nullptr;
}

std::int32_t Vexilo::OnGetSourceVideo(std::intptr_t, std::intptr_t param2)
{
    RaiseHandlerFault(HandlerFaultPoint::kGetSourceVideo);
    // The decoder state is built only if GetSourceVideo calls this function. The result of
    // PrepareEssenceReader can be ignored, since a failure shows as a null mDecoderState.
    SourceVideoRequest request{mContainer, mEssenceDescriptor, mTicksPerFrame, mCacheImporterID, [this] {
                                   PrepareEssenceReader();
                                   return mDecoderState;
                               }};
    try {
        return GetSourceVideo(request, hostsdk::AsRecord(param2));
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "OnGetSourceVideo", error);
        return kSourceVideoFailed;
    }
}

std::uint32_t Vexilo::GetNativePixelFormat() const
{
    // The descriptor comes from an information request, so before one has supplied it the answer
    // is kPixelFormatBad even for an open clip.
    if (mContainer && mContainer->GetPrimaryDescriptor() && mEssenceDescriptor)
        return mEssenceDescriptor->mPixelFormat;
    return kPixelFormatBad;
}

}  // namespace Vexilo
