// The synchronous GOP decode of a media file: a member of the media file
// descriptor, defined here with the GOP decoder it drives.
#include "brellcore/threads/Gate.h"
#include "decode/GOPDecoder.h"
#include "essence/EssenceDescriptor.h"
#include "file/MediaFileDescriptor.h"

namespace Vexilo {

using brellcore::threads::RecursiveMutexLock;

namespace {

constexpr int kGateTimeoutMilliseconds = 2000;
constexpr std::uint32_t kGateTimedOut = 0x200f0002;

}  // namespace

std::uint32_t MediaFileDescriptor::PassThroughGate(brellcore::threads::Gate& gate, int milliseconds)
{
    return gate.PassThrough(milliseconds) ? 0 : kGateTimedOut;
}

void* MediaFileDescriptor::DecodeGOPForFrame(std::int32_t frame, const std::uint32_t* size,
                                             std::uint32_t cacheImporterID,
                                             const std::shared_ptr<MediaFileDescriptor>& self,
                                             const std::shared_ptr<EssenceDescriptor>& essenceDescriptor)
{
    if (!essenceDescriptor || !size)
        return nullptr;
    std::shared_ptr<brellcore::threads::Gate> gate;
    {
        RecursiveMutexLock lock(mGOPLock, "DecodeGOPForFrame");
        const auto found = mWaitingGates.find(frame);
        if (found == mWaitingGates.end()) {
            gate = std::make_shared<brellcore::threads::Gate>(false);
            gate->Close();
            mWaitingGates.emplace(frame, gate);
        } else {
            gate = found->second;
        }
    }

    GOPDecoder decoder(essenceDescriptor, cacheImporterID, self, size, true);
    const std::uint32_t status = decoder.ReadGOP(frame, true);
    if (status == kGOPFrameInFlight)
        PassThroughGate(*gate, kGateTimeoutMilliseconds);
    else if (status == kGOPDone || status == kGOPNothingToDo)
        decoder.DecodeGOP();
    {
        // A gate nobody else holds any more would only make later decodes of the
        // GOP believe that a synchronous caller waits.
        RecursiveMutexLock lock(mGOPLock, "DecodeGOPForFrame");
        const auto found = mWaitingGates.find(frame);
        if (found != mWaitingGates.end() && found->second == gate && gate.use_count() == 2)
            mWaitingGates.erase(found);
    }

    return LookupCachedFrame(cacheImporterID, frame, size[0], size[1], essenceDescriptor->mPixelFormat).Release();
}

}  // namespace Vexilo
