/*
 * Reads identifiers, timecode, duration and essence position from an MXF file's header metadata,
 * and writes changed metadata back in place. Functions that take a path open the file anew on each
 * call, and the reading ones get their metadata through LoadHeaderMetadata. Metadata that cannot
 * be loaded there is a plain false, while a library exception raised on opening the file is caught
 * only by GetFileUMID.
 */
#include "file/mxf/MXFFileUtility.h"

#include <fstream>
#include <vector>

#include "MXF/SDK/DataIO/FileDataSource.h"
#include "MXF/SDK/DataIO/MemoryDataSink.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/Metadata/HeaderMetadataReader.h"
#include "MXF/SDK/Writer/FillKLV.h"
#include "Tolvar/PathUtils.h"
#include "brellcore/text/Unicode.h"
#include "file/mxf/MXFUtility.h"

namespace MXFUtils {
namespace {

using MXF::SDK::DataIO::File::FileDataSource;
using MXF::SDK::MXFIO::Reader2;
using DictionaryHandle = MXF::SDK::Templates::SharedPtr<MXF::SDK::MetaMetadata::Dictionary>;

constexpr std::uint32_t kBlockSize = 65536;

// A file opened read-only with the library's own source and reader.
struct OpenFile {
    explicit OpenFile(const std::u16string& path) : source(path, kBlockSize), reader(source, DictionaryHandle(), kBlockSize)
    {
    }
    // Must stay declared before reader, which is constructed on it: members are built in this
    // order and destroyed in reverse.
    FileDataSource source;
    Reader2 reader;
};

MXF::SDK::Types::UMID32 NewUMID() { return MXF::SDK::Types::Factories::UID::generateBasicUMID(13, 16, 2, 1, 0); }

}  // namespace

bool LoadHeaderMetadata(MXF::SDK::MXFIO::Reader& reader, Vexilo::PartitionMetadataPtr& metadata)
{
    try {
        if (!reader.loadRIP())
            return false;
        MXF::SDK::MXFIO::Partition* partition = reader.firstPartitionWithFinalMetadata();
        if (!partition)
            return false;
        auto loaded = MXF::SDK::Metadata::readHeaderMetadata(*partition, reader.dictionary());
        if (!loaded)
            return false;
        // The output is assigned only here, once everything has succeeded, so after a false answer
        // the caller's pointer is unchanged.
        metadata = Vexilo::PartitionMetadataPtr(loaded.release());
        return true;
    } catch (const MXF::SDK::Exceptions::BaseException&) {
        // Header metadata that cannot be read is not loaded.
        return false;
    }
}

// The result alone does not tell whether the identifier came from the file or was newly generated.
MXF::SDK::Types::UMID32 GetFileUMID(const std::u16string& path)
{
    try {
        OpenFile file(path);
        Vexilo::PartitionMetadataPtr metadata;
        if (LoadHeaderMetadata(file.reader, metadata))
            return GetMaterialPackageUMID(metadata);
    } catch (const MXF::SDK::Exceptions::BaseException&) {
        // A file that cannot be read gets a new identifier, as one without a package does.
    }
    return NewUMID();
}

// Answers the absolute offset of the first body KLV's value. 0 means not found and cannot be a
// real answer, since a key and length precede a value; length is written only on success.
std::uint64_t FindFirstEssenceValue(const std::u16string& path, std::uint64_t& length)
{
    OpenFile file(path);
    Vexilo::PartitionMetadataPtr metadata;
    if (!LoadHeaderMetadata(file.reader, metadata))
        return 0;
    const Structural::Preface* preface = Structural::findPreface(metadata.get());
    const Structural::EssenceContainerData* first = FirstEssenceContainerData(preface);
    const Structural::GenericPackage* package = first ? first->linkedPackage() : nullptr;
    const Structural::ContentStorage* storage = preface ? preface->contentStorage() : nullptr;
    if (!package || !storage)
        return 0;
    // The container data that links the first container's package names its body.
    const std::uint32_t* bodySID = nullptr;
    for (const Structural::EssenceContainerData* container : storage->essenceContainerDataList()) {
        // Packages are compared by address, and a matching entry without a body SID is passed over
        // in favour of a later one.
        if (container->linkedPackage() == package && container->bodySID()) {
            bodySID = container->bodySID();
            break;
        }
    }
    if (!bodySID)
        return 0;
    MXF::SDK::MXFIO::Partition* partition = file.reader.headerPartition();
    // The header partition may carry the essence itself; the search moves on only when its body
    // SID differs.
    if (partition && partition->pack().bodySID != *bodySID)
        partition = file.reader.nextPartition(partition, *bodySID);
    if (!partition)
        return 0;
    partition->rewind();
    const auto packet = partition->nextBodyKLV();
    if (!packet)
        return 0;
    length = packet->length();
    return packet->valueAbsoluteOffset();
}

// Fields whose data is missing keep what the caller put in info. The file is opened twice, once
// inside FindFirstEssenceValue and once here.
void QuickFileInfo(const std::u16string& path, QuickInfo& info)
{
    info.fileName = Tolvar::PathUtils::GetFullFilePart(path);
    std::uint64_t length = 0;
    const std::uint64_t offset = FindFirstEssenceValue(path, length);
    if (offset) {
        info.firstEssenceOffset = offset;
        info.firstEssenceLength = length;
    }
    OpenFile file(path);
    Vexilo::PartitionMetadataPtr metadata;
    if (!LoadHeaderMetadata(file.reader, metadata))
        return;
    info.umidText = UMIDToText(GetMaterialPackageUMID(metadata));
    if (const Structural::TimecodeComponent* timecode = FindTimecodeComponent(metadata, nullptr)) {
        // These properties are optional and null when absent: base and start are both needed,
        // while a missing drop-frame flag counts as false.
        if (timecode->roundedTimecodeBase() && timecode->startTimecode())
            info.timecode = MXF::SDK::Utils::TimeCode(*timecode->roundedTimecodeBase(), *timecode->startTimecode(),
                                                      timecode->dropFrame() && *timecode->dropFrame());
    }
    if (const Structural::CDCIEssenceDescriptor* cdci = FindCDCIDescriptor(metadata)) {
        if (cdci->containerDuration())
            info.duration = *cdci->containerDuration();
    }
}

Vexilo::PartitionMetadataPtr LoadFilteredHeaderMetadata(MXF::SDK::MXFIO::Reader* reader)
{
    // Unlike LoadHeaderMetadata, this neither calls loadRIP nor catches exceptions; both are left
    // to the owner of the reader.
    if (!reader)
        return {};
    const MXF::SDK::MXFIO::Partition* partition = reader->firstPartitionWithFinalMetadata();
    if (!partition)
        return {};
    return Vexilo::ReadPartitionMetadata(partition, *reader, false);
}

// Nothing after the metadata may move, so the new bytes must fill the old area exactly, with a
// fill KLV taking up the rest. A false answer leaves the file untouched; an exception during
// writing may leave it partly overwritten.
bool RewriteHeaderMetadata(const std::u16string& path, Vexilo::PartitionMetadataPtr metadata)
{
    if (!metadata)
        return false;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    {
        // The inner scope closes this read handle before the file is opened for writing.
        OpenFile file(path);
        const MXF::SDK::MXFIO::Partition* header = file.reader.headerPartition();
        if (!header)
            return false;
        start = header->metadataAbsoluteOffset();
        end = header->indexTableAbsoluteOffset();
    }

    MXF::SDK::DataIO::Memory::MemoryDataSink sink;
    metadata->serialize(sink, true, 0, true);
    // The comparison keeps the unsigned subtraction from wrapping; an end at or before the start
    // gives an area of 0.
    const std::uint64_t area = end > start ? end - start : 0;
    const std::uint64_t written = sink.size();
    if (written > area)
        return false;
    const std::uint64_t gap = area - written;
    if (gap != 0) {
        // A gap smaller than the smallest fill KLV cannot be covered, and old bytes left there
        // would be read as the next key. With an area of 10000 and 9990 written, the gap is 10.
        if (gap < MXF::SDK::Utils::kMinimumFillSize)
            return false;
        MXF::SDK::Utils::writeFillKLV(sink, gap);
    }

    // Written in place: the library's file sink starts a file afresh, which
    // would lose the essence and everything after the header metadata.
    std::fstream out(brellcore::text::UTF16to8(path), std::ios::in | std::ios::out | std::ios::binary);
    if (!out)
        throw MXF::SDK::Exceptions::IOError("Cannot open file for writing", __FILE__, __LINE__);
    out.seekp(static_cast<std::streamoff>(start));
    out.write(reinterpret_cast<const char*>(sink.data()), static_cast<std::streamsize>(sink.size()));
    // Flushing pushes buffered bytes out now, so that a failed write shows in the check below and
    // is not lost when the stream is destroyed.
    out.flush();
    if (!out)
        throw MXF::SDK::Exceptions::IOError("Cannot write file", __FILE__, __LINE__);
    return true;
}

}  // namespace MXFUtils
