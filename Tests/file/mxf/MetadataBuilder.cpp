/*
 * Builds small header metadata set by set for tests that need exact control over its content. Each
 * set method passes a key and a fill function to Add, which gives the set a new InstanceUID,
 * stores it and returns the identifier for other sets to refer to. The stored sets then leave by
 * one of two ways: Build loads them into a metadata object for the query tests, and MetadataBytes
 * writes them out as KLVs. HeaderPartition uses no stored set; it puts a partition pack in front
 * of bytes the caller supplies.
 */
#include "MetadataBuilder.h"

#include "MXF/SDK/DataIO/MemoryDataSink.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/KLV/Writing.h"
#include "MXF/SDK/Metadata/PartitionDictionary.h"
#include "MXF/SDK/Packs/PartitionPack.h"
#include "MXF/SDK/Packs/PrimerPack.h"

namespace HelpersTest {

using MXF::SDK::Types::UniversalLabel;
using MXF::SDK::Writer::LocalSetWriter;
namespace Keys = MXF::SDK::Metadata::Structural::StructuralMetadataKeys;

namespace {

// For 16-byte identifiers only; the 32-byte package UMIDs go straight to items.identifier with
// their own size.
void Identifier(LocalSetWriter& items, std::uint16_t tag, const Uid& uid) { items.identifier(tag, uid.data(), 16); }

void Rational(LocalSetWriter& items, std::uint16_t tag, std::int32_t numerator, std::int32_t denominator)
{
    items.rational(tag, numerator, denominator);
}

}  // namespace

// The counter is one byte and is raised before use, so the first identifier ends in 1 and 255 sets
// get distinct nonzero endings; set 257 would repeat the first. Each builder counts for itself, so
// identifiers are unique within one builder but not between two.
Uid MetadataBuilder::NextUid()
{
    Uid uid{};
    uid[0] = 0xa5;
    uid[15] = ++mCounter;
    return uid;
}

Umid MetadataBuilder::MakeUmid(std::uint8_t seed)
{
    Umid umid{0x06, 0x0a, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x05, 0x01, 0x01, 0x0d, 0x20, 0x13, 0x00, 0x00, 0x00};
    // Seed 1 gives bytes 16 to 31 the values 17 to 32 and seed 2 gives 18 to 33, so two different
    // seeds differ in each of these bytes. Sums above 255 wrap around, which keeps them distinct.
    for (std::size_t i = 16; i < umid.size(); ++i)
        umid[i] = static_cast<std::uint8_t>(seed + i);
    return umid;
}

// An MXF batch is an item count, an item size and then the items. Two identifiers give 4 + 4 + 32
// = 40 bytes; an empty list still gives the eight header bytes, with a count of zero.
std::vector<std::uint8_t> MetadataBuilder::UidBatch(const std::vector<Uid>& uids)
{
    std::vector<std::uint8_t> bytes;
    // High byte first, as MXF requires on any host: 16 becomes 00 00 00 10.
    const auto put32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    put32(static_cast<std::uint32_t>(uids.size()));
    put32(16);
    for (const Uid& uid : uids)
        bytes.insert(bytes.end(), uid.begin(), uid.end());
    return bytes;
}

// With a null primaryPackage the item is left out altogether and not written as zeros, so readers
// have to choose the material package themselves.
Uid MetadataBuilder::Preface(Uid contentStorage, const Uid* primaryPackage)
{
    return Add(Keys::preface, [&](LocalSetWriter& items) {
        Identifier(items, 0x3b03, contentStorage);
        if (primaryPackage)
            Identifier(items, 0x3b08, *primaryPackage);
        items.label(0x3b09, UniversalLabel(std::string("06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.09.00")));
    });
}

// Both batches keep the caller's order, which matters to queries that look for the first or last
// package.
Uid MetadataBuilder::ContentStorage(const std::vector<Uid>& packages, const std::vector<Uid>& containers)
{
    return Add(Keys::contentStorage, [&](LocalSetWriter& items) {
        items.item(0x1901, UidBatch(packages));
        items.item(0x1902, UidBatch(containers));
    });
}

// The link to the package is its 32-byte UMID, not the InstanceUID that the batches use.
Uid MetadataBuilder::ContainerData(const Umid& linkedPackage, std::uint32_t bodySID)
{
    return Add(Keys::essenceContainerData, [&](LocalSetWriter& items) {
        items.identifier(0x2701, linkedPackage.data(), linkedPackage.size());
        items.u32(0x3f07, bodySID);
    });
}

// Material and source packages have the same items here and differ by their set key. A package has
// two identities: the returned InstanceUID for the content storage, and the UMID for clips and
// container data.
Uid MetadataBuilder::Package(bool material, const Umid& uid, const std::vector<Uid>& tracks, const Uid* descriptor)
{
    return Add(material ? Keys::materialPackage : Keys::sourcePackage, [&](LocalSetWriter& items) {
        items.identifier(0x4401, uid.data(), uid.size());
        items.item(0x4403, UidBatch(tracks));
        if (descriptor)
            Identifier(items, 0x4701, *descriptor);
    });
}

// The edit rate belongs to the track, while sequences and components have a fixed length of 25
// units: one second at 25/1, but 25/48000 of a second at 48000/1.
Uid MetadataBuilder::Track(std::uint32_t trackID, std::int32_t rateNumerator, std::int32_t rateDenominator,
                           const Uid& sequence)
{
    return Add(Keys::timelineTrack, [&](LocalSetWriter& items) {
        items.u32(0x4801, trackID);
        items.u32(0x4804, 0);
        Identifier(items, 0x4803, sequence);
        Rational(items, 0x4b01, rateNumerator, rateDenominator);
        items.i64(0x4b02, 0);
    });
}

Uid MetadataBuilder::Sequence(const UniversalLabel& dataDefinition, const std::vector<Uid>& components)
{
    return Add(Keys::sequence, [&](LocalSetWriter& items) {
        items.label(0x0201, dataDefinition);
        items.i64(0x0202, 25);
        items.item(0x1001, UidBatch(components));
    });
}

Uid MetadataBuilder::SourceClip(const UniversalLabel& dataDefinition, std::int64_t start, const Umid& source)
{
    return Add(Keys::sourceClip, [&](LocalSetWriter& items) {
        items.label(0x0201, dataDefinition);
        items.i64(0x0202, 25);
        items.i64(0x1201, start);
        items.identifier(0x1101, source.data(), source.size());
        items.u32(0x1102, 1);
    });
}

// The component's label is fixed, so a test that wants another kind of timecode track has to set
// it on the sequence.
Uid MetadataBuilder::Timecode(std::int64_t start, std::uint16_t base, bool dropFrame)
{
    return Add(Keys::timecodeComponent, [&](LocalSetWriter& items) {
        items.label(0x0201, MXF::SDK::Metadata::Structural::DataDefinitionULs::timecode12MActive);
        items.i64(0x0202, 25);
        items.i64(0x1501, start);
        items.u16(0x1502, base);
        items.u8(0x1503, dropFrame ? 1 : 0);
    });
}

// Two rates are written: the first is fixed at 25/1 and the second comes from the caller. Odd
// values such as a zero or negative denominator are stored unchanged, which the bit rate tests
// depend on.
Uid MetadataBuilder::Sound(std::uint32_t linkedTrack, std::uint32_t channels, std::uint32_t bits,
                           std::int32_t rateNumerator, std::int32_t rateDenominator)
{
    return Add(Keys::waveAudioDescriptor, [&](LocalSetWriter& items) {
        items.u32(0x3006, linkedTrack);
        Rational(items, 0x3001, 25, 1);
        Rational(items, 0x3d03, rateNumerator, rateDenominator);
        items.u32(0x3d07, channels);
        items.u32(0x3d01, bits);
    });
}

// The key decides which descriptor class the set becomes; the items are the same for each of them.
Uid MetadataBuilder::Picture(const UniversalLabel& key, std::uint32_t linkedTrack)
{
    return Add(key, [&](LocalSetWriter& items) {
        items.u32(0x3006, linkedTrack);
        Rational(items, 0x3001, 25, 1);
        // MetadataQueriesTest expects IsFieldBased and IsDisplayHeight1080 to hold for these two
        // values, so changing either one breaks it.
        items.u8(0x320c, 1);
        items.u32(0x3208, 1080);
    });
}

// Keeps the order given, so a test can place a picture descriptor after a sound one. The
// descriptors must come from this same builder for the references to resolve.
Uid MetadataBuilder::Multiple(const std::vector<Uid>& descriptors)
{
    return Add(Keys::multipleDescriptor, [&](LocalSetWriter& items) {
        Rational(items, 0x3001, 25, 1);
        items.item(0x3f01, UidBatch(descriptors));
    });
}

Vexilo::PartitionMetadataPtr MetadataBuilder::Build() const
{
    const MXF::SDK::Metadata::PartitionDictionary dictionary(MXF::SDK::Metadata::Builtin::standardDictionary(),
                                                             std::make_unique<MXF::SDK::Packs::PrimerPack>());
    Vexilo::PartitionMetadataPtr metadata(new MXF::SDK::Metadata::PartitionMetadata(dictionary));
    // Loads the items alone, without KLV key and length bytes. Sets added after this call are not
    // in the result, so call Build last.
    for (const Set& set : mSets)
        metadata->load(set.key, set.items.value().data(), set.items.value().size());
    return metadata;
}

std::vector<std::uint8_t> MetadataBuilder::MetadataBytes() const
{
    MXF::SDK::DataIO::Memory::MemoryDataSink sink;
    // Header metadata starts with its primer pack. It is empty because the sets use static tags,
    // which need no mapping.
    MXF::SDK::Packs::PrimerPack().serialize(sink);
    for (const Set& set : mSets)
        MXF::SDK::KLV::writePacket(sink, set.key, set.items.value(), 4);
    // Copies the bytes out because the sink ends with this function.
    return std::vector<std::uint8_t>(sink.data(), sink.data() + sink.size());
}

// The byte count is taken as given and not compared with metadata.size(), so a test can describe a
// header whose stated length differs from what follows: 100 bytes with a count of 0, for example.
std::vector<std::uint8_t> MetadataBuilder::HeaderPartition(const std::vector<std::uint8_t>& metadata,
                                                           std::uint64_t headerByteCount)
{
    MXF::SDK::Packs::PartitionPack pack;
    pack.setKind(2);
    pack.setStatus(4);
    pack.headerByteCount = headerByteCount;
    MXF::SDK::DataIO::Memory::MemoryDataSink sink;
    pack.serialize(sink);
    std::vector<std::uint8_t> bytes(sink.data(), sink.data() + sink.size());
    bytes.insert(bytes.end(), metadata.begin(), metadata.end());
    return bytes;
}

}  // namespace HelpersTest
