/*
 * Turns compressed frames into host frame buffers, using settings fixed when a decoder state is
 * created. CreateDecoderState checks the parameters; a decode then makes an output buffer, borrows
 * a decompressor from the state's pool, and either returns the picture or has a completion file it
 * in the host frame cache. Pass-through requests skip the decompressor and copy the bytes as they
 * are. Processor faults go through a filter that decides whether they become a status or travel
 * on. Leases share ownership of the pool, so an asynchronous decode can finish after its state is
 * gone.
 */
#include "decode/QuenzaDecoderState.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "Quenza/CodecFactory.h"
#include "Quenza/CodecParams.h"
#include "Quenza/DecompressorBase.h"
#include "brellcore/utility/Guid.h"
#include "brellcore/utility/exceptions/ProcessorFault.h"
#include "brellcore/utility/exceptions/SEHFilter.h"
#include "essence/FourCharCode.h"
#include "host/services/TraceLine.h"

namespace Quenza {
namespace {

using Vexilo::FrameBufferRef;

constexpr char kDecompressFaultSite[] = "QuenzaDecoderState::Decompress";

using DecompressorPtr = std::shared_ptr<DecompressorBase>;

// The idle decompressors of one decoder state. Taking one never waits: a burst
// of concurrent decodes grows the pool to the burst's size.
class DecoderPool {
public:
    // Calls Release on the idle decompressors only, so one that is lent out must come back before
    // the pool dies. No lock is taken, because the last owner of the pool is the one destroying
    // it.
    ~DecoderPool()
    {
        for (const DecompressorPtr& decompressor : mIdle)
            decompressor->Release();
    }
    // Returns null instead of waiting when nothing is idle, and the caller then makes a new
    // decompressor. Taking from the front while Give appends at the back rotates use among the
    // idle ones.
    DecompressorPtr Take()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mIdle.empty())
            return nullptr;
        DecompressorPtr decompressor = std::move(mIdle.front());
        mIdle.pop_front();
        return decompressor;
    }
    // The pool has no upper limit: what is given back stays until the pool is destroyed. The
    // caller must be finished with the decompressor, as another thread may take it at once.
    void Give(DecompressorPtr decompressor)
    {
        if (!decompressor)
            return;
        std::lock_guard<std::mutex> lock(mMutex);
        mIdle.push_back(std::move(decompressor));
    }
    std::size_t Size() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mIdle.size();
    }

private:
    mutable std::mutex mMutex;
    std::deque<DecompressorPtr> mIdle;
};


// A decompressor taken from a state's pool, given back when the lease ends.
class DecompressorLease {
public:
    DecompressorLease(std::shared_ptr<DecoderPool> pool, DecompressorPtr decompressor)
        : mPool(std::move(pool)), mDecompressor(std::move(decompressor))
    {
    }
    // The body runs before the members are destroyed, so the pool is still held and receives the
    // decompressor, even when this lease is the pool's last owner.
    ~DecompressorLease() { GiveBack(); }
    // Gives the decompressor back to the pool now (once).
    void GiveBack()
    {
        // Moving the pointer out leaves it null, so a later call, including the one from the
        // destructor, gives nothing back twice.
        if (mPool && mDecompressor)
            mPool->Give(std::move(mDecompressor));
        mDecompressor.reset();
    }
    DecompressorLease(const DecompressorLease&) = delete;
    DecompressorLease& operator=(const DecompressorLease&) = delete;
    DecompressorBase* Get() const { return mDecompressor.get(); }

private:
    std::shared_ptr<DecoderPool> mPool;
    DecompressorPtr mDecompressor;
};

class PrivateDecoderState final : public DecoderState {
public:
    PrivateDecoderState(const DecoderStateParameters& parameters, std::uint32_t cacheImporterID)
        : mGuid(brellcore::utility::Guid::CreateUnique()), mParameters(parameters), mCacheImporterID(cacheImporterID)
    {
    }

