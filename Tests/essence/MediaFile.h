#pragma once
#include <filesystem>
#include <string>

#include "MXF/SDK/DataIO/FileDataSource.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "file/MXFHelpers.h"
#include "support/TestMedia.h"

namespace EssenceTest {

// The header metadata of an MXF file as an opener reads it: the final metadata
// nearest the end, else the header partition's.
class MediaFile {
public:
    explicit MediaFile(const std::filesystem::path& path)
        : mSource(path.u16string()), mReader(mSource, MXF::SDK::Templates::SharedPtr<MXF::SDK::MetaMetadata::Dictionary>())
    {
        const MXF::SDK::MXFIO::Partition* partition = mReader.backwardFirstPartitionWithFinalMetadata();
        if (!partition || !partition->hasHeaderMetadata())
            partition = mReader.headerPartition();
        mMetadata = Vexilo::ReadPartitionMetadata(partition, mReader);
    }
    const Vexilo::PartitionMetadataPtr& Metadata() const { return mMetadata; }

private:
    MXF::SDK::DataIO::File::FileDataSource mSource;
    MXF::SDK::MXFIO::Reader2 mReader;
    Vexilo::PartitionMetadataPtr mMetadata;
};

}  // namespace EssenceTest
