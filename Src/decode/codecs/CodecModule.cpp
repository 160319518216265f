// The codec module: the host's codec library behind the plug-in's CodecLibrary
// interface. Loaded by the plug-in on the first decode; it exports one function.
#include "Quenza/CodecFactory.h"
#include "Quenza/CodecParams.h"
#include "Quenza/StreamDecoder.h"
#include "decode/CodecLibrary.h"

namespace {

// Passes each call unchanged to one Quenza::StreamDecoder. It keeps no state beyond that pointer,
// so any order of calls that matters is the wrapped decoder's.
class QuenzaStreamDecoder final : public Vexilo::CodecStreamDecoder {
public:
    // The decoder must not be null, because the methods use it without a check;
    // CreateStreamDecoder sees to that.
    explicit QuenzaStreamDecoder(std::shared_ptr<Quenza::StreamDecoder> decoder) : mDecoder(std::move(decoder)) {}

    void SetChromaFormat(std::int32_t chromaFormat) override { mDecoder->SetChromaFormat(chromaFormat); }
    void SetUseFrameSpoofing(bool on) override { mDecoder->SetUseFrameSpoofing(on); }
    void SetCompressedBuffer(std::shared_ptr<brellcore::utility::RecycledMemory> buffer) override
    {
        // Moved on, so this wrapper keeps no reference of its own to the compressed bytes.
        mDecoder->SetCompressedBuffer(std::move(buffer));
    }
    void SetInfo(std::uint64_t size) override { mDecoder->SetInfo(size); }
    void FlushCache() override { mDecoder->FlushCache(); }
    void SetSPSData(const std::uint8_t* data, std::size_t size) override { mDecoder->SetSPSData(data, size); }
    bool FindSequenceHeader() override { return mDecoder->FindSequenceHeader(); }
    bool ProcessSequenceHeader() override { return mDecoder->ProcessSequenceHeader(); }
    // Can be const because a const shared_ptr still gives access to a non-const decoder.
    std::uint32_t GetHeight() const override { return mDecoder->GetHeight(); }
    bool SetDestinationBuffer(const Quenza::PictureBuffer& destination) override
    {
        return mDecoder->SetDestinationBuffer(destination);
    }
    // Both numbers are outputs. The wrapper sets neither beforehand, so their values after a false
    // answer are whatever the decoder left.
    bool GetNextPicture(std::int32_t& temporalReference, std::int32_t& newGOP) override
    {
        return mDecoder->GetNextPicture(temporalReference, newGOP);
    }
    std::int32_t GetLastPictureIndex() const override { return mDecoder->GetLastPictureIndex(); }

private:
    // Shared ownership keeps the decoder alive at least as long as this wrapper.
    std::shared_ptr<Quenza::StreamDecoder> mDecoder;
};

// Holds no data: its methods forward to static or free functions of Quenza, so one object can
// serve all callers.
class QuenzaLibrary final : public Vexilo::CodecLibrary {
public:
    std::shared_ptr<Vexilo::CodecStreamDecoder> CreateStreamDecoder(std::uint32_t codecTag,
                                                                    std::uint32_t cacheImporterID) override
    {
        std::shared_ptr<Quenza::StreamDecoder> decoder = Quenza::StreamDecoder::Create(codecTag, cacheImporterID);
        // A refused codec tag has to come back as an empty pointer. Wrapping the null decoder
        // would look like success and fail on the first call.
        if (!decoder)
            return nullptr;
        return std::make_shared<QuenzaStreamDecoder>(std::move(decoder));
    }
    // The identifier is signed here but unsigned in CreateStreamDecoder, so one above 2147483647
    // arrives as a negative number.
    void PurgePoolByID(std::int32_t cacheImporterID) override { Quenza::StreamDecoder::PurgePoolByID(cacheImporterID); }
    std::int32_t MakeDecompressor(std::uint32_t codecType, std::shared_ptr<Quenza::DecompressorBase>& out) override
    {
        // The status is handed back as it is, and the decompressor itself comes through out.
        return Quenza::CodecFactory::MakeDecompressor(codecType, out);
    }
    Quenza::CodecParams MakeDNxHDCodecParams(std::uint32_t pixelFormat, std::uint32_t compressionID,
                                             std::uint32_t version, std::uint32_t flags) override
    {
        return Quenza::MakeDNxHDCodecParams(pixelFormat, compressionID, version, flags);
    }
    Quenza::CodecParams MakeMCIntraCodecParams(std::uint32_t cacheImporterID) override
    {
        return Quenza::MakeMCIntraCodecParams(cacheImporterID);
    }
    bool GetIsValidCompressionID(std::uint32_t compressionID) override
    {
        return Quenza::GetIsValidCompressionID(compressionID);
    }
    std::uint32_t GetCompressedFrameSizeFromCompressionID(std::uint32_t compressionID, std::uint32_t width,
                                                          std::uint32_t height) override
    {
        return Quenza::GetCompressedFrameSizeFromCompressionID(compressionID, width, height);
    }
};

}  // namespace

// C linkage keeps the name unmangled so that it can be looked up by name, and default visibility
// exports it even when the module is built with hidden symbols. The caller does not own the
// returned object and must not delete it.
extern "C" __attribute__((visibility("default"))) Vexilo::CodecLibrary* VexiloCodecLibrary()
{
    // Never destroyed: the plug-in keeps the pointer for the rest of the process.
    static QuenzaLibrary* library = new QuenzaLibrary;
    // Each call returns the same object; the language makes the first initialization of a local
    // static thread-safe.
    return library;
}
