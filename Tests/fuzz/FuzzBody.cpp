/*
 * Drives the MXF library over one input held in memory and discards what it reads, since the point
 * is only that the reading neither crashes nor lets a foreign exception out. ReadOneInput opens
 * the bytes twice, with and without the Random Index Pack, and hands each reader to Walk. Walk
 * reads the partitions forwards, steps through them backwards, tries the other ways of finding a
 * partition and ends with the essence. The library's own exceptions are caught at several depths,
 * so that one damaged part costs as little of the remaining reading as possible.
 */
#include "FuzzBody.h"

#include "MXF/SDK/DataIO/MemoryDataSource.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/Essence/ContentStorageReader.h"
#include "MXF/SDK/Essence/EssenceReader.h"
#include "MXF/SDK/GenericContainer/RP224UniversalLabels.h"
#include "MXF/SDK/IndexTables/IndexTableSegment.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "MXF/SDK/Metadata/HeaderMetadataReader.h"
#include "MXF/SDK/Metadata/LocalSet.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"

using namespace MXF::SDK;
using namespace MXF::SDK::Metadata::Structural;

namespace MxfFuzz {
namespace {

// Bounds that keep one input brief; the library itself needs none of them.
constexpr int kMaxPartitions = 64;
// Counted afresh in both passes of ReadPartition: at most 64 index segments and then 64 body KLVs
// for a partition.
constexpr int kMaxKLVs = 64;

// Reaches the sets in two ways: down the references from the preface, which makes the library
// resolve links, and then as a flat list, which also covers sets that nothing links to. It catches
// nothing itself, so an exception ends both.
void TouchSets(const Metadata::PartitionMetadata& metadata)
{
    if (Preface* preface = findPreface(metadata)) {
        for (auto* id : preface->identifications()) {
            (void)id->companyName();
            (void)id->productVersion();
        }
        if (const auto* op = preface->operationalPattern())
            (void)op->toString();
        for (std::size_t i = 0; i < preface->essenceContainerCount(); ++i)
            (void)GenericContainer::RP224UniversalLabels::essenceContainerInfo(*preface->essenceContainer(i));
        (void)preface->primaryPackage();
        if (auto* storage = preface->contentStorage()) {
            for (auto* ecd : storage->essenceContainerDataList())
                (void)ecd->linkedPackage();
            for (auto* package : storage->packages()) {
                for (auto* track : package->tracks()) {
                    if (auto* sequence = track->sequence()) {
                        for (auto* component : sequence->structuralComponents()) {
                            (void)component->duration();
                            // as<> gives null for a component of another type, and the value is
                            // used only if timeCode reports success.
                            if (auto* tc = component->as<TimecodeComponent>()) {
                                Utils::TimeCode value;
                                if (tc->timeCode(value))
                                    (void)value.toString();
                            }
                        }
                    }
                }
                if (auto* source = package->as<SourcePackage>()) {
                    // A null descriptor passes through dynamic_cast as null, so it needs no test
                    // of its own.
                    if (auto* multiple = dynamic_cast<MultipleDescriptor*>(source->descriptor()))
                        (void)multiple->fileDescriptors();
                }
            }
        }
    }
    // The type checks are not alternatives: a set that matches several of them has the getters of
    // each one called.
    for (auto* set : metadata.sets()) {
        (void)set->darkProperties();
        (void)set->className();
        if (auto* descriptor = set->as<GenericDescriptor>())
            (void)descriptor->subDescriptors();
        if (auto* picture = set->as<GenericPictureEssenceDescriptor>())
            (void)picture->pictureEssenceCoding();
        if (auto* rgba = set->as<RGBAEssenceDescriptor>())
            (void)rgba->pixelLayout();
        if (auto* j2k = set->as<JPEG2000PictureSubDescriptor>())
            (void)j2k->pictureComponentSizing();
    }
}

void ReadPartition(MXFIO::Partition& partition)
{
    // This part stands outside the try blocks below. If the metadata throws, the exception goes to
    // Walk, which moves on to the next partition without the index and body passes for this one.
    if (partition.hasHeaderMetadata()) {
        if (auto metadata = Metadata::readHeaderMetadata(partition, {}))
            TouchSets(*metadata);
    }
    // The index pass and the body pass have their own try blocks, so a broken index segment does
    // not keep the body from being read.
    try {
        partition.rewind();
        for (int i = 0; i < kMaxKLVs; ++i) {
            auto segment = partition.nextIndexTableSegmentsKLV();
            if (!segment)
                break;
            // The same segment is parsed twice, as a general local set and as an index table, and
            // then written out again to exercise the serializer on whatever was accepted.
            Metadata::LocalSet items(*segment, false);
            (void)items.items();
            const IndexTables::IndexTableSegment parsed(*segment);
            (void)parsed.serialize();
        }
    } catch (const Exceptions::BaseException&) {
    }
    try {
        // The index pass has moved the read position, so the body pass must start over.
        partition.rewind();
        for (int i = 0; i < kMaxKLVs; ++i) {
            auto packet = partition.nextBodyKLV(4096);
            if (!packet)
                break;
            // The buffer bounds the read, however long the KLV claims to be.
            std::uint8_t first[16];
            (void)packet->value().read(first, sizeof first);
        }
        (void)partition.gotoBodyRelativePosition(partition.pack().bodyOffset + 100);
    } catch (const Exceptions::BaseException&) {
    }
}

// Element reads through the header metadata: a few edit units of every essence
// track, in order and by seeking, and the package's essence reader.
void ReadEssence(MXFIO::Reader& reader)
{
    MXFIO::Partition* header = reader.headerPartition();
    if (!header)
        return;
    // Only the header partition's metadata is used here. Without a preface or content storage
    // there is nothing to find tracks by.
    auto metadata = Metadata::readHeaderMetadata(*header, {});
    Preface* preface = metadata ? findPreface(*metadata) : nullptr;
    ContentStorage* storage = preface ? preface->contentStorage() : nullptr;
    if (!storage)
        return;
    int containers = 0;
    for (auto* ecd : storage->essenceContainerDataList()) {
        // Stops at the third container; one without a package still counts towards the two.
        if (++containers > 2)
            break;
        MXFIO::ContentStorageReader essence(reader, ecd);
        if (!essence.package())
            continue;
        int tracks = 0;
        for (auto* track : essence.package()->tracks()) {
            // The count comes last in the condition, so null tracks and tracks without an ID don't
            // use up the limit of four.
            if (!track || !track->trackID() || ++tracks > 4)
                continue;
            // One try block a track: an unreadable track is given up and the next one still gets
            // its turn.
            try {
                auto element = essence.elementReader(*track->trackID(), 0, -1, {25, 1});
                MXFIO::ElementRecord record;
                for (int k = 0; element && k < 8; ++k) {
                    // A missing key gives up just this edit unit, and the loop goes on to the next
                    // of its eight attempts. Other library exceptions leave the loop and end the
                    // track.
                    try {
                        if (!element->nextEditUnit(4096, record))
                            break;
                    } catch (const Exceptions::KeyNotFound&) {
                    }
                }
                // The order of the conditions matters: the packet is touched only after the seek
                // and the read have both succeeded and the record really holds one.
                if (element && element->seek(5) && element->nextEditUnit(0, record) && record.packet) {
                    std::uint8_t first[16];
                    (void)record.packet->value().read(first, sizeof first);
                }
            } catch (const Exceptions::BaseException&) {
            }
        }
    }
    for (auto* package : storage->packages()) {
        // Other packages are skipped, and the break below ends the loop after the first material
        // package.
        if (!package || !package->as<MaterialPackage>())
            continue;
        MXFIO::EssenceReader essence(reader, preface, package);
        for (int k = 0; k < 4 && essence.nextElementEditUnit(4096); ++k) {
        }
        (void)essence.seek({1, 5});
        break;
    }
}

void Walk(MXFIO::Reader& reader)
{
    // The count bounds the walk even if damaged offsets make the chain of partitions very long.
    int n = 0;
    for (auto* p = reader.headerPartition(); p && n < kMaxPartitions; p = reader.nextPartition(p), ++n) {
        try {
            ReadPartition(*p);
        } catch (const Exceptions::BaseException&) {
        }
    }
    // The backward walk gets its own 64 steps. It has no try block, nor do the lookups after it,
    // so an exception there goes to ReadOneInput and the essence is not read in this round.
    n = 0;
    for (auto* p = reader.lastPartition(); p && n < kMaxPartitions; p = reader.previousPartition(p), ++n)
        (void)reader.previousPartition(p, p->pack().bodySID);
    (void)reader.footerPartition();
    (void)reader.lastPartition(65536);
    (void)reader.lastPartitionFromHeaderFooterOffset();
    (void)reader.firstPartitionWithFinalMetadata();
    (void)reader.backwardFirstPartitionWithFinalMetadata();
    try {
        ReadEssence(reader);
    } catch (const Exceptions::BaseException&) {
    }
}

}  // namespace

void ReadOneInput(const std::uint8_t* data, std::size_t size)
{
    // Source and reader are built anew for each round, so nothing learned from the Random Index
    // Pack helps the second one.
    for (bool useRIP : {true, false}) {
        DataIO::Memory::MemoryDataSource source(data, size);
        try {
            MXFIO::Reader2 reader(source, {});
            // If loading throws, this round ends before Walk; the second round still walks the
            // same bytes without it.
            if (useRIP)
                reader.loadRIP();
            Walk(reader);
        } catch (const Exceptions::BaseException&) {
        }
    }
}

}  // namespace MxfFuzz