    bool DecompressBuffer(Vexilo::FrameBufferHandle& out,
                          const std::shared_ptr<brellcore::utility::RecycledMemory>& block, std::uint32_t frame,
                          const std::uint32_t* size, std::uint32_t pixelFormat, bool passThrough,
                          bool asynchronous) override
    {
        // A null block becomes null data of size 0, which DecompressFrame refuses on both the
        // pass-through and the decoding path.
        const std::uint8_t* data = block ? block->Buffer() : nullptr;
        return DecompressFrame(out, data, data ? block->Size() : 0, frame, size, pixelFormat, passThrough,
                               asynchronous);
    }
    bool DecompressFrame(Vexilo::FrameBufferHandle& out, const std::uint8_t* data, std::uint64_t size,
                         std::uint32_t frame, const std::uint32_t* pictureSize, std::uint32_t pixelFormat,
                         bool passThrough, bool asynchronous) override;
    bool DecompressBufferIntoCache(const std::shared_ptr<brellcore::utility::RecycledMemory>& block,
                                   std::uint32_t frame, const std::uint32_t* size, std::uint32_t pixelFormat,
                                   bool passThrough) override
    {
        const std::uint8_t* data = block ? block->Buffer() : nullptr;
        return DecompressIntoCache(data, data ? block->Size() : 0, frame, size, pixelFormat, passThrough);
    }
    bool DecompressIntoCache(const std::uint8_t* data, std::uint64_t size, std::uint32_t frame,
                             const std::uint32_t* pictureSize, std::uint32_t pixelFormat, bool passThrough) override
    {
        // For a real decode this stays null, because the completion files the picture later; true
        // then means only that the decode was accepted. For a pass-through, the returned reference
        // is dropped at the end of this scope.
        Vexilo::FrameBufferHandle out = nullptr;
        const bool done = DecompressFrame(out, data, size, frame, pictureSize, pixelFormat, passThrough, true);
        // A pass-through frame comes back; the cache holds its own reference.
        FrameBufferRef given(out);
        return done;
    }
    void GetIdentifier(std::uint8_t out[16]) const override { brellcore::utility::Guid::GuidToBytes(mGuid, out); }
    std::uint32_t GetCacheImporterID() const override { return mCacheImporterID; }

    void SetDNxHDFrameSize(std::uint32_t size) { mDNxHDFrameSize = size; }
    // Gives 0 before the first decode without creating the pool.
    std::size_t IdleCount() const { return mDecoderPool ? mDecoderPool->Size() : 0; }

private:
    // The pool, made on the first decode; concurrent first decodes make one.
    const std::shared_ptr<DecoderPool>& Pool()
    {
        std::call_once(mPoolOnce, [this] { mDecoderPool = std::make_shared<DecoderPool>(); });
        return mDecoderPool;
    }
    // An idle decompressor, else a new one; empty when the factory fails, which
    // leaves the pool as it was so that a later decode asks the factory again.
    DecompressorPtr AcquireDecompressor();
    // Makes and initialises a decompressor without touching the pool; it joins the pool only when
    // it is given back after use.
    DecompressorPtr MakeDecompressor() const;
    bool PassThrough(Vexilo::FrameBufferRef buffer, const std::uint8_t* data, std::uint64_t size,
                     std::uint32_t frame, Vexilo::FrameBufferHandle& out) const;

    // The identity, parameters and importer identifier never change after construction, so
    // concurrent decodes read them without a lock.
    const brellcore::utility::Guid mGuid;
    const DecoderStateParameters mParameters;
    const std::uint32_t mCacheImporterID;
    std::uint32_t mDNxHDFrameSize = 0;
    std::once_flag mPoolOnce;
    // Shared rather than owned outright, so that leases held by running decodes keep the pool
    // alive beyond this state.
    std::shared_ptr<DecoderPool> mDecoderPool;
};

