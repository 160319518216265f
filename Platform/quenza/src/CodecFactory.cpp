/*
 * Turns a codec tag into a decompressor: a maker installed for tests answers first, otherwise
 * FindIntraCodec decides.
 */
#include "Quenza/CodecFactory.h"

#include <mutex>

#include "IntraDecompressor.h"

namespace Quenza {

DecompressorBase::~DecompressorBase() = default;

namespace {

std::mutex& MakerLock()
{
    static std::mutex lock;
    return lock;
}

CodecFactory::Maker& TestMaker()
{
    static CodecFactory::Maker maker;
    return maker;
}

}  // namespace

std::shared_ptr<DecompressorBase> CodecFactory::MakeDecompressor(std::uint32_t codecType)
{
    Maker maker;
    {
        // The maker is copied under the lock and called after its release, so it may call
        // SetMakerForTesting itself without a deadlock.
        std::lock_guard<std::mutex> hold(MakerLock());
        maker = TestMaker();
    }
    if (maker)
        return maker(codecType);
    const IntraCodec* codec = FindIntraCodec(codecType);
    if (!codec)
        return nullptr;
    return std::make_shared<IntraDecompressor>(*codec);
}

std::int32_t CodecFactory::MakeDecompressor(std::uint32_t codecType, std::shared_ptr<DecompressorBase>& out)
{
    // Overwrites out on failure too, leaving it null.
    out = MakeDecompressor(codecType);
    return out ? kStatusOK : kStatusUnsupported;
}

// Does not ask an installed test maker, so its answer can differ from what MakeDecompressor
// returns.
bool CodecFactory::IsSupportedCodec(std::uint32_t codecType) { return FindIntraCodec(codecType) != nullptr; }

void CodecFactory::SetMakerForTesting(Maker maker)
{
    std::lock_guard<std::mutex> hold(MakerLock());
    TestMaker() = std::move(maker);
}

}  // namespace Quenza
