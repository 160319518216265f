#pragma once
// Header-only: for suites that link the plug-in's core (ReadPartitionMetadata).
#include <filesystem>

#include "MXF/SDK/DataIO/FileDataSource.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "file/mxf/MXFHelpers.h"

namespace VexiloTest {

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
    const MXF::SDK::Metadata::Structural::Preface* Preface() const
    {
        return MXF::SDK::Metadata::Structural::findPreface(mMetadata.get());
    }

private:
    MXF::SDK::DataIO::File::FileDataSource mSource;
    MXF::SDK::MXFIO::Reader2 mReader;
    Vexilo::PartitionMetadataPtr mMetadata;
};

}  // namespace VexiloTest