DecompressorPtr PrivateDecoderState::MakeDecompressor() const
{
    DecompressorPtr decompressor;
    if (CodecFactory::MakeDecompressor(mParameters.mCodec, decompressor) != 0 || !decompressor)
        return nullptr;
    // Codecs other than those named below are initialised with default codec parameters. The two
    // intra codecs get the importer identifier, DNxHD its pixel format and compression ID.
    CodecParams codecParams;
    if (mParameters.mCodec == kCodecDNxHD)
        codecParams = MakeDNxHDCodecParams(mParameters.mPixelFormat, mParameters.mCompressionID, 1, 0);
    else if (mParameters.mCodec == kCodecAVCIntra || mParameters.mCodec == kCodecMPEG2Intra)
        codecParams = MakeMCIntraCodecParams(mCacheImporterID);
    // The shared resource is set before Initialize, so it is already in place when the
    // decompressor sets itself up.
    if (decompressor->WantsSharedResource() && mParameters.mSharedResource)
        decompressor->SetSharedResource(mParameters.mSharedResource);
    decompressor->Initialize(mParameters.mWidth, mParameters.mHeight, mParameters.mPixelFormat, codecParams,
                             mParameters.mDecoderParameters);
    return decompressor;
}

DecompressorPtr PrivateDecoderState::AcquireDecompressor()
{
    // Reuse comes first; the factory is asked only when the pool is empty at this moment, which
    // happens on the first decode and whenever more decodes overlap than before.
    if (DecompressorPtr idle = Pool()->Take())
        return idle;
    DecompressorPtr made = MakeDecompressor();
    if (!made) {
        VEXILO_TRACE(Vexilo::kTraceVexilo, 1)
            << "No decompressor for codec " << Vexilo::CodecTagText(mParameters.mCodec) << Vexilo::TraceEnd;
    }
    return made;
}

// Takes the buffer by value, so a refused frame disposes it on return. A size equal to the
// capacity still fits.
bool PrivateDecoderState::PassThrough(Vexilo::FrameBufferRef buffer, const std::uint8_t* data, std::uint64_t size,
                                      std::uint32_t frame, Vexilo::FrameBufferHandle& out) const
{
    std::uint64_t capacity = 0;
    std::uint8_t* pixels = Vexilo::GetWritablePixels(buffer.Get(), capacity);
    // A frame larger than the buffer made for it is refused, not cut: the host
    // would decode the cut bytes as a damaged frame.
    if (!pixels || !data || size > capacity) {
        VEXILO_TRACE(Vexilo::kTraceVexilo, 1) << "Frame " << frame << " of " << size
                                              << " bytes does not fit its frame buffer of " << capacity << " bytes"
                                              << Vexilo::TraceEnd;
        return false;
    }
    std::memcpy(pixels, data, static_cast<std::size_t>(size));
    // Filing comes before Release, which empties the local reference. The cache result does not
    // change the return value, since the caller receives the filled buffer either way.
    Vexilo::FileFrameInCache(mCacheImporterID, buffer.Get(), frame);
    out = buffer.Release();
    return true;
}

