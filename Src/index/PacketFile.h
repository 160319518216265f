#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Essence/ContentStorageReader.h"
#include "MXF/SDK/Types/Rational.h"
#include "file/mxf/MXFHelpers.h"
#include "index/CustomReader.h"

namespace Vexilo {

// The media file a packet reader reads, as the reader sees it: a file of its
// own that it opens, closes and opens again, its header metadata and reader,
// and the library's content-storage readers of its essence containers. The
// media file layer implements it over a media file descriptor.
class IPacketFile {
public:
    virtual ~IPacketFile() = default;

    // Opens what is not open; true when the file is open afterwards.
    virtual bool Open() = 0;
    virtual bool IsOpen() const = 0;
    virtual void Close() = 0;
    // Empty or null while the file is not open, or when it has none.
    virtual PartitionMetadataPtr GetPartitionMetadata() = 0;
    virtual std::shared_ptr<CustomReader> GetReader() const = 0;
    virtual std::shared_ptr<MXF::SDK::MXFIO::ContentStorageReader> GetContentStorageReader(
        std::uint32_t containerIndex) = 0;
    // The edit rate of the file's main (picture or sound) track; 0/1 without one.
    virtual MXF::SDK::Types::Rational GetMainTrackEditRate() = 0;
};

}  // namespace Vexilo
