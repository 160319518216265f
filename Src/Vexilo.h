#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "MXF/SDK/Types/Rational.h"
#include "SelvImportModule.h"
#include "Tevlon/IdentifiedDecodeQueue.h"
#include "cards/ParentMediaContainer.h"
#include "essence/IEssenceDescriptorSupport.h"

namespace Vexilo {

class AudioHandler;
class DecoderStateMXF;
class EssenceDescriptor;

// The per-file importer object that the host keeps in its records: made by the
// first open or file-information request of a file, opened by selector 39,
// quieted by selector 8 and deleted by selector 9.
//
// Its fields are read and written on the host's selector threads without a
// lock. Asynchronous requests hold the clip, the decoder state and the decode
// queue by shared pointers of their own, so quieting the file only drops the
// object's references: what a running request uses stays alive until it ends.
class Vexilo : public SelvImportModule<Vexilo>, public IEssenceDescriptorSupport {
public:
    ~Vexilo() override;
    void SetStdParms(void* stdParms) override;
    void* StdParms() const { return mStdParms; }

    // A new importer object, or null when constructing it failed (the host's
    // alert for that is shown once per process and may ask to rethrow).
    static Vexilo* CreateImportModule(void* stdParms);
    // Creates an object and opens the file; the object is deleted again and *out
    // set to null when the open fails or throws. *out receives the object at once.
    static std::int32_t CreateAndOpen(void* stdParms, std::intptr_t param1, std::intptr_t param2, Vexilo** out);

    // Selector 39: 0, 2 (refused, missing or not readable as MXF) or 31 (a file
    // of the clip does not open).
    std::int32_t OnOpenFile8(std::intptr_t param1, std::intptr_t param2);
    // Selector 8: drops the decode queue and the decoder state and closes the
    // clip's files; the object stays for a later open. Always 0.
    std::int32_t OnQuietFile(std::intptr_t param1);
    std::int32_t OnGetInfo8(std::intptr_t param1, std::intptr_t param2);
    // Selector 25 (VexiloAudio.cpp): 0, 1 (beyond the clip's end or no audio), or
    // the code of a failed read.
    std::int32_t OnImportAudio(std::intptr_t param1, std::intptr_t param2);
    // The audio handler's reader over the importer's clip; 5 without an importer.
    static std::int32_t ReadAudioSamples(Vexilo* importer, AudioHandler& handler, std::int64_t position,
                                         std::uint32_t frames, std::uint8_t* buffer, std::uint32_t& framesRead);
    // Selector 46: 5 while no decoder state can be prepared.
    std::int32_t OnCreateAsyncImporter(std::intptr_t param1);
    // Selector 47: one frame now. 0, 5 or 28.
    std::int32_t OnGetSourceVideo(std::intptr_t param1, std::intptr_t param2);

    // Makes the clip's decoder state on the first frame request; true when the
    // object has one afterwards.
    bool PrepareEssenceReader();
    // The essence descriptor's native pixel format, or "badf" without a clip.
    std::uint32_t GetNativePixelFormat() const;

    // What an essence descriptor may ask of the clip's primary file while it
    // analyses it; "nothing" when the clip has no file.
    bool GetFrameInfo(std::int64_t frame, std::uint64_t& size, std::uint64_t& offset) override;
    bool RawMediaRead(void* buffer, std::uint64_t count, std::uint64_t offset) override;
    void ReadDataTrackPacket(std::unique_ptr<MXF::SDK::KLV::Packet>& packet, std::int64_t editUnit) override;
    void GetMediaFilePath(std::u16string& path) override;
    std::uint32_t GetEditUnitByteCount() override;
    bool LocateP2DescriptiveMetadata(std::string& xml) override;
    bool LocateGlobalHDRData() override;
    bool GetHDRMasterData(std::uint8_t& pqFlag, float primaries[6], float whitePoint[2]) override;

    const ParentMediaContainerPtr& GetContainer() const { return mContainer; }
    const TVL::IdentifiedDecodeQueuePtr& GetDecodeQueue() const { return mDecodeQueue; }
    const std::shared_ptr<DecoderStateMXF>& GetDecoderState() const { return mDecoderState; }
    std::uint64_t GetFileReference() const { return mFileReference; }
    std::uint32_t GetCacheImporterID() const { return mCacheImporterID; }
    std::uint32_t GetStreamIndex() const { return mStreamIndex; }

private:
    Vexilo();

    // One line per segment of the opened clip, for the host's trace.
    void TraceOpenedClip() const;

    void* mStdParms = nullptr;
    std::uint64_t mFileReference = 0;
    std::uint32_t mCacheImporterID = 0;
    std::uint32_t mStreamIndex = 0;
    std::shared_ptr<EssenceDescriptor> mEssenceDescriptor;
    std::int64_t mTicksPerFrame = 1;
    MXF::SDK::Types::Rational mEditRate{1, 1};
    std::u16string mDetailsText;
    std::shared_ptr<class AudioHandler> mAudioHandler;  // made by the first file-information request
    ParentMediaContainerPtr mContainer;
    std::shared_ptr<DecoderStateMXF> mDecoderState;
    TVL::IdentifiedDecodeQueuePtr mDecodeQueue;
    // Frames copied before the current file and frames of the current file, while
    // a clip is copied.
    std::uint64_t mCopiedFrames = 0;
    std::uint64_t mCurrentFileFrames = 0;
};

}  // namespace Vexilo