// A synchronous decode hands the picture over in out and does not file it; an asynchronous one
// leaves out null and delivers through the cache; a pass-through does both. pictureSize holds
// width, then height.
bool PrivateDecoderState::DecompressFrame(Vexilo::FrameBufferHandle& out, const std::uint8_t* data,
                                          std::uint64_t size, std::uint32_t frame, const std::uint32_t* pictureSize,
                                          std::uint32_t pixelFormat, bool passThrough, bool asynchronous)
{
    // Cleared first, so that each failing path leaves the caller a null handle.
    out = nullptr;
    if (!pictureSize)
        return false;
    // The bad format stands for "use the format of this state".
    if (pixelFormat == Vexilo::kPixelFormatBad)
        pixelFormat = mParameters.mPixelFormat;
    // A decoded picture is written whole by the decompressor (rows it has no
    // samples for are made black), and a failed one is either dropped or
    // filled with the error colour, so its buffer is not cleared first;
    // passed-through bytes may fill only part of theirs.
    Vexilo::FrameBufferRef buffer =
        passThrough ? Vexilo::MakeVideoFrameBuffer(pixelFormat, pictureSize[0], pictureSize[1],
                                                   mParameters.mAspectNumerator, mParameters.mAspectDenominator)
                    : Vexilo::MakeUnclearedVideoFrameBuffer(pixelFormat, pictureSize[0], pictureSize[1],
                                                            mParameters.mAspectNumerator,
                                                            mParameters.mAspectDenominator);
    if (!buffer)
        return false;
    if (passThrough)
        return PassThrough(std::move(buffer), data, size, frame, out);

    DecompressorPtr decompressor = AcquireDecompressor();
    if (!decompressor)
        return false;
    if (!data || size == 0) {
        // No lease exists yet, so these early exits return the decompressor by hand. If its
        // pointer were merely dropped, the pool could neither reuse it nor call Release on it.
        Pool()->Give(std::move(decompressor));
        return false;
    }
    Quenza::PictureBuffer target;
    if (!Vexilo::GetDecodeTarget(buffer.Get(), target)) {
        Pool()->Give(std::move(decompressor));
        return false;
    }

    if (asynchronous) {
        // The completion keeps the buffer and the decompressor until the decode
        // ends; only then does the decompressor go back to the pool, so no other
        // decode can take it while it still works. The decompressor copies the
        // input it needs, so the caller's bytes may go when this returns.
        auto lease = std::make_shared<DecompressorLease>(Pool(), decompressor);
        // A FrameBufferRef cannot be copied, so it sits behind a shared pointer, which lets the
        // completion be copied while all copies refer to one buffer.
        auto held = std::make_shared<Vexilo::FrameBufferRef>(std::move(buffer));
        // Copied into a local so the completion does not capture the state, which may be gone by
        // the time it runs.
        const std::uint32_t cacheImporterID = mCacheImporterID;
        DecodeCompletion completion = [lease, held, cacheImporterID, frame](std::int32_t status) {
            // A failed decode is filed too, as a solid picture: LevelColour(0) is 0xFFFF0000,
            // opaque red. A later lookup then finds the error picture under this frame number.
            if (status != 0)
                Vexilo::FillFrameBuffer(held->Get(), Vexilo::LevelColour(0));
            Vexilo::FileFrameInCache(cacheImporterID, held->Get(), frame);
            // Both are let go explicitly, after filing, so a copy of the completion that lives on
            // holds back neither the buffer nor the decompressor.
            held->Reset();
            lease->GiveBack();
        };
        std::int32_t status;
        try {
            // Raised inside the try block, so an armed fault takes the same way through the filter
            // as one from the decompressor.
            brellcore::utility::exceptions::RaiseArmedProcessorFault(kDecompressFaultSite);
            // The local pointer was copied, not moved, into the lease, so the decompressor stays
            // alive through this call even if the completion runs before it returns.
            status = decompressor->DecompressAsync(data, static_cast<std::size_t>(size), target, completion);
        } catch (const brellcore::utility::exceptions::ProcessorFault& fault) {
            if (brellcore::utility::exceptions::InternalHiddenFilterWindowsSEHException(
                    fault.Code(), "QuenzaDecoderState", 169, "Quenza::DecompressPixelsGuardedAsync") !=
                brellcore::utility::exceptions::kExceptionExecuteHandler)
                throw;
            // A non-zero status makes the call return false. If the completion never ran,
            // destroying its last copy still returns the decompressor through the lease and
            // disposes the buffer.
            status = 4;
        }
        return status == 0;
    }

    // From here the lease covers each way out, including a fault that is thrown on, and returns
    // the decompressor to the pool.
    DecompressorLease lease(Pool(), std::move(decompressor));
    const std::int32_t status =
        DecompressPixelsGuarded(*lease.Get(), data, static_cast<std::size_t>(size), buffer.Get());
    if (status != 0)
        return false;
    out = buffer.Release();
    return true;
}

