// The importer's audio: selector 25 and the reader the audio handler reads the
// clip through.
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "Vexilo.h"
#include "host/ClipAudioReader.h"
#include "host/ImportAudio.h"
#include "host/services/ExceptionTrace.h"
#include "hostsdk/Records.h"

namespace Vexilo {
namespace {

constexpr std::int32_t kNoAudioConfigured = 1;

}  // namespace

std::int32_t Vexilo::OnImportAudio(std::intptr_t, std::intptr_t param2)
{
    // The handler is created by OnGetInfo8, so audio requested before that is answered with 1 and
    // the record is left untouched.
    if (!mAudioHandler)
        return kNoAudioConfigured;
    try {
        return ImportAudio(*mAudioHandler, this, hostsdk::AsRecord(param2));
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "OnImportAudio", error);
        // The read may have broken off partway, so the handler's earlier position is replaced by
        // -1 instead of being kept.
        mAudioHandler->SetCurrentPosition(-1);
        return kClipAudioUnreadable;
    }
}

std::int32_t Vexilo::ReadAudioSamples(Vexilo* importer, AudioHandler& handler, std::int64_t position,
                                      std::uint32_t frames, std::uint8_t* buffer, std::uint32_t& framesRead)
{
    // Cleared first, so that the early return below reports no frames. The function is static
    // because OnGetInfo8 passes it on as a plain function pointer, with the importer as an
    // argument.
    framesRead = 0;
    if (!importer || !importer->mContainer)
        return kClipAudioUnreadable;
    return ReadClipAudio(*importer->mContainer, handler, position, frames, buffer, framesRead);
}

}  // namespace Vexilo
