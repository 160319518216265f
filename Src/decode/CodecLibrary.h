#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Quenza/CodecParams.h"
#include "Quenza/DecompressorBase.h"
#include "Quenza/PictureBuffer.h"
#include "brellcore/utility/RecycledMemory.h"

namespace Vexilo {

// One long-GOP stream decoder of the host's codec library: the operations of
// Quenza::StreamDecoder that the GOP decoder calls, in their order of use.
class CodecStreamDecoder {
public:
    virtual ~CodecStreamDecoder() = default;
    virtual void SetChromaFormat(std::int32_t chromaFormat) = 0;
    virtual void SetUseFrameSpoofing(bool on) = 0;
    virtual void SetCompressedBuffer(std::shared_ptr<brellcore::utility::RecycledMemory> buffer) = 0;
    virtual void SetInfo(std::uint64_t size) = 0;
    virtual void FlushCache() = 0;
    virtual void SetSPSData(const std::uint8_t* data, std::size_t size) = 0;
    virtual bool FindSequenceHeader() = 0;
    virtual bool ProcessSequenceHeader() = 0;
    virtual std::uint32_t GetHeight() const = 0;
    virtual bool SetDestinationBuffer(const Quenza::PictureBuffer& destination) = 0;
    virtual bool GetNextPicture(std::int32_t& temporalReference, std::int32_t& newGOP) = 0;
    virtual std::int32_t GetLastPictureIndex() const = 0;
};

// The host's codec library as the decoders use it. It lives in a module of its
// own that is loaded on the first decode, so that opening and describing files
// never pays for loading the codecs.
class CodecLibrary {
public:
    virtual ~CodecLibrary() = default;

    // A stream decoder for 'mpg2', 'avc ' or 'mpg4' taken from the pool of the
    // importer identifier; empty for another tag.
    virtual std::shared_ptr<CodecStreamDecoder> CreateStreamDecoder(std::uint32_t codecTag,
                                                                    std::uint32_t cacheImporterID) = 0;
    virtual void PurgePoolByID(std::int32_t cacheImporterID) = 0;

    // 0 and a decompressor of the codec type, else a status and an empty one.
    virtual std::int32_t MakeDecompressor(std::uint32_t codecType,
                                          std::shared_ptr<Quenza::DecompressorBase>& out) = 0;
    virtual Quenza::CodecParams MakeDNxHDCodecParams(std::uint32_t pixelFormat, std::uint32_t compressionID,
                                                     std::uint32_t version, std::uint32_t flags) = 0;
    virtual Quenza::CodecParams MakeMCIntraCodecParams(std::uint32_t cacheImporterID) = 0;
    virtual bool GetIsValidCompressionID(std::uint32_t compressionID) = 0;
    virtual std::uint32_t GetCompressedFrameSizeFromCompressionID(std::uint32_t compressionID, std::uint32_t width,
                                                                  std::uint32_t height) = 0;
};

// The codec library, loaded on the first call (once per process, whichever
// thread asks first); null, with a trace, when its module cannot be loaded.
CodecLibrary* GetCodecLibrary();
// The codec library when it has been loaded already, else null; never loads.
CodecLibrary* LoadedCodecLibrary();

// File name of the codec module, looked for beside the plug-in.
inline constexpr char kCodecModuleName[] = "vexilo_codecs.so";
// The one function the codec module exports.
inline constexpr char kCodecModuleEntry[] = "VexiloCodecLibrary";
using CodecModuleEntry = CodecLibrary* (*)();

}  // namespace Vexilo