// Common body of the two public guarded calls; synchronousForm picks the decompressor method,
// while line and function only tell the filter where the fault was met. A buffer without a decode
// target is rejected before the decompressor is touched.
std::int32_t Guarded(DecompressorBase& decompressor, const std::uint8_t* data, std::size_t size,
                     Vexilo::FrameBufferHandle buffer, bool synchronousForm, int line, const char* function)
{
    namespace exceptions = brellcore::utility::exceptions;
    Quenza::PictureBuffer target;
    if (!Vexilo::GetDecodeTarget(buffer, target))
        return kStatusInvalidArgument;
    try {
        exceptions::RaiseArmedProcessorFault(kDecompressFaultSite);
        return synchronousForm ? decompressor.DecompressSynchronous(data, size, target)
                               : decompressor.Decompress(data, size, target);
    } catch (const exceptions::ProcessorFault& fault) {
        // A fault the filter does not want handled is rethrown unchanged; otherwise the caller
        // sees it as an ordinary status.
        if (exceptions::InternalHiddenFilterWindowsSEHException(fault.Code(), "QuenzaDecoderState", line, function) !=
            exceptions::kExceptionExecuteHandler)
            throw;
        return kStatusProcessorFault;
    }
}

}  // namespace

std::int32_t DecompressPixelsGuarded(DecompressorBase& decompressor, const std::uint8_t* data, std::size_t size,
                                     Vexilo::FrameBufferHandle buffer)
{
    return Guarded(decompressor, data, size, buffer, false, 134, "Quenza::DecompressPixelsGuarded");
}

// Differs from DecompressPixelsGuarded in calling DecompressSynchronous and in the place it
// reports to the filter.
std::int32_t DecompressPixelsGuardedSynchronous(DecompressorBase& decompressor, const std::uint8_t* data,
                                                std::size_t size, Vexilo::FrameBufferHandle buffer)
{
    return Guarded(decompressor, data, size, buffer, true, 202, "Quenza::DecompressPixelsGuardedSynchronous");
}

// Width and height must be non-zero for each codec, but the compression ID is checked for DNxHD
// alone. dnxFrameSize stays 0 for other codecs and on failure.
bool ValidateDecoderParameters(const DecoderStateParameters& parameters, std::uint32_t& dnxFrameSize)
{
    dnxFrameSize = 0;
    if (parameters.mWidth == 0 || parameters.mHeight == 0)
        return false;
    if (parameters.mCodec != kCodecDNxHD)
        return true;
    if (!GetIsValidCompressionID(parameters.mCompressionID))
        return false;
    dnxFrameSize =
        GetCompressedFrameSizeFromCompressionID(parameters.mCompressionID, parameters.mWidth, parameters.mHeight);
    return true;
}

// Returns null for an importer identifier of 0 or for parameters that fail the check, so callers
// must test the result before decoding.
std::shared_ptr<DecoderState> CreateDecoderState(const DecoderStateParameters& parameters,
                                                 std::uint32_t cacheImporterID)
{
    std::uint32_t dnxFrameSize = 0;
    if (cacheImporterID == 0 || !ValidateDecoderParameters(parameters, dnxFrameSize))
        return nullptr;
    auto state = std::make_shared<PrivateDecoderState>(parameters, cacheImporterID);
    state->SetDNxHDFrameSize(dnxFrameSize);
    return state;
}

// A DecoderState of another class counts as 0. Starting from an empty pool, three overlapping
// decodes that have all given back their decompressors leave 3, while three run strictly one after
// another leave 1.
std::size_t IdleDecompressorCount(const DecoderState& state)
{
    const auto* own = dynamic_cast<const PrivateDecoderState*>(&state);
    return own ? own->IdleCount() : 0;
}

}  // namespace Quenza
